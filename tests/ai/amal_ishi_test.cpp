// The action runner over a scripted client: chunking, the three ways of running, the callbacks on
// the main queue, cancel and errors; and one run through the real client and a loopback server.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "ai/amal_ishi.h"
#include "core/main_queue.h"
#include "support/http_test_server.h"
#include "support/ip_fon.h"
#include "support/test_main_loop.h"

namespace zarvo {
namespace {

// Joins n copies of soz with single spaces, so the result has exactly n words: sozlar(3, "a") is
// "a a a", and n = 0 gives an empty string. The tests use it to hit the chunk limit, which is
// counted in words.
std::string sozlar(int n, const std::string& soz = "soʻz") {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? " " : "") + soz;
  return s;
}

// Pins the chunking rule: paragraphs are packed into a chunk while its word count stays within
// 3,000, and a paragraph is not cut even when it is longer than that.
TEST(ParagrafBolaklari, WholeParagraphsUpToTheLimit) {
  using V = std::vector<std::string>;
  // Two of these make 1500 + 1500 = 3,000 words and still share a chunk; a third would make 4,500,
  // so it starts the next one.
  const std::string a = sozlar(1500, "a"), b = sozlar(1500, "b"), c = sozlar(1500, "c");
  struct Case {
    const char* nom;
    std::string matn;
    V bolaklar;
  };
  // The limit is inclusive: 2999 + 1 words stay together, 3000 + 1 split. Paragraphs part at two
  // line feeds in a row, and a third one left over is trimmed as a blank at the paragraph's edge.
  // Blanks inside a paragraph are kept. A paragraph of blanks vanishes, so text made of blanks
  // gives no chunk at all rather than one empty chunk.
  const Case cases[] = {
      {"two of 1500 fit", a + "\n\n" + b, V{a + "\n\n" + b}},
      {"a third does not", a + "\n\n" + b + "\n\n" + c, V{a + "\n\n" + b, c}},
      {"a long paragraph stays whole", sozlar(4000, "x") + "\n\n" + sozlar(10, "y"), V{sozlar(4000, "x"), sozlar(10, "y")}},
      {"exactly the limit", sozlar(2999, "x") + "\n\ny", V{sozlar(2999, "x") + "\n\ny"}},
      {"one past the limit", sozlar(3000, "x") + "\n\ny", V{sozlar(3000, "x"), "y"}},
      {"blank runs and tabs", "  a   b\tc  \n\n d", V{"a   b\tc\n\nd"}},
      {"four line feeds", "bir\n\n\n\nikki", V{"bir\n\nikki"}},
      {"three line feeds", "bir\n\n\nikki", V{"bir\n\nikki"}},
      {"CRLF pairs do not split", "bir\r\n\r\nikki", V{"bir\r\n\r\nikki"}},
      {"unicode blanks trimmed", "\u00a0\u3000bir\u2028\n\n\u0085", V{"bir"}},
      {"only blanks", " \n\n \t\n\n\n", V{}},
      {"empty", "", V{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nom);
    EXPECT_EQ(AmalIshi::paragrafBolaklari(c.matn), c.bolaklar);
  }
}

// A client that answers from a script and records what it was asked.
class SahtaMijoz : public ChatMijoz {
 public:
  // Holds copies of the arguments, because oqim() receives references that need not outlive the
  // call.
  struct Sorov {
    AdapterTuri adapter;
    std::string baseURL, model, kalit, system, user;
  };
  using Javob = std::function<LLMNatija<std::vector<std::string>>(std::size_t i, const Sorov&, HttpCancel*)>;
  // The script gets the zero-based number of the request, the request and its cancel handle. It
  // returns either an error or the pieces to stream; an empty list is a successful answer without
  // text.
  explicit SahtaMijoz(Javob javob) : javob_(std::move(javob)) {}

  // Records the request first and runs the script afterwards, so a request seen in sorovlar() has
  // begun but may still be running. The pieces are handed over synchronously, on the thread that
  // called.
  LLMNatija<void> oqim(const Provayder& p, const std::string& baseURL, const std::string& model,
                       const std::string& kalit, const std::string& system, const std::string& user,
                       const DeltaFn& onDelta, HttpCancel* bekor) const override {
    Sorov s{p.adapter, baseURL, model, kalit, system, user};
    std::size_t i;
    {
      // The index is taken and the record appended under one lock, so the i the script sees is
      // also the position of the request in sorovlar().
      std::lock_guard lock(mu_);
      i = sorovlar_.size();
      sorovlar_.push_back(s);
    }
    // Runs outside the lock: a script may wait here until it is cancelled, and the test thread
    // must still be able to poll sorovlar() meanwhile.
    const auto javob = javob_(i, s, bekor);
    // A scripted error ends the request before its first piece; a script cannot send some pieces
    // and then fail.
    if (!javob) return javob.error();
    for (const auto& d : *javob) onDelta(d);
    return {};
  }

  // Returns a copy taken under the lock, so a test can count the requests while a worker is still
  // adding to them.
  std::vector<Sorov> sorovlar() const {
    std::lock_guard lock(mu_);
    return sorovlar_;
  }

 private:
  Javob javob_;
  // Mutable, together with the record, because oqim() is const and still has to write down what it
  // was asked.
  mutable std::mutex mu_;
  mutable std::vector<Sorov> sorovlar_;
};

// The settings a run reads, in a form a test can change while the run goes on. The functions from
// manba() hold this object by pointer and read it anew at each call, so it has to outlive the runs
// that use them.
struct Sozlama {
  // Guards the model, the key and the key error, which are read between requests while a script or
  // a test may be changing them.
  std::mutex mu;
  std::optional<Provayder> provayder = provayderTop("anthropic");
  bool tayyor = true;
  std::string model = "m1";
  std::string kalit = "k1";
  // When set, reading the key fails with this error, whatever kalit holds.
  std::optional<Error<Kalitlar::Xato>> kalitXatosi;

  UlanishManbai manba() {
    // The fixed base address is just recorded by the scripted client, which opens no connection;
    // the tests with the real client put their own in its place.
    return UlanishManbai{[this] { return provayder; }, [this] { return tayyor; },
                         [] { return std::string("http://127.0.0.1:9/v1"); },
                         [this] {
                           std::lock_guard l(mu);
                           return model;
                         },
                         [this]() -> Result<std::string, Kalitlar::Xato> {
                           std::lock_guard l(mu);
                           // The error is tested before the key, which keeps two cases apart: an
                           // unreadable keyring is an error, while an empty key is a successful
                           // read of an empty string.
                           if (kalitXatosi) return *kalitXatosi;
                           return kalit;
                         }};
  }
};

// What the caller saw of one run, in order, and whether every callback came on the main thread.
struct Korilgan {
  // One entry per delivery on the main thread, which can hold several pieces of the stream joined
  // together.
  std::vector<std::string> deltalar;
  std::optional<std::string> tayyor;
  std::optional<std::string> xato;
  std::optional<AmalXatosi> xatoTuri;
  // Only ever and-ed, so a single callback on a wrong thread leaves it false for good.
  bool hammasiAsosiyda = true;
  // Counts successes and errors together; a run must end exactly once, whichever way.
  int yakunlar = 0;

  // Starts a run whose callbacks write into this object, so it must stay in place until they have
  // been handled. The returned task is needed just for cancelling: tests that drop it still see
  // their run finish.
  std::shared_ptr<AmalVazifasi> bajar(const AmalIshi& ishi, const Amal& amal, const std::string& matn) {
    return ishi.bajar(
        amal, matn,
        [this](const std::string& d) {
          hammasiAsosiyda &= isMainThread();
          deltalar.push_back(d);
        },
        [this](const std::string& t) {
          hammasiAsosiyda &= isMainThread();
          tayyor = t;
          ++yakunlar;
        },
        [this](const Error<AmalXatosi>& x) {
          hammasiAsosiyda &= isMainThread();
          xato = x.text;
          xatoTuri = x.kind;
          ++yakunlar;
        });
  }
  // The streamed text joined, for comparing with the final text however the deliveries were
  // grouped.
  std::string matn() const {
    std::string s;
    for (const auto& d : deltalar) s += d;
    return s;
  }
  // Until the run ended; then until its worker returned and everything it posted was handled, so
  // that a second ending cannot still be on its way.
  void kut(test::TestMainLoop& loop, WorkerGroup& ishchilar) {
    // A failed ASSERT here leaves kut() alone, not the test that called it; the checks after the
    // call still run.
    ASSERT_TRUE(loop.runUntil([&] { return yakunlar > 0; }));
    ishchilar.join();
    loop.drain();
    EXPECT_EQ(yakunlar, 1);
    EXPECT_TRUE(hammasiAsosiyda);
  }
};

// The worker threads of one test, joined when it ends.
struct Ishchilar {
  test::IpFon ip;
  // Built from ip, so it must be declared after it: members are constructed in this order and
  // destroyed in reverse, which keeps ip standing while the group stops.
  WorkerGroup guruh{ip.fon()};
};

// Looks an action up by its id. An unknown id throws, so a misspelt one fails the test at that
// point.
const Amal& amal(const char* id) {
  for (const auto& a : amallar())
    if (a.id == id) return a;
  throw std::logic_error(id);
}

// The system prompt expected of the requests that condense single chunks: the common rules
// followed by the task for a part, without the action's own prompt.
const std::string kMapPrompt = std::string(umumiyQoidalar) + std::string(qismVazifasi);

TEST(AmalIshi, RefusesAtOnceWithoutSettingsOrText) {
  test::TestMainLoop loop;
  Ishchilar w;
  // This client would answer if asked, so the empty record at the end shows that the refusal came
  // before the client.
  auto mijoz = std::make_shared<SahtaMijoz>([](auto, auto&, auto) { return std::vector<std::string>{"x"}; });
  Sozlama s;
  const AmalIshi ishi(mijoz, s.manba(), w.guruh);
  struct Case {
    std::optional<Provayder> provayder;
    bool tayyor;
    std::string matn;
    const char* xabar;
    AmalXatosi tur;
  };
  // A missing provider and a provider that is not ready count as the same error, each sufficient
  // on its own. The last row has valid settings, so the blank text alone is the cause.
  const Case cases[] = {
      {std::nullopt, true, "matn", "API kalit kiritilmagan. Sozlamalar → LLM boʻlimiga oʻting.", AmalXatosi::kalitYoq},
      {provayderTop("openai"), false, "matn", "API kalit kiritilmagan. Sozlamalar → LLM boʻlimiga oʻting.",
       AmalXatosi::kalitYoq},
      {provayderTop("openai"), true, " \n\n\t\n", "Matn boʻsh.", AmalXatosi::matnBosh},
  };
  for (const auto& c : cases) {
    s.provayder = c.provayder;
    s.tayyor = c.tayyor;
    Korilgan k;
    EXPECT_EQ(k.bajar(ishi, amal("xulosa"), c.matn), nullptr);
    EXPECT_EQ(k.xato, c.xabar);  // before bajar returned
    EXPECT_EQ(k.xatoTuri, c.tur);
  }
  // Leaves 50 ms for a request started by mistake to show up before the record is checked.
  loop.runFor(0.05);
  EXPECT_TRUE(mijoz->sorovlar().empty());
}

TEST(AmalIshi, OneChunkIsOneRequestWithTheActionsPrompt) {
  test::TestMainLoop loop;
  Ishchilar w;
  auto mijoz = std::make_shared<SahtaMijoz>([](auto, auto&, auto) { return std::vector<std::string>{"Qisqa", " xulosa"}; });
  Sozlama s;
  Korilgan k;
  // The runner is a temporary, gone as soon as this statement ends, while the run goes on; a run
  // must therefore own or share what it needs of the runner.
  ASSERT_NE(k.bajar(AmalIshi(mijoz, s.manba(), w.guruh), amal("xulosa"), "\n  bir  \n\n\n\nikki \n"), nullptr);
  k.kut(loop, w.guruh);
  const auto r = mijoz->sorovlar();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].system, amal("xulosa").system);
  // The request carries the cleaned chunk, not the raw text: outer blanks are trimmed and the four
  // line feeds shrink to one blank line.
  EXPECT_EQ(r[0].user, "bir\n\nikki");
  EXPECT_EQ(r[0].adapter, AdapterTuri::anthropic);
  EXPECT_EQ(r[0].baseURL, "http://127.0.0.1:9/v1");
  EXPECT_EQ(k.matn(), "Qisqa xulosa");
  EXPECT_EQ(k.tayyor, "Qisqa xulosa");
}

TEST(AmalIshi, CollectingActionCondensesEachChunkUnseenThenStreamsOnce) {
  test::TestMainLoop loop;
  Ishchilar w;
  auto mijoz = std::make_shared<SahtaMijoz>([](std::size_t i, auto&, auto) {
    // The first three answers come in two pieces, "qism" and the request number, so the final
    // request also shows that the pieces of one answer are joined without a gap.
    if (i < 3) return std::vector<std::string>{"qism", std::to_string(i)};
    return std::vector<std::string>{"Yakuniy", " javob"};
  });
  Sozlama s;
  // Any two of these make 4,000 words, over the limit, so there are three chunks: requests 0 to 2
  // condense them and request 3 writes the answer.
  const std::string a = sozlar(2000, "a"), b = sozlar(2000, "b"), c = sozlar(2000, "c");
  Korilgan k;
  k.bajar(AmalIshi(mijoz, s.manba(), w.guruh), amal("xulosa"), a + "\n\n" + b + "\n\n" + c);
  k.kut(loop, w.guruh);
  const auto r = mijoz->sorovlar();
  ASSERT_EQ(r.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(r[i].system, kMapPrompt);
  EXPECT_EQ(r[0].user, a);
  EXPECT_EQ(r[2].user, c);
  EXPECT_EQ(r[3].system, amal("xulosa").system);
  // The condensed parts go into the final request in chunk order, with a blank line between them.
  EXPECT_EQ(r[3].user, "qism0\n\nqism1\n\nqism2");
  // Holds nothing of the "qism" answers: the condensing stage must not reach the caller's delta
  // callback.
  EXPECT_EQ(k.matn(), "Yakuniy javob");
  EXPECT_EQ(k.tayyor, "Yakuniy javob");
}

TEST(AmalIshi, RewritingActionStreamsChunkAfterChunk) {
  test::TestMainLoop loop;
  Ishchilar w;
  auto mijoz = std::make_shared<SahtaMijoz>([](std::size_t i, auto&, auto) {
    return std::vector<std::string>{"T", std::to_string(i)};
  });
  Sozlama s;
  Korilgan k;
  k.bajar(AmalIshi(mijoz, s.manba(), w.guruh), amal("tozalash"),
          sozlar(2000, "a") + "\n\n" + sozlar(2000, "b") + "\n\n" + sozlar(2000, "c"));
  k.kut(loop, w.guruh);
  ASSERT_EQ(mijoz->sorovlar().size(), 3u);
  for (const auto& r : mijoz->sorovlar()) EXPECT_EQ(r.system, amal("tozalash").system);
  // Three chunks, three requests, no final one; the answers are joined with a blank line.
  EXPECT_EQ(k.tayyor, "T0\n\nT1\n\nT2");
  // The blank lines between chunks must be streamed too, or the text shown while running would
  // differ from the final one.
  EXPECT_EQ(k.tayyor, k.matn());
}

// A provider streaming many tiny pieces while the main thread is busy: they wait joined, one
// delivery in the main queue, never one per piece.
TEST(AmalIshi, PiecesWaitingForTheMainThreadAreJoined) {
  test::TestMainLoop loop;
  Ishchilar w;
  auto mijoz = std::make_shared<SahtaMijoz>([](auto, auto&, auto) {
    std::vector<std::string> bolaklar;
    for (int i = 0; i < 10000; ++i) bolaklar.emplace_back(1, char('a' + i % 26));
    return bolaklar;
  });
  Sozlama s;
  Korilgan k;
  k.bajar(AmalIshi(mijoz, s.manba(), w.guruh), amal("xulosa"), "matn");
  // Joins before the main loop has run at all, so the worker must get through the 10,000 pieces
  // without waiting for the main thread. Nothing is delivered until the drain below.
  w.guruh.join();
  loop.drain();
  ASSERT_EQ(k.deltalar.size(), 1u);
  EXPECT_EQ(k.deltalar[0].size(), 10000u);
  EXPECT_EQ(k.tayyor, k.deltalar[0]);
}

// A keyring that cannot be read mid-run ends the run with why, not with "no key stored", and no
// request goes out without its key.
TEST(AmalIshi, AKeyringThatCannotBeReadEndsTheRunWithItsReason) {
  test::TestMainLoop loop;
  Ishchilar w;
  Sozlama s;
  // The first request itself makes the keyring unreadable, so the run passes its start and the
  // first key read and fails at the second.
  auto mijoz = std::make_shared<SahtaMijoz>([&](std::size_t, auto&, auto) {
    std::lock_guard l(s.mu);
    s.kalitXatosi = Error<Kalitlar::Xato>{Kalitlar::Xato::qulflangan, "kalitlar toʻplami qulflangan"};
    return std::vector<std::string>{"x"};
  });
  Korilgan k;
  // 3000 + 10 words exceed the limit, which gives two chunks and, for this action, one request for
  // each.
  k.bajar(AmalIshi(mijoz, s.manba(), w.guruh), amal("maqola"), sozlar(3000, "a") + "\n\n" + sozlar(10, "b"));
  k.kut(loop, w.guruh);
  EXPECT_EQ(mijoz->sorovlar().size(), 1u);
  EXPECT_EQ(k.xatoTuri, AmalXatosi::kalitOqilmadi);
  // The reason is worded by the runner from the kind of error; the text set in the script above
  // differs from it, so passing that text through would fail here.
  EXPECT_EQ(k.xato, "API kalitni kalitlar omboridan oʻqib boʻlmadi: kalitlar ombori qulflangan. Uni oching va qayta "
                    "urinib koʻring.");
}

// The start asks only what the keyring said last; a key that then reads empty sends nothing.
TEST(AmalIshi, AKeyThatReadsEmptyEndsTheRunAsNoKeyBeforeAnyRequest) {
  test::TestMainLoop loop;
  Ishchilar w;
  Sozlama s;
  // tayyor stays true, so the start accepts the run and the empty key is found when it is read for
  // the request.
  s.kalit = "";
  auto mijoz = std::make_shared<SahtaMijoz>([](auto, auto&, auto) { return std::vector<std::string>{"x"}; });
  Korilgan k;
  k.bajar(AmalIshi(mijoz, s.manba(), w.guruh), amal("xulosa"), "matn");
  k.kut(loop, w.guruh);
  EXPECT_TRUE(mijoz->sorovlar().empty());
  EXPECT_EQ(k.xatoTuri, AmalXatosi::kalitYoq);
  EXPECT_EQ(k.xato, "API kalit kiritilmagan. Sozlamalar → LLM boʻlimiga oʻting.");
}

TEST(AmalIshi, SettingsChangedMidRunApplyFromTheNextRequest) {
  test::TestMainLoop loop;
  Ishchilar w;
  Sozlama s;
  auto mijoz = std::make_shared<SahtaMijoz>([&](std::size_t i, auto&, auto) {
    // The change is made before the first answer returns, so the second request is the first that
    // can see it.
    if (i == 0) {
      std::lock_guard l(s.mu);
      s.model = "m2";
      s.kalit = "k2";
      s.provayder = provayderTop("openai");
    }
    return std::vector<std::string>{"x"};
  });
  Korilgan k;
  k.bajar(AmalIshi(mijoz, s.manba(), w.guruh), amal("maqola"), sozlar(3000, "a") + "\n\n" + sozlar(10, "b"));
  k.kut(loop, w.guruh);
  const auto r = mijoz->sorovlar();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].model, "m1");
  EXPECT_EQ(r[0].kalit, "k1");
  EXPECT_EQ(r[1].model, "m2");
  EXPECT_EQ(r[1].kalit, "k2");
  EXPECT_EQ(r[1].adapter, AdapterTuri::anthropic);  // the run keeps the provider it started with
}

// Request number yiqiladi fails and the ones before it succeed. Whatever the stage, the run must
// end with one error, no final text and no further request.
TEST(AmalIshi, ErrorsFromAnyChunkEndTheRunWithOneMessage) {
  // Three chunks, numbered 0 to 2. For the collecting actions number 3 is the final request; for
  // the rewriting one number 2 is the last.
  const std::string uch = sozlar(2000, "a") + "\n\n" + sozlar(2000, "b") + "\n\n" + sozlar(2000, "c");
  struct Case {
    const char* nom;
    const char* amal;
    std::size_t yiqiladi;
    std::optional<LLMXato> xato;
    std::string xabar;
  };
  const Case cases[] = {
      {"limit in a map request", "xulosa", 1, LLMXato::of(LLMXato::Tur::limit),
       LLMXato::of(LLMXato::Tur::limit).xabar()},
      {"provider error in the final request", "bayonnoma", 3, LLMXato::provayder("Overloaded"),
       LLMXato::provayder("Overloaded").xabar()},
      {"broken stream in the last chunk", "tozalash", 2, LLMXato::of(LLMXato::Tur::uzildi),
       "Internetga ulanish yoʻq. Matn xom holda qoldi."},
      {"empty final answer", "xulosa", 3, std::nullopt, "Provayder javobini oʻqib boʻlmadi."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nom);
    test::TestMainLoop loop;
    Ishchilar w;
    auto mijoz = std::make_shared<SahtaMijoz>([&](std::size_t i, auto&, auto) -> LLMNatija<std::vector<std::string>> {
      if (i != c.yiqiladi) return std::vector<std::string>{"ok"};
      // Without an error in the row the request succeeds with no pieces, which the runner must
      // itself treat as an unreadable answer.
      if (c.xato) return c.xato->xato();
      return std::vector<std::string>{};
    });
    Sozlama s;
    Korilgan k;
    k.bajar(AmalIshi(mijoz, s.manba(), w.guruh), amal(c.amal), uch);
    k.kut(loop, w.guruh);
    EXPECT_EQ(k.xato, c.xabar);
    EXPECT_FALSE(k.tayyor.has_value());
    // Requests count from zero, so a failure at number 1 leaves 2 on record: neither a retry nor
    // the next chunk follows.
    EXPECT_EQ(mijoz->sorovlar().size(), c.yiqiladi + 1);
  }
}

TEST(AmalIshi, CancelDuringTheMapStage) {
  test::TestMainLoop loop;
  Ishchilar w;
  std::shared_ptr<AmalVazifasi> vazifa;
  auto mijoz = std::make_shared<SahtaMijoz>([](std::size_t i, auto&, HttpCancel* bekor) -> LLMNatija<std::vector<std::string>> {
    if (i == 1) {
      // Streams until cancelled, as a real request would.
      while (!bekor->cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return LLMXato::of(LLMXato::Tur::bekorQilindi).xato();
    }
    return std::vector<std::string>{"qism"};
  });
  Sozlama s;
  Korilgan k;
  vazifa = k.bajar(AmalIshi(mijoz, s.manba(), w.guruh), amal("savol_javob"),
                   sozlar(2000, "a") + "\n\n" + sozlar(2000, "b") + "\n\n" + sozlar(2000, "c"));
  ASSERT_NE(vazifa, nullptr);
  while (mijoz->sorovlar().size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Two recorded requests mean that the first chunk is condensed and the second is in flight, so
  // the cancel falls inside the condensing stage and has to reach the client through its cancel
  // handle.
  vazifa->bekorQil();
  k.kut(loop, w.guruh);
  EXPECT_EQ(k.xato, "Bekor qilindi.");
  EXPECT_EQ(k.xatoTuri, AmalXatosi::bekorQilindi);
  EXPECT_FALSE(k.tayyor.has_value());
  // The first chunk's "qism" had already arrived, yet a cancelled run must not show partial
  // results of this stage.
  EXPECT_TRUE(k.deltalar.empty());
  EXPECT_EQ(mijoz->sorovlar().size(), 2u);
}

// Quitting: the group's stop cancels a streaming run and join returns while the main queue stands
// still; the run still ends once, as cancelled, and a run asked for afterwards never starts.
TEST(AmalIshi, StoppingTheWorkersCancelsARunAndRefusesNewOnes) {
  test::TestMainLoop loop;
  Ishchilar w;
  // Set on the worker and polled on the main thread, hence atomic. Waiting for it makes sure that
  // the stop meets a request already running, not a run that has yet to start.
  std::atomic<bool> oqyapti{false};
  auto mijoz = std::make_shared<SahtaMijoz>([&](std::size_t, auto&, HttpCancel* bekor) -> LLMNatija<std::vector<std::string>> {
    oqyapti = true;
    while (!bekor->cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return LLMXato::of(LLMXato::Tur::bekorQilindi).xato();
  });
  Sozlama s;
  const AmalIshi ishi(mijoz, s.manba(), w.guruh);
  Korilgan k;
  ASSERT_NE(k.bajar(ishi, amal("xulosa"), "matn"), nullptr);
  while (!oqyapti) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Stop has to come before join: the script returns only once it is cancelled, so joining first
  // would wait forever.
  w.guruh.stop();
  w.guruh.join();
  Korilgan keyin;
  keyin.bajar(ishi, amal("xulosa"), "matn");
  // The main loop runs here for the first time since the stop, so this is where the ending of the
  // first run gets delivered.
  k.kut(loop, w.guruh);
  keyin.kut(loop, w.guruh);
  EXPECT_EQ(k.xatoTuri, AmalXatosi::bekorQilindi);
  EXPECT_EQ(keyin.xatoTuri, AmalXatosi::bekorQilindi);
  EXPECT_EQ(mijoz->sorovlar().size(), 1u);
}

TEST(AmalIshi, AnEmptySeamStopsTheStartWithItsName) {
  // Its way of starting work does nothing, which is enough here: the constructor must throw before
  // a worker is needed.
  WorkerGroup ishchilar([](std::function<void()>) {});
  Sozlama s;
  UlanishManbai manba = s.manba();
  // With the null client below, two seams are empty; the message must name both, in a fixed order,
  // not stop at the first.
  manba.kalit = nullptr;
  try {
    AmalIshi(nullptr, manba, ishchilar);
    FAIL();
  } catch (const std::invalid_argument& x) {
    EXPECT_STREQ(x.what(), "AmalIshi: boʻsh joylar: mijoz, kalit");
  }
}

TEST(AmalIshi, RunsThroughTheRealClient) {
  test::TestMainLoop loop;
  Ishchilar w;
  // Answers with the first three characters of the user text it was sent, so the result shows
  // which chunk each answer belongs to: "a a a ..." gives "a a".
  test::HttpTestServer server([](const test::HttpTestRequest& r) {
    const auto tana = nlohmann::json::parse(r.body);
    const std::string user = tana["messages"][0]["content"];
    return test::HttpTestResponse::events(
        "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\","
        "\"text\":" + nlohmann::json(user.substr(0, 3)).dump() +
        "}}\n\nevent: message_stop\ndata: {\"type\":\"message_stop\"}\n\n");
  });
  Sozlama s;
  UlanishManbai manba = s.manba();
  // Replaces the address from manba() with the test server's.
  manba.baseURL = [&] { return server.url("/v1"); };
  Korilgan k;
  k.bajar(AmalIshi(std::make_shared<LLMMijoz>([] { return true; }), manba, w.guruh), amal("qisqartirish"),
          sozlar(3000, "a") + "\n\n" + sozlar(5, "b"));
  k.kut(loop, w.guruh);
  EXPECT_EQ(k.tayyor, "a a\n\nb b");
  EXPECT_EQ(k.matn(), "a a\n\nb b");
  ASSERT_EQ(server.requests().size(), 2u);
  // Checked on the second request, to show that the key goes out with later chunks as well.
  EXPECT_EQ(server.requests()[1].header("x-api-key"), "k1");
}

// A local model server that is not running refuses: the run says so, in the download's words, not
// that the Internet is gone; a lost network keeps the words that the text stayed raw.
TEST(AmalIshi, ARefusedServerIsNotToldAsNoNetwork) {
  test::TestMainLoop loop;
  const struct {
    // tarmoqBor is what the client's network test will answer. Both rows fail to connect; the
    // wording must tell a refusing server on a working network from a network that is gone.
    std::string base;
    bool tarmoqBor;
    std::string xato;
  } cases[] = {
      {test::closedPortUrl("/v1"), true, "Serverga ulanib boʻlmadi. Internetni tekshirib, qayta urinib koʻring."},
      {test::unresolvableUrl("/v1"), false, "Internetga ulanish yoʻq. Matn xom holda qoldi."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    Ishchilar w;
    Sozlama s;
    UlanishManbai manba = s.manba();
    // Refers to the current row; kut() joins the workers before the loop moves on to the next.
    manba.baseURL = [&] { return c.base; };
    Korilgan k;
    k.bajar(AmalIshi(std::make_shared<LLMMijoz>([&] { return c.tarmoqBor; }), manba, w.guruh), amal("xulosa"), "matn");
    k.kut(loop, w.guruh);
    EXPECT_EQ(k.xato, c.xato);
    EXPECT_FALSE(k.tayyor);
  }
}

}  // namespace
}  // namespace zarvo
