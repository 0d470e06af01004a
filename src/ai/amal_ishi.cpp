/*
 * Runs a text action against a chat provider on a worker and reports back through the main queue.
 * bajar checks the connection and splits the text into paragraph chunks, then a Yugurish sends one
 * or more requests and ends in either onTayyor or onXato. Visible pieces pass through a shared
 * buffer on their way to onDelta. Refusals found before the run is created call onXato directly,
 * inside bajar; later outcomes are posted.
 */
#include "ai/amal_ishi.h"

#include <mutex>
#include <stdexcept>

#include "core/bos_joylar.h"
#include "core/main_queue.h"

namespace zarvo {
namespace {

// Length of the white space or line break that starts s (ASCII, U+0085, U+00A0 and the Unicode
// space and line separators), 0 when none does.
std::size_t boshdagiOchiq(std::string_view s) {
  if (s.empty()) return 0;
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  if (b(0) == ' ' || (b(0) >= '\t' && b(0) <= '\r')) return 1;
  if (s.size() >= 2 && b(0) == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
  if (s.size() < 3) return 0;
  // Packs three UTF-8 bytes into one number so that ranges compare directly: U+2003 is E2 80 83,
  // giving 0xE28083, inside the range below.
  const unsigned c = (b(0) << 16) | (b(1) << 8) | b(2);
  if (c == 0xE19A80 || (c >= 0xE28080 && c <= 0xE2808A) || c == 0xE280A8 || c == 0xE280A9 || c == 0xE280AF ||
      c == 0xE2819F || c == 0xE38080)
    return 3;
  return 0;
}

// Trims both ends and returns a view into the same storage, so the source text must outlive it.
std::string_view kesilgan(std::string_view s) {
  while (std::size_t n = boshdagiOchiq(s)) s.remove_prefix(n);
  for (bool qisqardi = true; qisqardi && !s.empty();) {
    qisqardi = false;
    // The end is tested by trying tails of one to three bytes, and a tail counts only if white
    // space fills it whole. For a final C2 A0 the one-byte tail fails and the two-byte one
    // matches; for " a" the two-byte tail reports length 1, so the letter stays.
    for (std::size_t n : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
      if (s.size() >= n && boshdagiOchiq(s.substr(s.size() - n)) == n) {
        s.remove_suffix(n);
        qisqardi = true;
        break;
      }
    }
  }
  return s;
}

// Only the ASCII space separates words: "bir ikki\nuch" counts as 2.
int sozlarSoni(std::string_view s) {
  int n = 0;
  bool ichida = false;
  for (char c : s) {
    if (c == ' ') {
      ichida = false;
    } else if (!ichida) {
      ichida = true;
      ++n;
    }
  }
  return n;
}

std::string birlashtir(const std::vector<std::string>& qismlar) {
  std::string s;
  for (std::size_t i = 0; i < qismlar.size(); ++i) {
    if (i > 0) s += "\n\n";
    s += qismlar[i];
  }
  return s;
}


Error<AmalXatosi> llmXatosi(LLMXato::Tur tur) { return {AmalXatosi::provayder, LLMXato::of(tur).xabar()}; }

// The visible text not yet handed to the main thread. A provider may stream an answer in millions
// of tiny pieces; one post each would let the main queue grow without bound whenever the page is
// slower than the stream, so pieces gather here and at most one delivery waits in the queue.
struct Kutayotgan {
  // Guards both fields below, which the worker and the main thread share.
  std::mutex mu;
  std::string matn;
  bool yuborilgan = false;  // a delivery is in the main queue
};

// One run on a worker: everything it needs is held here, so it outlives the runner.
struct Yugurish {
  std::shared_ptr<const ChatMijoz> mijoz;
  UlanishManbai manba;
  Provayder provayder;
  Amal amal;
  std::vector<std::string> bolaklar;
  AmalIshi::MatnFn onDelta;
  AmalIshi::MatnFn onTayyor;
  AmalIshi::XatoFn onXato;
  // The same object as the task's bekor_, so cancelling the task reaches the request in progress.
  std::shared_ptr<HttpCancel> bekor;
  std::shared_ptr<Kutayotgan> kutayotgan = std::make_shared<Kutayotgan>();

  // Appends a piece and posts a delivery only if none is waiting. If "a" posts one and "b" and "c"
  // arrive before it runs, onDelta gets "abc" once.
  void postDelta(const std::string& bolak) const {
    {
      std::lock_guard lock(kutayotgan->mu);
      kutayotgan->matn += bolak;
      if (kutayotgan->yuborilgan) return;
      kutayotgan->yuborilgan = true;
    }
    // Captures the buffer and the callback rather than this, so a queued delivery stays valid
    // after the run is gone.
    postToMain([k = kutayotgan, f = onDelta] {
      std::string matn;
      {
        // Taking the text and clearing the flag must share one lock. Otherwise a piece could be
        // appended while the flag is still set and wait with no delivery coming.
        std::lock_guard lock(k->mu);
        matn.swap(k->matn);
        k->yuborilgan = false;
      }
      // Called outside the lock, so a slow callback doesn't block the worker's next append.
      if (f) f(std::move(matn));
    });
  }

  // One request; its pieces reach the caller only when korinadi.
  Result<std::string, AmalXatosi> sorov(const std::string& system, const std::string& user, bool korinadi) const {
    // The key is read on the worker for each request, so a run of several chunks reads it several
    // times.
    const auto kalit = manba.kalit();
    if (!kalit) return Error<AmalXatosi>{AmalXatosi::kalitOqilmadi, Kalitlar::oqishXabari(kalit.error())};
    // The start only knew what the keyring said last (UlanishManbai::sozlanganmi).
    if (kalit->empty()) return Error<AmalXatosi>{AmalXatosi::kalitYoq, LLMXato::of(LLMXato::Tur::kalitYoq).xabar()};
    std::string natija;
    const LLMNatija<void> n = mijoz->oqim(provayder, manba.baseURL(), manba.model(), *kalit, system, user,
                                          [&](const std::string& bolak) {
                                            natija += bolak;
                                            if (korinadi) postDelta(bolak);
                                          },
                                          bekor.get());
    if (n) return natija;
    // Cancellation keeps its own kind; other failures carry the provider's text.
    if (n.error().kind == LLMXato::Tur::bekorQilindi) return Error<AmalXatosi>{AmalXatosi::bekorQilindi, kBekorQilindiMatni};
    return Error<AmalXatosi>{AmalXatosi::provayder, n.error().text};
  }

  // bajar refuses an empty chunk list, so front() exists here.
  Result<std::string, AmalXatosi> bitta() const { return sorov(amal.system, bolaklar.front(), true); }

  // Condenses each chunk unseen, then sends the joined partial results with the action's own
  // prompt, and only that answer is streamed. Three chunks make four requests; the first failure
  // ends the run.
  Result<std::string, AmalXatosi> yig() const {
    const std::string qismPrompt = std::string(umumiyQoidalar) + std::string(qismVazifasi);
    std::vector<std::string> qisqalar;
    for (const auto& b : bolaklar) {
      auto q = sorov(qismPrompt, b, false);
      if (!q) return q;
      qisqalar.push_back(std::move(q).value());
    }
    return sorov(amal.system, birlashtir(qisqalar), true);
  }

  Result<std::string, AmalXatosi> ketmaKet() const {
    std::vector<std::string> natijalar;
    for (std::size_t i = 0; i < bolaklar.size(); ++i) {
      // Streams the same separator birlashtir puts between results, so the pieces shown add up to
      // the final text.
      if (i > 0) postDelta("\n\n");
      auto q = sorov(amal.system, bolaklar[i], true);
      if (!q) return q;
      natijalar.push_back(std::move(q).value());
    }
    return birlashtir(natijalar);
  }

  // A single chunk goes straight to the action's prompt whatever yiguvchi says. An empty answer is
  // turned into an error, so onTayyor never receives empty text.
  Result<std::string, AmalXatosi> natija() const {
    Result<std::string, AmalXatosi> javob = bolaklar.size() == 1 ? bitta() : amal.yiguvchi ? yig() : ketmaKet();
    if (!javob) return javob;
    if (!javob->empty()) return javob;
    return llmXatosi(LLMXato::Tur::javobOqilmadi);
  }

  void ishla() const {
    auto n = natija();
    // A failure that surfaces after cancellation is reported as cancelled, whatever its kind; a
    // finished answer is still delivered.
    if (!n && bekor->cancelled()) n = Error<AmalXatosi>{AmalXatosi::bekorQilindi, kBekorQilindiMatni};
    if (n) {
      postToMain([f = onTayyor, javob = std::move(n).value()]() mutable {
        if (f) f(std::move(javob));
      });
    } else {
      postToMain([f = onXato, x = n.error()] {
        if (f) f(x);
      });
    }
  }
};

}  // namespace

std::vector<std::string> UlanishManbai::bosJoylar() const {
  return bosJoylariniTop(*this, joy("tanlangan", tanlangan), joy("sozlanganmi", sozlanganmi), joy("baseURL", baseURL),
                         joy("model", model), joy("kalit", kalit));
}

AmalIshi::AmalIshi(std::shared_ptr<const ChatMijoz> mijoz, UlanishManbai manba, WorkerGroup& ishchilar)
    : mijoz_(std::move(mijoz)), manba_(std::move(manba)), ishchilar_(ishchilar) {
  // Checks the members, because the parameters have already been moved from.
  toliq("AmalIshi", joy("mijoz", mijoz_), ichki(manba_));
}

// Returns null after calling onXato when there is no usable connection or no text; otherwise
// returns the task through which the run can be cancelled.
std::shared_ptr<AmalVazifasi> AmalIshi::bajar(const Amal& amal, const std::string& matn, MatnFn onDelta,
                                             MatnFn onTayyor, XatoFn onXato) const {
  std::optional<Provayder> provayder = manba_.tanlangan();
  if (!provayder || !manba_.sozlanganmi()) {
    if (onXato) onXato({AmalXatosi::kalitYoq, LLMXato::of(LLMXato::Tur::kalitYoq).xabar()});
    return nullptr;
  }
  std::vector<std::string> bolaklar = paragrafBolaklari(matn);
  if (bolaklar.empty()) {
    if (onXato) onXato({AmalXatosi::matnBosh, "Matn boʻsh."});
    return nullptr;
  }
  auto vazifa = std::make_shared<AmalVazifasi>();
  auto yugurish = std::make_shared<Yugurish>(Yugurish{mijoz_, manba_, std::move(*provayder), amal,
                                                      std::move(bolaklar), std::move(onDelta), std::move(onTayyor),
                                                      std::move(onXato), vazifa->bekor_});
  const bool boshlandi =
      ishchilar_.run([yugurish] { yugurish->ishla(); }, [bekor = vazifa->bekor_] { bekor->cancel(); });
  if (!boshlandi) {
    // Quitting: the run ends as a cancelled one would.
    vazifa->bekorQil();
    // Reads the callback from yugurish, since the onXato parameter was moved into it. Posting lets
    // the caller receive the task before the error arrives.
    postToMain([f = yugurish->onXato] {
      if (f) f({AmalXatosi::bekorQilindi, kBekorQilindiMatni});
    });
  }
  return vazifa;
}

// Packs whole paragraphs greedily up to maxSoz words and never splits one. With maxSoz 10,
// paragraphs of 4, 5 and 3 words give chunks of 9 and 3.
std::vector<std::string> AmalIshi::paragrafBolaklari(std::string_view matn, int maxSoz) {
  std::vector<std::string> guruhlar;
  std::vector<std::string> joriy;
  int soni = 0;
  auto yop = [&] {
    if (!joriy.empty()) guruhlar.push_back(birlashtir(joriy));
    joriy.clear();
    soni = 0;
  };
  std::size_t bosh = 0;
  // The bound is inclusive so that a text ending in a blank line, where bosh equals the size,
  // still passes through substr validly; the empty remainder is skipped.
  while (bosh <= matn.size()) {
    std::size_t oxir = matn.find("\n\n", bosh);
    if (oxir == std::string_view::npos) oxir = matn.size();
    const std::string_view paragraf = kesilgan(matn.substr(bosh, oxir - bosh));
    bosh = oxir + 2;
    if (paragraf.empty()) continue;
    const int n = sozlarSoni(paragraf);
    // The soni > 0 test lets a paragraph longer than maxSoz open a chunk, which the next paragraph
    // then closes.
    if (soni > 0 && soni + n > maxSoz) yop();
    joriy.emplace_back(paragraf);
    soni += n;
  }
  // Closes the last group; for blank text it adds nothing, and bajar sees an empty list.
  yop();
  return guruhlar;
}

}  // namespace zarvo
