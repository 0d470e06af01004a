// The recorder's own logic over a stand-in sound server whose opens the test can hold back:
// one answer per start, the time-out, late opens, stale blocks, device choice and error texts.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "audio/pulse_sinov.h"
#include "audio/recorder.h"
#include "core/prefs.h"
#include "support/sahta_rejalar.h"
#include "support/temp_home.h"
#include "support/test_main_loop.h"

namespace zarvo {
namespace {

using Natija = Recorder::Natija;
using OchishXatosi = Recorder::OchishXatosi;

// Notes each open, may hold it, then answers from a queue of prepared results. The recorder's
// opens and the test run on different threads, so both go through mu_ for the shared fields.
class SoxtaManba final : public MikrofonManbai {
 public:
  // What one open asked for. Keeping the callback lets a test send samples in that stream's name,
  // even after the stream is closed.
  struct Ochish {
    std::optional<std::string> uid;
    NamunaBloki blok;
  };

  // The position in the list is the id, so the first device has id 0 and still counts as found.
  std::optional<std::uint32_t> qurilmaID(const std::string& uid) override {
    std::lock_guard l(mu_);
    for (size_t i = 0; i < qurilmalar.size(); ++i) {
      if (qurilmalar[i] == uid) return static_cast<std::uint32_t>(i);
    }
    return std::nullopt;
  }

  OchiqOqimNatija och(const std::optional<std::string>& uid, NamunaBloki blok) override {
    std::unique_lock l(mu_);
    // Noted before the wait, so a test can count an open that is still hanging.
    ochishlar.push_back({uid, std::move(blok)});
    // Overlap is measured here: if a second open entered while the first waited, birVaqtda would
    // reach 2 and engKop would keep that value.
    engKop = std::max(engKop, ++birVaqtda);
    cv_.notify_all();
    // Waiting releases mu_, without which neither bilan() nor qoyibYubor() could get in while an
    // open is held.
    cv_.wait(l, [this] { return !ushla; });
    --birVaqtda;
    if (!javoblar.empty()) {
      auto x = javoblar.front();
      javoblar.pop_front();
      // An empty entry uses up its place in the queue and lets this open succeed.
      if (x) return *x;
    }
    return std::unique_ptr<OchiqOqim>(std::make_unique<Oqim>(*this));
  }

  // Lets go of the held opens and leaves later ones unheld, since ushla stays false.
  void qoyibYubor() {
    std::lock_guard l(mu_);
    ushla = false;
    cv_.notify_all();
  }

  // Runs f under the lock and returns its result by value, so nothing handed out refers to guarded
  // data unless f returns a pointer. The mutex is not recursive: f must not call bilan() or
  // qoyibYubor(), nor destroy a stream, whose destructor locks too.
  template <class F>
  auto bilan(F f) {
    std::lock_guard l(mu_);
    return f();
  }

  // Guarded by mu_ once a recorder uses this.
  std::vector<std::string> qurilmalar;
  std::deque<std::optional<Error<OqimXatosi>>> javoblar;  // per open, in order; none or missing: opened
  bool ushla = false;                              // hold every open until qoyibYubor()
  std::vector<Ochish> ochishlar;
  int yopilgan = 0;
  int birVaqtda = 0;
  int engKop = 0;

 private:
  // Its destruction is what counts as closing. It refers to the source, which must therefore
  // outlive it.
  class Oqim final : public OchiqOqim {
   public:
    explicit Oqim(SoxtaManba& m) : m_(m) {}
    ~Oqim() override { m_.bilan([this] { return ++m_.yopilgan; }); }

   private:
    SoxtaManba& m_;
  };

  std::mutex mu_;
  std::condition_variable cv_;
};

class RecorderTest : public ::testing::Test {
 protected:
  // Starts and waits for the answer.
  Natija boshla(Recorder& r) {
    std::optional<Natija> javob;
    r.start([&](Natija n) { javob = n; });
    EXPECT_TRUE(loop.runUntil([&] { return javob.has_value(); }));
    // If the wait ran out there is no answer to read; javobYoq stands in, so the caller's
    // comparison fails instead of reading an empty optional.
    return javob.value_or(Natija{Natija::Tur::javobYoq, std::nullopt});
  }

  test::TestMainLoop loop;
  ManualClock soat;
  test::SahtaRejalar rejalar{soat};
  std::shared_ptr<SoxtaManba> manba = std::make_shared<SoxtaManba>();
  test::TempDir dir;
  Defaults sozlamalar{dir.path() / "defaults.json"};
};

// Two opens overlap in intent but not in fact: open 0 outlives its limit, open 1 queues behind it,
// and once released the first is closed while the second records.
TEST_F(RecorderTest, LateOpenIsClosedAndItsBlocksNeverReachANewerRecording) {
  Recorder r(manba, rejalar.rejalashtiruvchi(), sozlamalar);
  test::LogKuzatuvchi log;
  manba->ushla = true;
  std::vector<Natija> birinchi;
  r.start([&](Natija n) { birinchi.push_back(n); });
  rejalar.otkaz(Recorder::kOchishMuddati);
  ASSERT_EQ(birinchi.size(), 1u);
  EXPECT_EQ(birinchi[0].tur, Natija::Tur::javobYoq);
  EXPECT_NE(log.yangi().find("XATO: mikrofon 3.0s ichida ochilmadi — ovoz serveri javob bermadi\n"),
            std::string::npos);
  EXPECT_FALSE(r.isRecording());

  // A new start while the first open still hangs waits behind it.
  std::optional<Natija> ikkinchi;
  r.start([&](Natija n) { ikkinchi = n; });
  loop.runFor(0.2);
  EXPECT_EQ(manba->bilan([&] { return manba->ochishlar.size(); }), 1u);
  manba->qoyibYubor();
  ASSERT_TRUE(loop.runUntil([&] { return ikkinchi.has_value(); }));
  EXPECT_EQ(ikkinchi->tur, Natija::Tur::ok);
  EXPECT_TRUE(r.isRecording());
  // Waited for separately, as the late stream's closing need not come before the second answer.
  ASSERT_TRUE(loop.runUntil([&] { return manba->bilan([&] { return manba->yopilgan; }) == 1; }));
  EXPECT_NE(log.yangi().find("mikrofon kech ochildi — yopildi\n"), std::string::npos);
  EXPECT_EQ(manba->bilan([&] { return manba->engKop; }), 1);

  // The callbacks are copied out under the lock but called after it is released, so the recorder's
  // code does not run while mu_ is held.
  auto [eski, yangi] = manba->bilan([&] {
    return std::pair{manba->ochishlar[0].blok, manba->ochishlar[1].blok};
  });
  const float eskiBlok[] = {9, 9, 9};
  const float yangiBlok[] = {0.1f, 0.2f, 0.3f};
  const float yana[] = {0.4f};
  // Old and new blocks alternate, so dropping just the first stale one would not be enough: a
  // single 9 in the result of stop() shows a leak.
  eski(eskiBlok);
  yangi(yangiBlok);
  eski(eskiBlok);
  yangi(yana);
  loop.runFor(0.1);
  EXPECT_EQ(birinchi.size(), 1u);  // the late open gave no second answer

  EXPECT_EQ(r.stop(), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_FALSE(r.isRecording());
  // One closing is the late open's, the other comes from stop().
  EXPECT_EQ(manba->bilan([&] { return manba->yopilgan; }), 2);
  EXPECT_TRUE(r.stop().empty());  // idle: nothing, and nothing changes
  EXPECT_EQ(manba->bilan([&] { return manba->yopilgan; }), 2);
}

TEST_F(RecorderTest, OpenFailuresBecomeAnswersWithTheirTexts) {
  using T = OqimXatosi::Tur;
  // One row: the source's error, the answer it must become, that answer's text, and the message
  // for the user. The message is compared only when the answer carries an error, so the first
  // row's is not.
  struct Holat {
    Error<OqimXatosi> xato;
    Natija natija;
    std::string matn;
    std::string xabar;
  } holatlar[] = {
      {{{T::ruxsatYoq, 15}, {}}, {Natija::Tur::ruxsatYoq, std::nullopt}, "ruxsatYoq", ""},
      {{{T::formatYoq, 5}, {}},
       {Natija::Tur::xato, OchishXatosi::formatYoq()},
       "xato (kirish qurilmasi topilmadi (mikrofon ulanmagan yoki band))",
       "Mikrofon topilmadi"},
      {{{T::oqimYoq, 3}, "float32le 1ch 16000Hz"},
       {Natija::Tur::xato, OchishXatosi::konvertorYoq("float32le 1ch 16000Hz")},
       "xato (yozish oqimi yaratilmadi (float32le 1ch 16000Hz))",
       "Mikrofon formati mos emas"},
      {{{T::serverYoq, 6}, "Connection refused"},
       {Natija::Tur::xato, OchishXatosi::serverYoq(6, "Connection refused")},
       "xato (ovoz serveriga ulanib boʻlmadi, kod 6: Connection refused)",
       "Ovoz serveriga ulanib boʻlmadi"},
      {{{T::ulanmadi, 7}, "Connection terminated"},
       {Natija::Tur::xato, OchishXatosi::ishgaTushmadi(7, "Connection terminated")},
       "xato (yozish oqimi ishga tushmadi, kod 7: Connection terminated)",
       "Mikrofon ochilmadi (kod 7)"},
      {{{T::ulanmadi, 2}, {}},
       {Natija::Tur::xato, OchishXatosi::ishgaTushmadi(2, "")},
       "xato (yozish oqimi ishga tushmadi, kod 2)",
       "Mikrofon ochilmadi (kod 2)"},
  };
  // One recorder goes through all the rows, which also shows that a failed open does not block the
  // next start.
  Recorder r(manba, rejalar.rejalashtiruvchi(), sozlamalar);
  for (const auto& h : holatlar) {
    test::LogKuzatuvchi log;
    manba->bilan([&] { return manba->javoblar.push_back(h.xato), 0; });
    Natija n = boshla(r);
    EXPECT_EQ(n, h.natija) << h.matn;
    EXPECT_EQ(n.matn(), h.matn);
    EXPECT_FALSE(r.isRecording());
    EXPECT_TRUE(r.stop().empty());
    if (n.xato) {
      EXPECT_EQ(n.xato->xabar(), h.xabar);
      EXPECT_NE(log.yangi().find("XATO: mikrofon ochilmadi — " + n.xato->log() + "\n"), std::string::npos);
    } else {
      // A refused permission is an answer without error details, and no failed open is logged for
      // it.
      EXPECT_EQ(log.yangi().find("mikrofon ochilmadi"), std::string::npos);
    }
  }
  EXPECT_EQ((Natija{Natija::Tur::ok, std::nullopt}).matn(), "ok");
  EXPECT_EQ((Natija{Natija::Tur::javobYoq, std::nullopt}).matn(), "javobYoq");
}

TEST_F(RecorderTest, ChosenDeviceIsReadAtEveryOpenAndFallsBackToTheDefault) {
  manba->qurilmalar = {"usb-mic", "bt-mic"};
  Recorder r(manba, rejalar.rejalashtiruvchi(), sozlamalar);
  // Copies the device asked for by open i; at() throws if that open never happened.
  auto ochildi = [&](size_t i) { return manba->bilan([&] { return manba->ochishlar.at(i).uid; }); };

  EXPECT_EQ(boshla(r).tur, Natija::Tur::ok);
  r.stop();
  EXPECT_EQ(ochildi(0), std::nullopt);

  Prefs::setMicUID(sozlamalar, "usb-mic");
  EXPECT_EQ(boshla(r).tur, Natija::Tur::ok);
  r.stop();
  EXPECT_EQ(ochildi(1), "usb-mic");

  test::LogKuzatuvchi log;
  Prefs::setMicUID(sozlamalar, "uzilgan-mic");
  EXPECT_EQ(boshla(r).tur, Natija::Tur::ok);
  r.stop();
  // The unknown device was not tried: the single open of this start already asked for the default.
  EXPECT_EQ(ochildi(2), std::nullopt);
  EXPECT_NE(log.yangi().find("tanlangan mikrofon ulanmagan (uid=uzilgan-mic) — tizim standarti\n"),
            std::string::npos);

  // Known, but the server cannot record from it: the default input takes over.
  Prefs::setMicUID(sozlamalar, "bt-mic");
  // Only one error is queued. The open of "bt-mic" takes it, and the retry finds the queue empty
  // and succeeds, so this one start makes opens 3 and 4.
  manba->bilan([&] { return manba->javoblar.push_back(Error<OqimXatosi>{{OqimXatosi::Tur::qurilmaYoq, 5}, {}}), 0; });
  EXPECT_EQ(boshla(r).tur, Natija::Tur::ok);
  EXPECT_TRUE(r.isRecording());
  r.stop();
  EXPECT_EQ(ochildi(3), "bt-mic");
  EXPECT_EQ(ochildi(4), std::nullopt);
  EXPECT_NE(log.yangi().find("mikrofon oʻrnatilmadi (kod 5) — tizim standarti\n"), std::string::npos);
}

TEST_F(RecorderTest, RecorderGoneBeforeTheAnswerCallsNothingAndClosesTheStream) {
  // Declared outside the recorder's scope, so a wrong late callback would still write to a live
  // variable and be seen.
  bool chaqirildi = false;
  {
    Recorder r(manba, rejalar.rejalashtiruvchi(), sozlamalar);
    r.start([&](Natija) { chaqirildi = true; });
  }
  // Gives an open still under way time to finish and a wrong callback time to arrive; the stream
  // must be closed although nobody is left to receive it.
  loop.runFor(0.2);
  EXPECT_FALSE(chaqirildi);
  EXPECT_EQ(manba->bilan([&] { return manba->yopilgan; }), 1);
}

}  // namespace
}  // namespace zarvo
