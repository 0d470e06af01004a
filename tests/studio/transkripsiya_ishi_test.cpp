#include "studio/transkripsiya_ishi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <future>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <nlohmann/json.hpp>

#include "core/atomic_file.h"
#include "core/main_queue.h"
#include "core/notifications.h"
#include "studio/hujjat_ombori.h"
#include "studio/media_fayllari.h"
#include "studio/media_xato.h"
#include "support/ip_fon.h"
#include "support/temp_home.h"
#include "support/test_main_loop.h"

namespace zarvo {
namespace {

namespace fs = std::filesystem;
using test::ffmpegBilan;

// One recognition request as the job makes it.
struct Sorov {
  std::size_t namunalar;
  std::function<void(int)> progress;
  std::function<bool()> bekor;
};

// A stand-in engine: records every piece and answers, on the job's worker, as javob says (by
// default progress 0, 50, 100 and one segment at 0.25..0.75 s of the piece).
struct SahtaDvigatel {
  std::mutex mu;
  std::vector<std::size_t> bolaklar;
  std::function<Segmentlar(Sorov&, int tartib)> javob = [](Sorov& s, int tartib) -> Segmentlar {
    for (int p : {0, 50, 100}) s.progress(p);
    return std::vector<Segment>{{0.25, 0.75, "bolak " + std::to_string(tartib)}};
  };

  TranskripsiyaIshi::Tani tani() {
    return [this](std::vector<float> samples, std::function<void(int)> p, std::function<bool()> b) {
      Sorov s{samples.size(), std::move(p), std::move(b)};
      int tartib;
      {
        std::lock_guard lock(mu);
        bolaklar.push_back(s.namunalar);
        tartib = static_cast<int>(bolaklar.size());
      }
      return javob(s, tartib);
    };
  }
};

struct Statistika {
  double ovoz_s;
  std::string natija;
};

struct TranskripsiyaIshiTest : ::testing::Test {
  test::TempHome home;
  std::atomic<bool> yozishBuziq{false};  // every write of the store fails
  HujjatOmbori ombor{home.path() / "hujjatlar", [this](const fs::path& f, std::string_view data) -> WriteResult {
                       if (yozishBuziq) return Error<WriteError>{WriteError::system, ""};
                       return hujjatFayliniYoz(f, data);
                     }, Clock::system()};
  test::TempDir dir;
  test::TestMainLoop loop;
  SahtaDvigatel dvigatel;
  std::vector<Statistika> statistika;  // main thread reads after the job ended
  std::mutex statMu;
  StudiyaBand studiya;
  std::vector<std::string> hodisalar;  // notifications and final callbacks, in order
  std::vector<std::pair<double, std::string>> progresslar;
  std::optional<Hujjat> hujjat;
  std::optional<IshXatosi> xatoTuri;
  NotificationCenter::Observation kuzatuv =
      NotificationCenter::shared().observe(studiyaIshTugadi, [this] {
        // The engine is given back before the end is told.
        EXPECT_FALSE(studiya.ishlayapti());
        hodisalar.push_back("tugadi");
      });
  test::IpFon ip;
  WorkerGroup ishchilar{ip.fon()};

  TranskripsiyaIshi::Qismlari muhit() {
    TranskripsiyaIshi::Qismlari m;
    m.tani = dvigatel.tani();
    m.band = &studiya;
    m.statistika = [this](double ovoz, double, const std::string& natija) {
      std::lock_guard lock(statMu);
      statistika.push_back({ovoz, natija});
    };
    m.apostrof = [] { return Apostrof::oddiy; };
    m.soat = &Clock::system();
    m.ishchilar = &ishchilar;
    m.ombor = &ombor;
    return m;
  }

  std::shared_ptr<TranskripsiyaIshi> ish(const fs::path& fayl, TranskripsiyaIshi::Chegaralar c = {}) {
    auto i = std::make_shared<TranskripsiyaIshi>(fayl, muhit(), c);
    i->onProgress = [this](double x, const std::string& m) { progresslar.emplace_back(x, m); };
    i->onTayyor = [this](const Hujjat& h) {
      hujjat = h;
      hodisalar.push_back("tayyor");
    };
    i->onXato = [this](const Error<IshXatosi>& x) {
      xatoTuri = x.kind;
      hodisalar.push_back("xato: " + x.text);
    };
    return i;
  }

  // Runs the job to its end; the last event.
  std::string ishlat(const std::shared_ptr<TranskripsiyaIshi>& i) {
    const std::size_t oldin = hodisalar.size();
    i->boshla();
    EXPECT_TRUE(loop.runUntil([&] {
      return hodisalar.size() > oldin && hodisalar.back() != "tugadi";
    }, 60));
    EXPECT_FALSE(studiya.ishlayapti());
    return hodisalar.empty() ? "" : hodisalar.back();
  }

  // sekund seconds of a 16 kHz tone, silent within the given spans.
  fs::path ohang(const std::string& nom, double sekund, const std::string& jimlik = "0") {
    return ffmpegBilan(dir.path() / nom, "-f lavfi -i sine=f=300:sample_rate=16000:d=" + std::to_string(sekund) +
                                             " -af \"asetnsamples=n=160,volume=0:enable='" + jimlik + "'\"");
  }
};

std::vector<Segment> saqlanganSegmentlar(const HujjatOmbori& ombor, const Hujjat& h) {
  auto j = nlohmann::json::parse(readWholeFile(ombor.ildiz() / h.id / "segmentlar.json").value());
  std::vector<Segment> s;
  for (const auto& e : j) s.push_back({e["t0"], e["t1"], e["matn"]});
  return s;
}

// With the limits scaled down (54 s whole, 18 s chunks, 3 s window) a 60 s file goes in four
// chunks, each cut in the silence its window holds.
TEST_F(TranskripsiyaIshiTest, ChunksCoverTheFileOnceAndAreCutAtQuietPoints) {
  const fs::path f = ohang("uzun.wav", 60, "between(t,19,19.6)+between(t,38.5,39.1)+between(t,57.5,58.1)");
  auto i = ish(f, {54, 18, 3});
  ASSERT_EQ(ishlat(i), "tayyor");
  ASSERT_EQ(dvigatel.bolaklar.size(), 4u);
  std::size_t jami = 0;
  std::vector<double> chegaralar;
  for (std::size_t n : dvigatel.bolaklar) chegaralar.push_back((jami += n) / 16000.0);
  EXPECT_EQ(jami, 960000u);
  EXPECT_GT(chegaralar[0], 19.0);
  EXPECT_LT(chegaralar[0], 19.6);
  EXPECT_GT(chegaralar[1], 38.5);
  EXPECT_LT(chegaralar[1], 39.1);
  EXPECT_GT(chegaralar[2], 57.5);
  EXPECT_LT(chegaralar[2], 58.1);

  ASSERT_TRUE(hujjat);
  EXPECT_EQ(hujjat->davomiylik, 60);
  EXPECT_EQ(hujjat->manbaNomi, "uzun.wav");
  const std::vector<Segment> s = saqlanganSegmentlar(ombor, *hujjat);
  ASSERT_EQ(s.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    const double boshi = k == 0 ? 0 : chegaralar[k - 1];
    EXPECT_NEAR(s[k].t0, boshi + 0.25, 1e-9) << k;
    EXPECT_NEAR(s[k].t1, boshi + 0.75, 1e-9) << k;
  }
  EXPECT_EQ(ombor.matnOqi(hujjat->id, MatnTuri::xom), "bolak 1 bolak 2 bolak 3 bolak 4");

  // Progress never goes back, not across a seam either, and reaches 1.0 only at the very end.
  ASSERT_FALSE(progresslar.empty());
  for (std::size_t k = 1; k < progresslar.size(); ++k) EXPECT_GE(progresslar[k].first, progresslar[k - 1].first);
  EXPECT_EQ(progresslar.back(), std::make_pair(1.0, std::string("Matnga oʻgirilmoqda…")));
  EXPECT_LT(progresslar[progresslar.size() - 2].first, 1.0);
  EXPECT_EQ(progresslar.front().second, "Audio ajratilmoqda…");

  EXPECT_EQ(hodisalar, (std::vector<std::string>{"tugadi", "tayyor"}));
  EXPECT_FALSE(studiya.ishlayapti());
  ASSERT_EQ(statistika.size(), 1u);
  EXPECT_EQ(statistika[0].ovoz_s, 60);
  EXPECT_EQ(statistika[0].natija, "ok");
}

TEST_F(TranskripsiyaIshiTest, AFileAtTheLimitIsRecognisedWholeAndJustAboveItInChunks) {
  const fs::path f = ohang("on.wav", 10);
  ASSERT_EQ(ishlat(ish(f, {10, 4, 1})), "tayyor");
  EXPECT_EQ(dvigatel.bolaklar, (std::vector<std::size_t>{160000}));
  dvigatel.bolaklar.clear();
  ASSERT_EQ(ishlat(ish(f, {9.999, 4, 1})), "tayyor");
  EXPECT_GT(dvigatel.bolaklar.size(), 1u);
}

// A FLAC whose header says 10 s but which holds 2 h: read a chunk at a time, all of it.
TEST_F(TranskripsiyaIshiTest, AFileHoldingFarMoreThanItsHeaderSaysIsReadAChunkAtATime) {
  const fs::path f = fs::path(ZARVO_FIXTURES) / "bad-input/media/flac-claims-10s-holds-2h.flac";
  ASSERT_EQ(ishlat(ish(f, {5400, 600, 5})), "tayyor");
  ASSERT_GT(dvigatel.bolaklar.size(), 2u);
  // The first read spans the claimed 10 s and the window; every later one a chunk and the window.
  EXPECT_LE(dvigatel.bolaklar[0], 15u * 16000);
  std::size_t jami = 0;
  for (std::size_t n : dvigatel.bolaklar) {
    EXPECT_LE(n, 605u * 16000);
    jami += n;
  }
  // All of it (7,210 s); seeking in a file whose header lies is off by a little at each chunk.
  EXPECT_NEAR(jami / 16000.0, 7210, 20);
  EXPECT_EQ(progresslar.back().first, 1.0);
}

TEST_F(TranskripsiyaIshiTest, CancelStopsAtEveryPoint) {
  const fs::path f = ohang("bekor.wav", 20);
  enum Qachon { boshida, bolakOrasida, tanishPaytida };
  for (Qachon q : {boshida, bolakOrasida, tanishPaytida}) {
    SCOPED_TRACE(q);
    dvigatel.bolaklar.clear();
    hodisalar.clear();
    auto i = ish(f, {5, 4, 1});
    std::weak_ptr<TranskripsiyaIshi> w = i;
    dvigatel.javob = [w, q](Sorov& s, int) -> Segmentlar {
      if (auto i = w.lock()) i->bekorQil();
      if (q == tanishPaytida && s.bekor()) return Error<TanishXatosi>{TanishXatosi::bekorQilindi, "Bekor qilindi."};
      return std::vector<Segment>{{0, 1, "matn"}};
    };
    if (q == boshida) i->bekorQil();
    EXPECT_EQ(ishlat(i), "xato: Bekor qilindi.");
    EXPECT_EQ(xatoTuri, IshXatosi::bekorQilindi);
    EXPECT_EQ(dvigatel.bolaklar.size(), q == boshida ? 0u : 1u);
    EXPECT_EQ(hodisalar, (std::vector<std::string>{"tugadi", "xato: Bekor qilindi."}));
    EXPECT_FALSE(studiya.ishlayapti());
  }
  EXPECT_TRUE(statistika.empty());
  EXPECT_TRUE(ombor.royxat().empty());
}

TEST_F(TranskripsiyaIshiTest, ASecondJobIsRefusedWhileOneRuns) {
  const fs::path f = ohang("ikki.wav", 3);
  std::atomic<bool> ushlangan{false};
  std::promise<void> javobBer;
  std::shared_future<void> javobBerildi = javobBer.get_future().share();
  dvigatel.javob = [&ushlangan, javobBerildi](Sorov&, int) -> Segmentlar {
    ushlangan = true;
    javobBerildi.wait();
    return std::vector<Segment>{{0, 1, "birinchi"}};
  };
  auto birinchi = ish(f);
  birinchi->boshla();
  ASSERT_TRUE(loop.runUntil([&] { return ushlangan.load(); }));
  EXPECT_TRUE(studiya.ishlayapti());

  auto ikkinchi = ish(f);
  std::vector<std::string> rad;
  ikkinchi->onXato = [&](const Error<IshXatosi>& x) {
    EXPECT_EQ(x.kind, IshXatosi::band);
    rad.push_back(x.text);
  };
  ikkinchi->boshla();
  ASSERT_TRUE(loop.runUntil([&] { return !rad.empty(); }));
  EXPECT_EQ(rad, (std::vector<std::string>{"Boshqa fayl ustida ish ketmoqda. Tugashini kuting."}));
  EXPECT_TRUE(hodisalar.empty());
  EXPECT_TRUE(studiya.ishlayapti());

  javobBer.set_value();
  ASSERT_TRUE(loop.runUntil([&] { return hujjat.has_value(); }));
  EXPECT_EQ(hodisalar, (std::vector<std::string>{"tugadi", "tayyor"}));
  EXPECT_FALSE(studiya.ishlayapti());
}

TEST_F(TranskripsiyaIshiTest, EndingsOtherThanADocument) {
  const fs::path f = ohang("uch.wav", 3);
  struct Hol {
    std::string nom;
    std::function<Segmentlar(Sorov&)> javob;
    bool yozishBuziq;
    std::string kutilgan;
    IshXatosi tur;
    std::optional<std::string> statistika;
  };
  const std::vector<Hol> hollar = {
      {"no speech", [](Sorov&) -> Segmentlar { return std::vector<Segment>{}; }, false, "Faylda nutq aniqlanmadi.",
       IshXatosi::nutqYoq, "xato:nutq_yoq"},
      {"save fails", nullptr, true, "Diskka saqlab boʻlmadi. Joy yetarli boʻlmasligi mumkin.", IshXatosi::saqlanmadi,
       "ok"},
      {"engine fails",
       [](Sorov&) -> Segmentlar { return Error<TanishXatosi>{TanishXatosi::model, "Model fayli topilmadi"}; },
       false, "Model fayli topilmadi", IshXatosi::tanish, std::nullopt},
      // Thrown on the job's worker thread, it would end the process.
      {"memory runs out", [](Sorov&) -> Segmentlar { throw std::bad_alloc(); }, false,
       mediaXatosi(MediaXato::oqishXatosi).text,
       IshXatosi::media, std::nullopt},
  };
  const auto oddiyJavob = dvigatel.javob;
  for (const Hol& h : hollar) {
    SCOPED_TRACE(h.nom);
    statistika.clear();
    hodisalar.clear();
    dvigatel.javob = h.javob ? [j = h.javob](Sorov& s, int) { return j(s); } : oddiyJavob;
    yozishBuziq = h.yozishBuziq;
    EXPECT_EQ(ishlat(ish(f)), "xato: " + h.kutilgan);
    EXPECT_EQ(xatoTuri, h.tur);
    yozishBuziq = false;
    EXPECT_EQ(hodisalar.front(), "tugadi");
    ASSERT_EQ(statistika.size(), h.statistika ? 1u : 0u);
    if (h.statistika) {
      EXPECT_EQ(statistika[0].natija, *h.statistika);
      EXPECT_EQ(statistika[0].ovoz_s, 3);
    }
    EXPECT_TRUE(ombor.royxat().empty());
    EXPECT_TRUE(!fs::exists(ombor.ildiz()) || fs::is_empty(ombor.ildiz()));
  }

  // A file that is no media at all never reaches the engine.
  test::baytlar(dir.path() / "axlat.xyz", std::string(5000, 'x'));
  statistika.clear();
  dvigatel.bolaklar.clear();
  EXPECT_EQ(ishlat(ish(dir.path() / "axlat.xyz")),
            "xato: «.xyz» fayllari qoʻllab-quvvatlanmaydi. mp4, mov, m4a, mp3, wav yoki flac faylini tanlang.");
  EXPECT_EQ(xatoTuri, IshXatosi::media);
  EXPECT_TRUE(dvigatel.bolaklar.empty());
  EXPECT_TRUE(statistika.empty());
}

// Another program cuts the file short, deletes or replaces it while the job runs (here while the
// engine recognises the first chunk): the job says so and makes no document of what it read.
TEST_F(TranskripsiyaIshiTest, AFileChangedOrDeletedDuringTheJobEndsItWithoutADocument) {
  const fs::path boshqa = ohang("boshqa.wav", 20);
  const std::pair<const char*, std::function<void(const fs::path&)>> hollar[] = {
      {"cut short", [](const fs::path& f) { fs::resize_file(f, 32000); }},
      {"deleted", [](const fs::path& f) { fs::remove(f); }},
      {"replaced",
       [&](const fs::path& f) {
         const fs::path yangi = f.string() + ".yangi";
         fs::copy_file(boshqa, yangi);
         fs::rename(yangi, f);
       }},
  };
  for (const auto& [nom, ozgartir] : hollar) {
    SCOPED_TRACE(nom);
    const fs::path f = ohang("ozgaradi.wav", 20);
    hodisalar.clear();
    dvigatel.bolaklar.clear();
    dvigatel.javob = [&f, &ozgartir = ozgartir](Sorov&, int tartib) -> Segmentlar {
      if (tartib == 1) ozgartir(f);
      return std::vector<Segment>{{0.25, 0.75, "matn"}};
    };
    EXPECT_EQ(ishlat(ish(f, {5, 4, 1})), "xato: Fayl ish davomida oʻzgardi yoki oʻchirildi.");
    EXPECT_EQ(xatoTuri, IshXatosi::media);
    EXPECT_EQ(dvigatel.bolaklar.size(), 1u);
  }
  EXPECT_TRUE(statistika.empty());
  EXPECT_TRUE(ombor.royxat().empty());
}

// Quitting: the engine answers only once asked to cancel (as it does while a dictation holds it);
// stopping the workers ends the job as cancelled, and join returns. A job started afterwards never
// runs.
TEST_F(TranskripsiyaIshiTest, StoppingTheWorkersEndsAJobWaitingForTheEngine) {
  const fs::path f = ohang("toxtat.wav", 3);
  std::atomic<bool> soraldi{false};
  dvigatel.javob = [&](Sorov& s, int) -> Segmentlar {
    soraldi = true;
    while (!s.bekor()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return Error<TanishXatosi>{TanishXatosi::bekorQilindi, "Bekor qilindi."};
  };
  auto i = ish(f);
  i->boshla();
  while (!soraldi) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ishchilar.stop();
  ishchilar.join();
  EXPECT_FALSE(studiya.ishlayapti());

  auto keyin = ish(f);
  keyin->boshla();
  EXPECT_FALSE(studiya.ishlayapti());
  loop.drain();
  EXPECT_EQ(hodisalar, (std::vector<std::string>{"tugadi", "xato: Bekor qilindi.", "tugadi", "xato: Bekor qilindi."}));
  EXPECT_EQ(dvigatel.bolaklar.size(), 1u);
}

TEST(TranskripsiyaIshi, AnEmptySeamStopsTheStartWithItsName) {
  StudiyaBand band;
  TranskripsiyaIshi::Qismlari m;
  m.tani = [](auto, auto, auto) -> Segmentlar { return std::vector<Segment>{}; };
  m.band = &band;
  m.apostrof = [] { return Apostrof::oddiy; };
  m.soat = &Clock::system();
  try {
    TranskripsiyaIshi("/x/a.wav", m);
    FAIL();
  } catch (const std::invalid_argument& x) {
    EXPECT_STREQ(x.what(), "TranskripsiyaIshi::Qismlari: boʻsh joylar: statistika, ishchilar, ombor");
  }
}

// The container says 20 s, the sound stops after 8: the chunks past the sound end the job with what
// was recognised, rather than failing it with "Fayl boʻsh.".
TEST_F(TranskripsiyaIshiTest, AudioEndingBeforeTheContainerEndsTheJobNormally) {
  const fs::path f = ffmpegBilan(dir.path() / "qisqa-ovoz.mp4",
                                 "-f lavfi -i testsrc=d=20:s=64x48:r=5 -f lavfi -i sine=d=8:sample_rate=16000 "
                                 "-c:v libx264 -c:a aac");
  auto i = ish(f, {5, 3, 1});
  ASSERT_EQ(ishlat(i), "tayyor");
  ASSERT_TRUE(hujjat);
  EXPECT_NEAR(hujjat->davomiylik, 20, 0.1);
  std::size_t jami = 0;
  for (std::size_t n : dvigatel.bolaklar) jami += n;
  EXPECT_NEAR(jami / 16000.0, 8, 0.1);
  EXPECT_EQ(saqlanganSegmentlar(ombor, *hujjat).size(), dvigatel.bolaklar.size());
}

}  // namespace
}  // namespace zarvo
