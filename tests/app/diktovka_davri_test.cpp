// The dictation cycle driven alone, without the delegate: the hot key's toggle, recording,
// recognition, the finish, the history, kept audio and its retry.
#include "app/diktovka_davri.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <limits>
#include <map>

#include "app/diktovka_tarixi.h"
#include "app/hot_key_config.h"
#include "app/saqlanmagan_ovoz.h"
#include "core/atomic_file.h"
#include "diktovka_sinovi.h"

namespace zarvo {
namespace {

using test::matnKengligi;
using test::ovoz;
using Tur = Recorder::Natija::Tur;

class DiktovkaDavriTest : public test::DiktovkaSinovi {};

TEST_F(DiktovkaDavriTest, AnEmptySeamIsAWiringFaultAtStart) {
  DiktovkaQismlari k = qismlar(tarix);
  k.band = nullptr;
  k.insert = nullptr;
  EXPECT_EQ(k.bosJoylar(), (std::vector<std::string>{"band", "insert"}));
  EXPECT_THROW(DiktovkaDavri(std::move(k)), std::invalid_argument);
}

TEST_F(DiktovkaDavriTest, RepeatFilterCountsFromTheLastAcceptedToggleOnTheMonotonicClock) {
  d->toggle();
  EXPECT_EQ(mik->javoblar.size(), 1u);
  mik->javob(Tur::ok);
  // The wall clock going back an hour changes nothing: intervals are monotonic.
  soat.setWall(soat.wall() - 3600);
  taymerlar.otkaz(0.3);
  mik->yozuv = ovoz(1);
  d->toggle();
  EXPECT_TRUE(mik->yozyapti);
  EXPECT_NE(log().find("toggle oʻtkazib yuborildi (takroriy, 0.300s)"), std::string::npos);
  taymerlar.otkaz(0.2);
  d->toggle();
  EXPECT_FALSE(mik->yozyapti);
  EXPECT_EQ(dv->sorovlar.size(), 1u);
}

TEST_F(DiktovkaDavriTest, OpeningGuardIgnoresTogglesForTenSecondsThenDropsTheFlag) {
  d->toggle();
  EXPECT_TRUE(d->boshlanyapti());
  EXPECT_TRUE(band.mikrofon());
  taymerlar.otkaz(2);
  d->toggle();
  EXPECT_EQ(mik->javoblar.size(), 1u);
  EXPECT_NE(log().find("toggle oʻtkazib yuborildi (mikrofon hali ochilyapti)"), std::string::npos);
  taymerlar.otkaz(10);
  d->toggle();
  EXPECT_NE(log().find("mikrofon ochish javobi kelmadi — bayroq ochildi, qayta urinilyapti"), std::string::npos);
  EXPECT_EQ(mik->javoblar.size(), 2u);
  // The late answer of the first opening is handled like any other.
  mik->javob(Tur::ok);
  EXPECT_FALSE(d->boshlanyapti());
}

TEST_F(DiktovkaDavriTest, RefusalsLeaveTheBusyStateUntouched) {
  bandlik.studiya.egalla();
  d->toggle();
  EXPECT_EQ(oxirgiXabar(), std::make_pair(std::string("Fayl ustida ish ketmoqda — kuting"), 2.0));
  bandlik.studiya.bosat();

  bloklangan = true;
  taymerlar.otkaz(1);
  d->toggle();
  EXPECT_EQ(oxirgiXabar(), std::make_pair(std::string("Yangilanish majburiy — oynada batafsil"), 4.0));
  EXPECT_EQ(oynaKorsatildi, 1);
  bloklangan = false;

  modelBor = false;
  taymerlar.otkaz(1);
  d->toggle();
  EXPECT_EQ(modelOynasi, 1);

  EXPECT_TRUE(mik->javoblar.empty());
  EXPECT_FALSE(band.oxirgiFaollik().has_value());
  EXPECT_FALSE(band.faol());
}

TEST_F(DiktovkaDavriTest, MicrophoneAnswers) {
  struct Holat {
    Tur tur;
    std::string xabar;
    double soniya;
  };
  const std::vector<Holat> holatlar{
      {Tur::ruxsatYoq, "Mikrofonga ruxsat yoʻq", 1.5},
      {Tur::javobYoq, "⚠️ Mikrofon javob bermayapti — qayta urining", 4},
      {Tur::xato, "⚠️ " + Recorder::OchishXatosi::formatYoq().xabar(), 3},
  };
  for (const auto& h : holatlar) {
    taymerlar.otkaz(1);
    d->toggle();
    mik->javob(h.tur);
    EXPECT_EQ(oxirgiXabar(), std::make_pair(h.xabar, h.soniya));
    EXPECT_FALSE(band.mikrofon());
    EXPECT_EQ(taymerlar.tirik(600), 0);
  }
  EXPECT_TRUE(stat.empty());

  // Recording while the main window is in front: no overlay, but the limit is armed.
  oynaFaol = true;
  taymerlar.otkaz(1);
  const std::size_t oldin = xabarlar.size();
  const int avlod = overlay.avlod();
  yozishBoshla();
  EXPECT_EQ(overlay.avlod(), avlod);
  EXPECT_EQ(xabarlar.size(), oldin);
  EXPECT_EQ(taymerlar.tirik(600), 1);
  EXPECT_EQ(holat.back(), true);
}

TEST_F(DiktovkaDavriTest, RecordingShowsItsTextAndStopsByItselfAfterTheLimit) {
  yozishBoshla();
  const std::string matn = "Yozilmoqda… (yana Ctrl+Alt+D)";
  EXPECT_EQ(overlay.asosiy, matn);
  EXPECT_EQ(overlay.matn(), matn);
  EXPECT_TRUE(overlay.yozishBelgisi());
  mik->yozuv = ovoz(2);
  taymerlar.otkaz(600);
  EXPECT_NE(log().find("yozish chegarasi (600s) — oʻzi toʻxtatildi"), std::string::npos);
  ASSERT_EQ(dv->sorovlar.size(), 1u);
  EXPECT_FALSE(overlay.asosiy.has_value());
  EXPECT_EQ(overlay.matn(), "Matnga oʻgirilmoqda…");
  // The engine gets the normalised samples.
  EXPECT_FLOAT_EQ(*std::max_element(dv->sorovlar[0].samples.begin(), dv->sorovlar[0].samples.end()), 0.95f);
}

TEST_F(DiktovkaDavriTest, SilenceThresholds) {
  struct Holat {
    double soniya;
    float peak;
    std::string xabar;
    double korsatish;
  };
  const std::vector<Holat> holatlar{
      {0.6, 0.0004999f, "Juda qisqa — kamida 1 soniya gapiring", 2.5},
      {3, 0.0f, "⚠️ Mikrofondan ovoz kelmadi", 5},
      {3, 0.0004999f, "⚠️ Mikrofondan ovoz kelmadi", 5},
      {3, std::numeric_limits<float>::quiet_NaN(), "⚠️ Mikrofondan ovoz kelmadi", 5},  // NaN is no sound
  };
  for (const auto& h : holatlar) {
    taymerlar.otkaz(1);
    yozishBoshla();
    toxtat(h.soniya, ovoz(h.soniya, h.peak));
    EXPECT_EQ(oxirgiXabar(), std::make_pair(h.xabar, h.korsatish)) << h.soniya << " " << h.peak;
    EXPECT_FALSE(band.faol());
  }
  EXPECT_NE(log().find("XATO: mikrofondan ovoz kelmadi (peak=0.0) — transkripsiya oʻtkazib yuborildi"),
            std::string::npos);
  EXPECT_TRUE(dv->sorovlar.empty());
  EXPECT_TRUE(stat.empty());
  EXPECT_EQ(taymerlar.tirik(180), 1);

  // Exactly the threshold is speech.
  taymerlar.otkaz(1);
  yozishBoshla();
  toxtat(2, ovoz(2, 0.0005f));
  EXPECT_EQ(dv->sorovlar.size(), 1u);
  EXPECT_EQ(band.transkripsiya(), 1);
}

TEST_F(DiktovkaDavriTest, OverlappingRecognitionsFinishInOrder) {
  yozishBoshla();
  toxtat(2, ovoz(2));
  taymerlar.otkaz(1);
  yozishBoshla();
  toxtat(3, ovoz(3));
  EXPECT_EQ(band.transkripsiya(), 2);
  dv->javob("birinchi");
  EXPECT_TRUE(band.faol());
  dv->javob("ikkinchi");
  EXPECT_FALSE(band.faol());
  EXPECT_EQ(kiritilgan, (std::vector<std::string>{"birinchi", "ikkinchi"}));
  tarixniKut();
  auto yozuvlar = tarix.oqi();
  ASSERT_EQ(yozuvlar.size(), 2u);
  EXPECT_EQ(yozuvlar[0].matn, "ikkinchi");
  EXPECT_DOUBLE_EQ(yozuvlar[0].davomiylik, 3.0);
  EXPECT_EQ(royxatga, (std::vector<std::string>{"birinchi", "ikkinchi"}));
  EXPECT_EQ(stat, (std::vector<std::pair<double, std::string>>{{2.0, "ok"}, {3.0, "ok"}}));
}

TEST_F(DiktovkaDavriTest, EmptyResultsAreReportedByLength) {
  for (std::size_t n : {7999u, 8000u}) {
    taymerlar.otkaz(1);
    yozishBoshla();
    mik->yozuv = std::vector<float>(n, 0.1f);
    taymerlar.otkaz(1);
    d->toggle();
    dv->javob("");
    EXPECT_EQ(oxirgiXabar().second, 3.5);
    EXPECT_EQ(oxirgiXabar().first, n < 8000 ? "⚠️ Juda qisqa — kamida 1 soniya gapiring"
                                            : "⚠️ Ovoz aniqlanmadi — balandroq gapiring");
  }
  EXPECT_TRUE(kiritilgan.empty());
  EXPECT_TRUE(tarix.oqi().empty());
  EXPECT_TRUE(royxatga.empty());
  EXPECT_EQ(taymerlar.tirik(3.0), 0);
}

TEST_F(DiktovkaDavriTest, TextIsCleanedInsertedRememberedAndKeptAudioRetriedThreeSecondsLater) {
  SaqlanmaganOvoz::saqla(ovoz(1), papka.path() / "saqlanmagan", 1'700'000'000.0);
  yozishBoshla();
  toxtat(2, ovoz(2));
  dv->javob("bu bu bu bu gap o'zbek");
  ASSERT_EQ(kiritilgan.size(), 1u);
  EXPECT_EQ(kiritilgan[0], "bu gap oʻzbek");
  EXPECT_EQ(overlay.panel()->isVisible(), false);
  tarixniKut();
  EXPECT_EQ(tarix.oqi().at(0).matn, "bu gap oʻzbek");

  taymerlar.otkaz(2.9);
  EXPECT_TRUE(dv->sorovlar.empty());
  taymerlar.otkaz(0.1);
  // The automatic retry takes the kept recording.
  ASSERT_TRUE(loop.runUntil([&] { return !dv->sorovlar.empty(); }, 5));
  dv->javob("eski gap");
  loop.runFor(0.05);
  EXPECT_TRUE(SaqlanmaganOvoz::royxat(papka.path() / "saqlanmagan").empty());
  EXPECT_EQ(oxirgiXabar(), std::make_pair(std::string("✓ Saqlangan 1 ta ovoz matnga oʻgirildi — Zarvo oynasida"), 4.0));
}

TEST_F(DiktovkaDavriTest, NotInsertedTextStaysOnTheClipboardAndInTheHistory) {
  insertOk = false;
  yozishBoshla();
  toxtat(2, ovoz(2));
  dv->javob("salom");
  EXPECT_EQ(clipboard, "salom");
  tarixniKut();
  EXPECT_EQ(oxirgiXabar(), std::make_pair(std::string("Matn clipboard'da — Ctrl+V bosing"), 4.0));
  EXPECT_EQ(tarix.oqi().size(), 1u);
  EXPECT_FALSE(band.faol());
}

// A started insertion keeps the dictation busy until it has ended (a paste until the user's
// clipboard is back), so the kept-audio retry and an update install wait for it.
TEST_F(DiktovkaDavriTest, AnInsertionHoldsTheDictationUntilItEnds) {
  SaqlanmaganOvoz::saqla(ovoz(1), papka.path() / "saqlanmagan", 1'700'000'000.0);
  insertKutsin = true;
  yozishBoshla();
  toxtat(2, ovoz(2));
  dv->javob("salom");
  EXPECT_EQ(band.transkripsiya(), 0);
  EXPECT_EQ(band.kiritish(), 1);
  EXPECT_TRUE(band.faol());
  taymerlar.otkaz(3);
  EXPECT_FALSE(d->qaytaIshlanyapti());
  insertTugadi(Inserter::Oqibat::kiritildi);
  EXPECT_FALSE(band.faol());
  d->avtoQaytaUrin();
  EXPECT_TRUE(d->qaytaIshlanyapti());
}

// How a started insertion ends arrives later: a paste no window took is said, not passed for a
// success; keys that could not be sent leave the text on the clipboard.
TEST_F(DiktovkaDavriTest, AnInsertionThatWentNowhereIsSaid) {
  insertKutsin = true;
  yozishBoshla();
  toxtat(2, ovoz(2));
  dv->javob("salom");
  ASSERT_TRUE(insertTugadi);
  tarixniKut();
  for (auto oqibat : {Inserter::Oqibat::olinmadi, Inserter::Oqibat::yetmadi}) {
    insertTugadi(oqibat);
    EXPECT_EQ(oxirgiXabar(), std::make_pair(std::string("⚠️ Matn hech qayerga kirmadi — tarixda bor"), 4.0));
    EXPECT_TRUE(clipboard.empty());
  }
  insertTugadi(Inserter::Oqibat::yuborilmadi);
  EXPECT_EQ(clipboard, "salom");
  EXPECT_EQ(oxirgiXabar(), std::make_pair(std::string("Matn clipboard'da — Ctrl+V bosing"), 4.0));
  EXPECT_EQ(tarix.oqi().size(), 1u);
}

// A text the history could not take and no window took ends on the clipboard, and the overlay
// says the clipboard, not the history; the same when the outcome arrives before the history's
// answer is known.
TEST_F(DiktovkaDavriTest, ATextNeitherStoredNorTakenGoesToTheClipboard) {
  tarixYozilmasin();
  insertKutsin = true;
  yozishBoshla();
  toxtat(2, ovoz(2));
  dv->javob("salom");
  tarixniKut();
  EXPECT_NE(log().find("tarixga yozib boʻlmadi: "), std::string::npos);
  EXPECT_EQ(tarixYozilmadi, 1);
  EXPECT_EQ(oxirgiXabar(), std::make_pair(std::string("⚠️ Matn tarixga yozilmadi — sababi Zarvo oynasida"), 4.0));
  EXPECT_TRUE(clipboard.empty());
  insertTugadi(Inserter::Oqibat::olinmadi);
  EXPECT_EQ(clipboard, "salom");
  EXPECT_EQ(oxirgiXabar(), std::make_pair(std::string("Matn clipboard'da — Ctrl+V bosing"), 4.0));
  for (const auto& [matn, soniya] : xabarlar) EXPECT_EQ(matn.find("tarixda"), std::string::npos) << matn;
  EXPECT_FALSE(band.faol());
}

// A window the keys cannot reach (a native one in a Wayland session) may not paste from the X
// clipboard either: the text stays there, but nothing tells the person to press Ctrl+V.
TEST_F(DiktovkaDavriTest, ATextNoWayReachedIsNotPromisedToAPaste) {
  tarixYozilmasin();
  insertKutsin = true;
  yozishBoshla();
  toxtat(2, ovoz(2));
  dv->javob("salom");
  insertTugadi(Inserter::Oqibat::yetmadi);
  EXPECT_EQ(clipboard, "salom");
  EXPECT_EQ(oxirgiXabar(), std::make_pair(std::string("⚠️ Matn hech qayerga kirmadi — clipboard'da"), 4.0));
  EXPECT_FALSE(band.faol());
}

TEST_F(DiktovkaDavriTest, TextResultHidesOnlyItsOwnRecognitionText) {
  yozishBoshla();
  toxtat(2, ovoz(2));
  overlay.vaqtincha("yangi xabar", 3);
  dv->javob("salom");
  EXPECT_EQ(overlay.matn(), "yangi xabar");
  EXPECT_TRUE(overlay.panel()->isVisible());
}

TEST_F(DiktovkaDavriTest, FailedRecognitionKeepsTheAudio) {
  int ozgardi = 0;
  d->onSaqlanganOzgardi = [&] { ++ozgardi; };
  yozishBoshla();
  toxtat(2, ovoz(2));
  dv->xato("Model yuklanmadi");
  ASSERT_TRUE(loop.runUntil([&] { return !xabarlar.empty() && oxirgiXabar().first.find("saqlandi") != std::string::npos; }));
  EXPECT_EQ(oxirgiXabar(), std::make_pair(std::string("⚠️ Model yuklanmadi — ovoz saqlandi"), 3.5));
  // Then, unless a newer message took the panel, where to retry; each line fits the widest panel.
  taymerlar.otkaz(3.5);
  EXPECT_EQ(oxirgiXabar(), std::make_pair(std::string("Menyuda: «Saqlangan ovozni matnga oʻgirish»"), 4.0));
  for (const auto& [matn, soniya] : xabarlar) EXPECT_LE(matnKengligi(matn) + 70, Overlay::kEngKeng) << matn;
  auto fayllar = SaqlanmaganOvoz::royxat(papka.path() / "saqlanmagan");
  ASSERT_EQ(fayllar.size(), 1u);
  EXPECT_EQ(SaqlanmaganOvoz::namunalar(*readWholeFile(fayllar[0]))->size(), 32000u);
  EXPECT_EQ(stat.back(), std::make_pair(2.0, std::string("xato:transkripsiya")));
  EXPECT_FALSE(band.faol());
  EXPECT_EQ(d->saqlanganSoni(), 1u);
  EXPECT_EQ(ozgardi, 1);

  // Without a tray the retry is in the main window's "Fayl" menu, and the hint says so.
  d->trayBor = false;
  yozishBoshla();
  toxtat(2, ovoz(2));
  dv->xato("Model yuklanmadi");
  ASSERT_TRUE(loop.runUntil([&] { return ozgardi == 2; }));
  taymerlar.otkaz(3.5);
  EXPECT_EQ(oxirgiXabar(), std::make_pair(std::string("Fayl menyusida: «Saqlangan ovozni matnga oʻgirish»"), 4.0));
  EXPECT_LE(matnKengligi(oxirgiXabar().first) + 70, Overlay::kEngKeng);
}

// Audio that could not be kept: the person sees the reason of the failed recognition, the log why
// the audio is not kept.
TEST_F(DiktovkaDavriTest, AudioThatCannotBeKeptSaysWhyInTheLog) {
  std::ofstream(papka.path() / "saqlanmagan") << "x";
  yozishBoshla();
  toxtat(2, ovoz(2));
  dv->xato("Model yuklanmadi");
  ASSERT_TRUE(loop.runUntil([&] { return log().find("XATO: ovozni saqlab boʻlmadi: ") != std::string::npos; }));
  EXPECT_NE(log().find("saqlanmagan: papka emas"), std::string::npos) << log();
  EXPECT_EQ(oxirgiXabar(), std::make_pair(std::string("⚠️ Model yuklanmadi"), 3.5));
}

// At quit, what the person said and has no text for yet is kept for a later retry: a recording still
// running, or one the engine has not answered; silence, an answered recording or none keep nothing.
TEST_F(DiktovkaDavriTest, AtQuitARunningOrUnansweredRecordingIsKept) {
  struct Case {
    const char* nom;
    std::function<void()> tayyorla;
    std::size_t namunalar;  // of the kept file; 0: none kept
  };
  const Case cases[] = {
      {"recording", [&] { yozishBoshla(); mik->yozuv = ovoz(2); }, 32000},
      {"being recognised", [&] { yozishBoshla(); toxtat(3, ovoz(3)); }, 48000},
      {"silent recording", [&] { yozishBoshla(); mik->yozuv = ovoz(2, 0.0f); }, 0},
      {"answered", [&] { yozishBoshla(); toxtat(1.5, ovoz(1.5)); dv->javob("salom"); }, 0},
      {"idle", [] {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nom);
    std::filesystem::remove_all(papka.path() / "saqlanmagan");
    d.reset();
    q = qismlar(tarix);
    mik = static_cast<test::FakeMikrofon*>(q.mikrofon.get());
    d = std::make_unique<DiktovkaDavri>(std::move(q));
    c.tayyorla();
    d->chiqishdaSaqla();
    EXPECT_FALSE(mik->isRecording());
    EXPECT_FALSE(band.mikrofon());
    const auto fayllar = SaqlanmaganOvoz::royxat(papka.path() / "saqlanmagan");
    ASSERT_EQ(fayllar.size(), c.namunalar ? 1u : 0u);
    if (c.namunalar) {
      EXPECT_EQ(SaqlanmaganOvoz::namunalar(*readWholeFile(fayllar[0]))->size(), c.namunalar);
    }
    while (!dv->sorovlar.empty()) dv->javob("");
  }
}

TEST_F(DiktovkaDavriTest, IdleUnloadWaitsWhileAStudioJobHoldsTheEngine) {
  d->boshTushirishniRejala();
  bandlik.studiya.egalla();
  taymerlar.otkaz(180);
  EXPECT_EQ(dv->unloads, 0);
  bandlik.studiya.bosat();
  taymerlar.otkaz(179);
  EXPECT_EQ(dv->unloads, 0);
  taymerlar.otkaz(1);
  EXPECT_EQ(dv->unloads, 1);
}

class QaytaUrinishTest : public DiktovkaDavriTest {
 protected:
  std::filesystem::path saqla(double sana) {
    return *SaqlanmaganOvoz::saqla(ovoz(1), papka.path() / "saqlanmagan", sana);
  }
  // Answers the engine's requests in turn as long as there are any.
  void javoblar(const std::vector<std::optional<std::string>>& matnlar) {
    for (const auto& m : matnlar) {
      ASSERT_TRUE(loop.runUntil([&] { return !dv->sorovlar.empty(); }, 5));
      if (m) dv->javob(*m);
      else dv->xato("Matnga oʻgirib boʻlmadi");
    }
    ASSERT_TRUE(loop.runUntil([&] { return !d->qaytaIshlanyapti(); }, 5));
  }
  std::vector<std::filesystem::path> qolgan() { return SaqlanmaganOvoz::royxat(papka.path() / "saqlanmagan"); }
};

TEST_F(QaytaUrinishTest, NothingKept) {
  EXPECT_EQ(d->saqlanganSoni(), 0u);
  d->qaytaUrinBosildi();
  EXPECT_EQ(oxirgiXabar(), std::make_pair(std::string("Saqlangan ovoz yoʻq"), 2.0));
  d->avtoQaytaUrin();
  EXPECT_EQ(xabarlar.size(), 1u);
}

TEST_F(QaytaUrinishTest, SecondOfThreeFailsManualRun) {
  const auto a = saqla(1'700'000'000.25), b = saqla(1'700'000'100.0), c = saqla(1'700'000'200.0);
  EXPECT_EQ(d->saqlanganSoni(), 3u);
  d->qaytaUrinBosildi();
  EXPECT_EQ(overlay.matn(), "Saqlangan ovoz matnga oʻgirilmoqda…");
  d->qaytaUrinBosildi();  // a second press while it runs does nothing
  javoblar({"birinchi matn", std::nullopt});
  EXPECT_FALSE(d->qaytaIshlanyapti());
  EXPECT_EQ(qolgan(), (std::vector<std::filesystem::path>{b, c}));
  auto yozuvlar = tarix.oqi();
  ASSERT_EQ(yozuvlar.size(), 1u);
  EXPECT_EQ(yozuvlar[0].matn, "birinchi matn");
  // The recording's date from its name; the history keeps whole seconds.
  EXPECT_EQ(SaqlanmaganOvoz::sana(a.filename().string()), 1'700'000'000.25);
  EXPECT_DOUBLE_EQ(yozuvlar[0].sana, 1'700'000'000.0);
  EXPECT_EQ(clipboard, "birinchi matn");
  EXPECT_EQ(oxirgiXabar(),
            std::make_pair(std::string("✓ 1 ta ovoz matnga oʻgirildi — clipboard'da (Ctrl+V) va tarixda"), 5.0));
  EXPECT_NE(log().find("saqlangan ovoz: 1 ta matnga oʻgirildi, xato: Matnga oʻgirib boʻlmadi"), std::string::npos);
  EXPECT_EQ(royxatga, std::vector<std::string>{"birinchi matn"});
  EXPECT_TRUE(stat.empty());
}

TEST_F(QaytaUrinishTest, AutomaticRunsSkipTriedFilesManualRunsDoNot) {
  saqla(1'700'000'000.0);
  d->avtoQaytaUrin();
  javoblar({std::nullopt});
  EXPECT_EQ(qolgan().size(), 1u);
  EXPECT_TRUE(xabarlar.empty());
  d->avtoQaytaUrin();
  loop.runFor(0.05);
  EXPECT_TRUE(dv->sorovlar.empty());
  d->qaytaUrinBosildi();
  javoblar({""});
  EXPECT_TRUE(qolgan().empty());  // no speech: deleted, nothing in the history
  EXPECT_TRUE(tarix.oqi().empty());
  EXPECT_EQ(oxirgiXabar(), std::make_pair(std::string("Saqlangan ovozda nutq topilmadi"), 3.0));
}

TEST_F(QaytaUrinishTest, AutomaticRunWaitsForAStudioJob) {
  saqla(1'700'000'000.0);
  bandlik.studiya.egalla();
  d->avtoQaytaUrin();
  loop.runFor(0.05);
  EXPECT_TRUE(dv->sorovlar.empty());
  bandlik.studiya.bosat();
  d->avtoQaytaUrin();
  javoblar({"bir"});
  EXPECT_TRUE(qolgan().empty());
}

TEST_F(QaytaUrinishTest, AutomaticRunStopsWhenADictationStarts) {
  saqla(1'700'000'000.0);
  saqla(1'700'000'100.0);
  d->avtoQaytaUrin();
  ASSERT_TRUE(loop.runUntil([&] { return !dv->sorovlar.empty(); }, 5));
  d->toggle();  // the microphone is opening: dictation is busy
  dv->javob("bir");
  loop.runFor(0.05);
  EXPECT_TRUE(dv->sorovlar.empty());
  EXPECT_FALSE(d->qaytaIshlanyapti());
  EXPECT_EQ(qolgan().size(), 1u);
}

TEST_F(QaytaUrinishTest, FileStaysWhenItsTextCannotBeStored) {
  tarixYozilmasin();
  const auto f = saqla(1'700'000'000.0);
  // An automatic run that stored nothing does not send the person to the window.
  d->avtoQaytaUrin();
  javoblar({"muhim matn"});
  EXPECT_EQ(qolgan(), std::vector<std::filesystem::path>{f});
  EXPECT_TRUE(xabarlar.empty());
  d->qaytaUrinBosildi();
  javoblar({"muhim matn"});
  EXPECT_EQ(qolgan(), std::vector<std::filesystem::path>{f});
  EXPECT_EQ(clipboard, "muhim matn");
  EXPECT_EQ(oxirgiXabar(), std::make_pair(std::string("✓ 1 ta ovoz matnga oʻgirildi — clipboard'da (Ctrl+V)"), 5.0));
  EXPECT_NE(log().find("tarixga yozib boʻlmadi"), std::string::npos);
  EXPECT_TRUE(royxatga.empty());
  EXPECT_EQ(tarixYozilmadi, 2);
}

}  // namespace
}  // namespace zarvo
