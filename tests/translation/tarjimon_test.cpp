#include "translation/tarjimon.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>

#include "core/atomic_file.h"
#include "core/main_queue.h"
#include "core/yollar.h"
#include "support/log_oku.h"
#include "support/sahta_rejalar.h"
#include "support/temp_home.h"
#include "support/test_main_loop.h"
#include "translation/tarjima_model.h"

namespace zarvo {
namespace {

using test::SahtaRejalar;
using test::TempDir;
using test::TestMainLoop;

// A model that upper-cases sentences, fails on those listed in `yiqiladi`, and can hold its load
// or a translation until the test lets it go or `stop` answers true.
class SahtaKoprik final : public TarjimaKoprigi {
 public:
  Result<void, seq2seq::LoadError> yukla(const std::string& papka, const std::function<bool()>& stop) override {
    std::unique_lock l(mu);
    ++yuklashlar;
    yuklashPapkasi = papka;
    yuklashIchida = true;
    cv.notify_all();
    // A held load asks `stop` the way the engine does between its pieces.
    while (yuklashniUshla && !stop()) cv.wait_for(l, std::chrono::milliseconds(5));
    yuklashIchida = false;
    yuklangan = yuklashOk && !yuklashniUshla;
    if (yuklashniUshla) return Error<seq2seq::LoadError>{seq2seq::LoadError::stopped, "stopped"};
    if (!yuklashOk) return Error<seq2seq::LoadError>{yuklashTuri, "yiqildi"};
    return {};
  }
  void bosat() override {
    std::lock_guard l(mu);
    yuklangan = false;
    ++bosatishlar;
  }
  void ishXotirasiniBoshat() override {
    std::lock_guard l(mu);
    qoldiqlarBerildi.push_back(tarjimalar.size());
    cv.notify_all();
  }
  bool yuklanganmi() override {
    std::lock_guard l(mu);
    return yuklangan;
  }
  Result<std::string, SentenceError> tarjima(const std::string& jumla, const std::string& manba,
                                             const std::string& maqsad, const std::function<bool()>& stop) override {
    std::unique_lock l(mu);
    tarjimalar.push_back(jumla + " " + manba + ">" + maqsad);
    tarjimaIchida = true;
    cv.notify_all();
    // A held translation asks `stop` the way the engine does between its steps.
    while (tarjimaniUshla && !stop()) cv.wait_for(l, std::chrono::milliseconds(5));
    tarjimaIchida = false;
    if (tarjimaniUshla) return Error<SentenceError>{SentenceError::stopped, "stopped"};
    if (yiqiladi.count(jumla)) return Error<SentenceError>{SentenceError::failed, "out of memory for the decoder"};
    std::string t;
    for (char c : jumla) t += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return t;
  }
  void qoyibYubor() {
    std::lock_guard l(mu);
    yuklashniUshla = tarjimaniUshla = false;
    cv.notify_all();
  }
  bool tarjimaBoshlandimi() {
    std::unique_lock l(mu);
    return cv.wait_for(l, std::chrono::seconds(10), [&] { return tarjimaIchida; });
  }
  bool yuklashBoshlandimi() {
    std::unique_lock l(mu);
    return cv.wait_for(l, std::chrono::seconds(10), [&] { return yuklashIchida; });
  }

  std::mutex mu;
  std::condition_variable cv;
  bool yuklangan = false;
  bool yuklashOk = true;
  seq2seq::LoadError yuklashTuri = seq2seq::LoadError::format;  // why a load fails while !yuklashOk
  bool yuklashniUshla = false;
  bool tarjimaniUshla = false;
  bool tarjimaIchida = false;
  bool yuklashIchida = false;
  int yuklashlar = 0;
  int bosatishlar = 0;
  std::string yuklashPapkasi;
  std::set<std::string> yiqiladi;
  std::vector<std::string> tarjimalar;
  // At each release of the kept buffers: how many sentences had been asked for by then.
  std::vector<std::size_t> qoldiqlarBerildi;
};

void fayl(const std::filesystem::path& p, const std::string& matn) { std::ofstream(p) << matn; }

struct StatYozuv {
  std::int64_t belgi;
  double ishlov_s;
  std::string natija;
};

class TarjimonTest : public ::testing::Test {
 protected:
  TarjimonTest() {
    for (const char* nom : TarjimaModel::kerakliFayllar) fayl(model.path() / nom, "x");
    yarat();
  }
  ~TarjimonTest() override {
    koprik->qoyibYubor();
    tarjimon.reset();
  }

  Tarjimon::Qismlari qismlar() {
    Tarjimon::Qismlari q;
    q.koprik = koprik;
    q.band = &band;
    q.papka = [this] { return model.path(); };
    q.rejalashtir = rejalar.rejalashtiruvchi();
    q.soat = &soat;
    return q;
  }

  void yarat() {
    tarjimon = std::make_unique<Tarjimon>(qismlar());
    tarjimon->ulanish.statistika = [this](std::int64_t belgi, double ishlov_s, const std::string& natija) {
      std::lock_guard l(statMu);
      statistikalar.push_back({belgi, ishlov_s, natija});
    };
  }

  // Runs one translation until its result arrives; the callbacks' calls are kept.
  void tarjima(const std::string& matn, const Til& manba = Til::uz, const Til& maqsad = Til::en) {
    boshla(matn, manba, maqsad);
    ASSERT_TRUE(loop.runUntil([&] { return !natijalar.empty(); }));
  }

  // Waits until a late or second callback would have arrived: the translator's destructor runs
  // its queued jobs to their end, and a marker posted after them runs after everything they posted.
  // A fresh translator takes the old one's place.
  void tugat() {
    tarjimon.reset();
    bool yetdi = false;
    postToMain([&] { yetdi = true; });
    ASSERT_TRUE(loop.runUntil([&] { return yetdi; }));
    yarat();
  }
  void boshla(const std::string& matn, const Til& manba = Til::uz, const Til& maqsad = Til::en) {
    tarjimon->tarjimaQil(
        matn, manba, maqsad, [this](std::size_t k, std::size_t n) { jarayonlar.emplace_back(k, n); },
        [this](TarjimaNatija n) { natijalar.push_back(std::move(n)); });
  }
  std::vector<StatYozuv> stat() {
    std::lock_guard l(statMu);
    return statistikalar;
  }

  TestMainLoop loop;
  ManualClock soat;
  SahtaRejalar rejalar{soat};
  TempDir model;
  TarjimaBand band;
  std::shared_ptr<SahtaKoprik> koprik = std::make_shared<SahtaKoprik>();
  std::unique_ptr<Tarjimon> tarjimon;
  std::vector<std::pair<std::size_t, std::size_t>> jarayonlar;
  std::vector<TarjimaNatija> natijalar;
  std::mutex statMu;
  std::vector<StatYozuv> statistikalar;
};

TEST_F(TarjimonTest, EmptySeamsAreRefused) {
  const std::vector<std::pair<const char*, std::function<void(Tarjimon::Qismlari&)>>> hollar = {
      {"band", [](Tarjimon::Qismlari& q) { q.band = nullptr; }},
      {"papka", [](Tarjimon::Qismlari& q) { q.papka = nullptr; }},
      {"rejalashtir", [](Tarjimon::Qismlari& q) { q.rejalashtir = nullptr; }},
      {"soat", [](Tarjimon::Qismlari& q) { q.soat = nullptr; }},
  };
  for (const auto& [nom, bosat] : hollar) {
    Tarjimon::Qismlari q = qismlar();
    bosat(q);
    try {
      Tarjimon t(std::move(q));
      ADD_FAILURE() << nom << " left empty was accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(nom), std::string::npos) << e.what();
    }
  }
}

TEST_F(TarjimonTest, NothingToTranslateComesBackUnchangedWithoutWork) {
  for (const std::string& matn : {std::string(""), std::string(" \n\t "), std::string("https://x.uz 😀 #teg"),
                                  std::string("Salom dunyo.")}) {
    natijalar.clear();
    const Til maqsad = matn == "Salom dunyo." ? Til::uz : Til::en;
    tarjima(matn, Til::uz, maqsad);
    EXPECT_FALSE(tarjimon->band());
    tugat();
    EXPECT_TRUE(rejalar.faolOraliqlar().empty());
    ASSERT_EQ(natijalar.size(), 1u);
    EXPECT_EQ(natijalar[0], TarjimaNatija(TarjimaNatijasi{matn, 0}));
  }
  EXPECT_EQ(koprik->yuklashlar, 0);
  EXPECT_TRUE(stat().empty());
}

TEST_F(TarjimonTest, TranslatesSentenceBySentenceAndKeepsAFailedOneAsWritten) {
  koprik->yiqiladi = {"Ikki."};
  tarjima("Bir. Ikki. Uch 😀\nhttps://x.uz");
  ASSERT_TRUE(loop.runUntil([&] { return !tarjimon->band(); }));
  tugat();
  ASSERT_EQ(natijalar.size(), 1u);
  const TarjimaNatija& n = natijalar[0];
  ASSERT_TRUE(n);
  EXPECT_EQ(n->matn, "BIR. Ikki. UCH 😀\nhttps://x.uz");
  EXPECT_EQ(n->tarjimaQilinmagan, 1u);
  EXPECT_EQ(n->ogohlantirish(), "1 ta jumla tarjima qilinmadi va asl holicha qoldi.");
  EXPECT_EQ(jarayonlar, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 3}, {3, 3}}));
  EXPECT_EQ(koprik->tarjimalar,
            (std::vector<std::string>{"Bir. uzn_Latn>eng_Latn", "Ikki. uzn_Latn>eng_Latn", "Uch uzn_Latn>eng_Latn"}));
  EXPECT_EQ(koprik->yuklashPapkasi, model.path().string());
  EXPECT_NE(test::logMatni().find("tarjima: 2-jumla tarjima qilinmadi (out of memory for the decoder)"),
            std::string::npos);
  ASSERT_EQ(stat().size(), 1u);
  EXPECT_EQ(stat()[0].natija, "ok");
  EXPECT_EQ(stat()[0].belgi, 29);
}

TEST_F(TarjimonTest, NoSentenceTranslatedIsAnErrorNotTheSourceText) {
  koprik->yiqiladi = {"Bir.", "Ikki."};
  tarjima("Bir. Ikki.");
  tugat();
  ASSERT_EQ(natijalar.size(), 1u);
  EXPECT_EQ(natijalar[0], TarjimaNatija(tarjimaXatosi(TarjimaXatosi::tarjimaQilinmadi)));
  EXPECT_TRUE(jarayonlar.empty());
  ASSERT_EQ(stat().size(), 1u);
  EXPECT_EQ(stat()[0].natija, "xato:tarjima");
}

TEST_F(TarjimonTest, ModelThatDoesNotLoad) {
  // An incomplete folder is not handed to the bridge; a complete one the bridge refuses.
  std::filesystem::remove(model.path() / "config.json");
  tarjima("Bir.");
  tugat();
  EXPECT_EQ(koprik->yuklashlar, 0);
  EXPECT_NE(test::logMatni().find("tarjima: model papkasi toʻliq emas"), std::string::npos);
  fayl(model.path() / "config.json", "{}");
  // The log tells a damaged model from too little memory and from an exception nothing expected,
  // with the engine's reason; the user is told the same either way.
  for (const auto& [tur, yozuv] : {std::pair{seq2seq::LoadError::format, "buzuq model"},
                                   std::pair{seq2seq::LoadError::memory, "xotira yetmadi"},
                                   std::pair{seq2seq::LoadError::unexpected, "kutilmagan xato"}}) {
    SCOPED_TRACE(yozuv);
    const test::LogKuzatuvchi log;
    koprik->yuklashOk = false;
    koprik->yuklashTuri = tur;
    tarjima("Bir.");
    tugat();
    EXPECT_NE(log.yangi().find(std::string("tarjima: model yuklanmadi (") + yozuv + ": yiqildi)"), std::string::npos)
        << log.yangi();
  }
  EXPECT_EQ(koprik->yuklashlar, 3);
  ASSERT_EQ(natijalar.size(), 4u);
  for (const auto& n : natijalar) EXPECT_EQ(n, TarjimaNatija(tarjimaXatosi(TarjimaXatosi::modelYuklanmadi)));
  ASSERT_EQ(stat().size(), 4u);
  EXPECT_EQ(stat()[3].natija, "xato:model");
  EXPECT_TRUE(koprik->tarjimalar.empty());
  EXPECT_EQ(tarjimaXatosi(TarjimaXatosi::modelYuklanmadi).text,
            "Tarjima modeli yuklanmadi. Xotira yetarli boʻlmasa, boshqa ilovalarni yopib koʻring.");
}

TEST_F(TarjimonTest, CancelStopsTheModelLoad) {
  const test::LogKuzatuvchi log;
  koprik->yuklashniUshla = true;
  boshla("Bir. Ikki.");
  EXPECT_TRUE(tarjimon->band());
  ASSERT_TRUE(koprik->yuklashBoshlandimi());
  tarjimon->bekorQil();
  ASSERT_TRUE(loop.runUntil([&] { return !natijalar.empty(); }));
  ASSERT_TRUE(loop.runUntil([&] { return !tarjimon->band(); }));
  tugat();
  ASSERT_EQ(natijalar.size(), 1u);
  EXPECT_EQ(natijalar[0], TarjimaNatija(tarjimaXatosi(TarjimaXatosi::bekorQilindi)));
  EXPECT_EQ(tarjimaXatosi(TarjimaXatosi::bekorQilindi).text, "Tarjima bekor qilindi.");
  EXPECT_EQ(koprik->yuklashlar, 1);
  EXPECT_FALSE(tarjimon->yuklanganmi());
  EXPECT_TRUE(koprik->tarjimalar.empty());
  EXPECT_EQ(log.yangi().find("model yuklanmadi"), std::string::npos) << "a stopped load is no failed one";
  EXPECT_TRUE(stat().empty());
}

TEST_F(TarjimonTest, CancelStopsTheSentenceBeingTranslated) {
  const test::LogKuzatuvchi log;
  koprik->tarjimaniUshla = true;
  boshla("Bir. Ikki.");
  ASSERT_TRUE(koprik->tarjimaBoshlandimi());
  tarjimon->bekorQil();
  ASSERT_TRUE(loop.runUntil([&] { return !natijalar.empty(); }));
  loop.runFor(0.05);
  ASSERT_EQ(natijalar.size(), 1u);
  EXPECT_EQ(natijalar[0], TarjimaNatija(tarjimaXatosi(TarjimaXatosi::bekorQilindi)));
  EXPECT_EQ(koprik->tarjimalar, std::vector<std::string>{"Bir. uzn_Latn>eng_Latn"});
  EXPECT_TRUE(jarayonlar.empty());
  EXPECT_EQ(log.yangi().find("jumla tarjima qilinmadi"), std::string::npos)
      << "a stopped sentence is no failed one";
  EXPECT_TRUE(stat().empty());
  EXPECT_FALSE(tarjimon->band());
}

// A second caller: a cancel asked before its call does not reach it, and the busy state covers
// both jobs and is given back before the last answer, which may start the next translation.
TEST_F(TarjimonTest, ASecondCallerIsNotCancelledAndTheBusyStateCoversBothJobs) {
  koprik->yuklashniUshla = true;
  boshla("Bir.");
  tarjimon->bekorQil();
  std::vector<bool> bandJavobda;
  tarjimon->tarjimaQil("Ikki.", Til::uz, Til::en, {}, [&](TarjimaNatija n) {
    bandJavobda.push_back(tarjimon->band());
    natijalar.push_back(std::move(n));
  });
  koprik->qoyibYubor();
  ASSERT_TRUE(loop.runUntil([&] { return natijalar.size() == 2; }));
  EXPECT_EQ(natijalar[0], TarjimaNatija(tarjimaXatosi(TarjimaXatosi::bekorQilindi)));
  EXPECT_EQ(natijalar[1], TarjimaNatija(TarjimaNatijasi{"IKKI.", 0}));
  EXPECT_EQ(bandJavobda, std::vector<bool>{false});
  EXPECT_FALSE(tarjimon->band());
}

TEST_F(TarjimonTest, UnloadsAfterTheIdleIntervalAndWaitsWhileBusy) {
  // Each finished job arms the idle timer anew through the main queue.
  int qurilgan = 0;
  rejalar.rejalashtirildi = [&](double soniya) { qurilgan += soniya == 180; };
  tarjima("Bir.");
  ASSERT_TRUE(loop.runUntil([&] { return qurilgan == 1; }));
  EXPECT_TRUE(koprik->yuklanganmi());
  rejalar.otkaz(100);
  natijalar.clear();
  tarjima("Ikki.");
  ASSERT_TRUE(loop.runUntil([&] { return qurilgan == 2; }));
  EXPECT_EQ(koprik->yuklashlar, 1) << "the model stays loaded between translations";
  rejalar.otkaz(179);
  loop.runFor(0.05);
  EXPECT_TRUE(koprik->yuklanganmi());
  EXPECT_EQ(rejalar.tirik(180), 1);

  // A translation running when the timer fires postpones the unload.
  koprik->tarjimaniUshla = true;
  natijalar.clear();
  boshla("Uch.");
  ASSERT_TRUE(koprik->tarjimaBoshlandimi());
  rejalar.otkaz(1);
  ASSERT_TRUE(loop.runUntil([&] { return rejalar.tirik(180) == 1; }));
  EXPECT_TRUE(koprik->yuklanganmi());
  koprik->qoyibYubor();
  ASSERT_TRUE(loop.runUntil([&] { return !natijalar.empty() && qurilgan == 4; }));
  EXPECT_EQ(rejalar.tirik(180), 1);

  rejalar.otkaz(180);
  // The log line is written just after the model is let go: wait for both.
  ASSERT_TRUE(loop.runUntil([&] {
    return !koprik->yuklanganmi() && test::logMatni().find("tarjima: model RAM'dan boʻshatildi") != std::string::npos;
  }));
  EXPECT_EQ(koprik->bosatishlar, 1);
}

// The model's kept buffers go back a short idle after a job, not while another runs; when asked,
// after the job under way; the model itself stays loaded.
TEST_F(TarjimonTest, GivesTheModelsKeptBuffersBackAfterAShortIdleOrWhenAsked) {
  auto berilgan = [&] {
    std::lock_guard l(koprik->mu);
    return koprik->qoldiqlarBerildi;
  };
  const double idle = Tarjimon::kIshXotirasiKutishi;
  EXPECT_LE(idle, 5);
  tarjima("Bir.");
  ASSERT_TRUE(loop.runUntil([&] { return rejalar.tirik(idle) == 1; }));

  // The timer fires during the next job: nothing goes; that job's end arms it again.
  koprik->tarjimaniUshla = true;
  natijalar.clear();
  boshla("Ikki.");
  ASSERT_TRUE(koprik->tarjimaBoshlandimi());
  rejalar.otkaz(idle);
  koprik->qoyibYubor();
  ASSERT_TRUE(loop.runUntil([&] { return !natijalar.empty() && rejalar.tirik(idle) == 1; }));
  rejalar.otkaz(idle);
  ASSERT_TRUE(loop.runUntil([&] { return !berilgan().empty(); }));
  EXPECT_EQ(berilgan(), (std::vector<std::size_t>{2}));
  EXPECT_TRUE(koprik->yuklanganmi());

  // Asked while a job runs (the section hides): after that job.
  koprik->tarjimaniUshla = true;
  natijalar.clear();
  boshla("Uch.");
  ASSERT_TRUE(koprik->tarjimaBoshlandimi());
  tarjimon->ishXotirasiniBoshat();
  koprik->qoyibYubor();
  ASSERT_TRUE(loop.runUntil([&] { return berilgan().size() == 2; }));
  tugat();
  EXPECT_EQ(berilgan(), (std::vector<std::size_t>{2, 3}));
  EXPECT_EQ(koprik->bosatishlar, 0);
}

}  // namespace
}  // namespace zarvo
