// The dictation cycle's fixture: a fake microphone, engine, inserter and timers and a set clock; the
// overlay, history, kept audio and log are the real ones in a temporary home. The cycle's own tests
// and the delegate's share it.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>

#include "app/diktovka_davri.h"
#include "app/diktovka_tarixi.h"
#include "app/hot_key_config.h"
#include "core/defaults.h"
#include "core/main_queue.h"
#include "engine/bandlik.h"
#include "support/log_oku.h"
#include "support/sahta_rejalar.h"
#include "support/temp_home.h"
#include "support/test_main_loop.h"

namespace zarvo::test {

// The width of an overlay line in the panel's font.
inline int matnKengligi(const std::string& matn) {
  QFont f;
  f.setPixelSize(14);
  f.setWeight(QFont::DemiBold);
  return static_cast<int>(std::ceil(QFontMetricsF(f).horizontalAdvance(QString::fromStdString(matn))));
}

using Tur = Recorder::Natija::Tur;

struct FakeMikrofon final : Mikrofon {
  std::vector<std::function<void(Recorder::Natija)>> javoblar;
  std::vector<float> yozuv;
  bool yozyapti = false;
  void start(std::function<void(Recorder::Natija)> done) override { javoblar.push_back(std::move(done)); }
  std::vector<float> stop() override {
    yozyapti = false;
    return std::exchange(yozuv, {});
  }
  bool isRecording() const override { return yozyapti; }
  void javob(Tur tur) {
    yozyapti = tur == Tur::ok;
    Recorder::Natija n{tur, std::nullopt};
    if (tur == Tur::xato) n.xato = Recorder::OchishXatosi::formatYoq();
    javoblar.back()(n);
  }
};

struct FakeDvigatel final : NutqDvigateli {
  struct Sorov {
    std::vector<float> samples;
    std::function<void(std::string)> done, fail;
  };
  std::vector<Sorov> sorovlar;
  int unloads = 0;
  void transcribe(std::vector<float> s, std::function<void(std::string)> done,
                  std::function<void(std::string)> fail) override {
    sorovlar.push_back({std::move(s), std::move(done), std::move(fail)});
  }
  void unload() override { ++unloads; }
  // Answers the oldest open request.
  void javob(const std::string& text) { olib().done(text); }
  void xato(const std::string& text) { olib().fail(text); }
  Sorov olib() {
    Sorov s = std::move(sorovlar.front());
    sorovlar.erase(sorovlar.begin());
    return s;
  }
};

class DiktovkaSinovi : public ::testing::Test {
 protected:
  DiktovkaSinovi() {
    // Timed overlay messages are recorded with their text and never end by themselves.
    overlayVaqti.rejalashtirildi = [this](double s) { xabarlar.emplace_back(overlay.matn(), s); };
    q = qismlar(tarix);
    mik = static_cast<FakeMikrofon*>(q.mikrofon.get());
    d = std::make_unique<DiktovkaDavri>(std::move(q));
  }

  // A complete set of fakes over this fixture, with the given history.
  DiktovkaQismlari qismlar(DiktovkaTarixi& t) {
    DiktovkaQismlari k;
    k.mikrofon = std::make_unique<FakeMikrofon>();
    k.dvigatel = dv;
    k.taymer = taymerlar.rejalashtiruvchi();
    k.fon = [](std::function<void()> ish) { ish(); };
    k.overlay = &overlay;
    k.soat = &soat;
    k.sozlamalar = &sozlamalar;
    k.standartHotKey = standartHotKey;
    k.band = &bandlik;
    k.tarix = &t;
    k.saqlanmaganPapka = papka.path() / "saqlanmagan";
    k.modelTayyormi = [this] { return modelBor; };
    k.insert = [this](const std::string& m, std::function<void(Inserter::Oqibat)> tugadi) {
      kiritilgan.push_back(m);
      if (!insertOk) return false;
      if (insertKutsin) insertTugadi = std::move(tugadi);
      else tugadi(Inserter::Oqibat::kiritildi);
      return true;
    };
    k.clipboardgaYoz = [this](const std::string& m) { clipboard = m; };
    k.statistika = [this](double ovoz, double, const std::string& natija) { stat.emplace_back(ovoz, natija); };
    k.oyna.korsatYozish = [this] { ++oynaKorsatildi; };
    k.oyna.diktovkaHolati = [this](bool y) { holat.push_back(y); };
    k.oyna.tarixgaQoshildi = [this](const DiktovkaYozuvi& y) { royxatga.push_back(y.matn); };
    k.oyna.tarixYozilmadi = [this] { ++tarixYozilmadi; };
    k.oyna.faolOynaBor = [this] { return oynaFaol; };
    k.modelYuklashKorsat = [this] { ++modelOynasi; };
    k.bloklanganmi = [this] { return bloklangan; };
    return k;
  }

  // Rebuilds the cycle over a history that cannot be written: its folder is a plain file.
  void tarixYozilmasin() {
    std::ofstream(papka.path() / "buzuq") << "x";
    buzuqTarix = std::make_unique<DiktovkaTarixi>(papka.path() / "buzuq" / "tarix.json");
    d.reset();
    q = qismlar(*buzuqTarix);
    mik = static_cast<FakeMikrofon*>(q.mikrofon.get());
    d = std::make_unique<DiktovkaDavri>(std::move(q));
  }

  // Waits until the history stores have done the work handed to them and the main queue has run
  // what they told it.
  void tarixniKut() {
    for (DiktovkaTarixi* t : {&tarix, buzuqTarix.get()}) {
      if (!t) continue;
      bool otdi = false;
      t->fondaBajar([&](DiktovkaTarixi&) { postToMain([&] { otdi = true; }); });
      ASSERT_TRUE(loop.runUntil([&] { return otdi; }));
    }
  }

  std::string log() const { return test::logMatni(); }
  // Starts a recording that the microphone accepts.
  void yozishBoshla() {
    d->toggle();
    mik->javob(Tur::ok);
  }
  // Stops the recording after soniya seconds with these samples.
  void toxtat(double soniya, std::vector<float> s) {
    taymerlar.otkaz(soniya);
    mik->yozuv = std::move(s);
    d->toggle();
  }
  std::pair<std::string, double> oxirgiXabar() const { return xabarlar.empty() ? std::pair<std::string, double>{} : xabarlar.back(); }

  test::TestMainLoop loop;
  test::TempDir papka;
  Defaults sozlamalar{papka.path() / "defaults.json"};
  // The shortcut when none is stored: Ctrl+Alt+D on the key of "d" in the test X server's map.
  const HotKeyConfig standartHotKey{40, CarbonMod::control | CarbonMod::option, "D"};
  ManualClock soat;
  Bandlik bandlik{soat};
  DiktovkaBand& band = bandlik.diktovka;
  DiktovkaTarixi tarix{papka.path() / "tarix.json"};
  std::unique_ptr<DiktovkaTarixi> buzuqTarix;
  std::shared_ptr<FakeDvigatel> dv = std::make_shared<FakeDvigatel>();
  test::SahtaRejalar taymerlar{soat};
  ManualClock overlaySoati;
  test::SahtaRejalar overlayVaqti{overlaySoati};
  Overlay overlay{overlayVaqti.rejalashtiruvchi()};
  DiktovkaQismlari q;
  FakeMikrofon* mik = nullptr;
  std::unique_ptr<DiktovkaDavri> d;

  std::vector<std::pair<std::string, double>> xabarlar;
  std::vector<std::string> kiritilgan;
  std::vector<std::pair<double, std::string>> stat;
  std::vector<bool> holat;
  std::string clipboard;
  // Set: insertions end only when the test calls insertTugadi.
  bool insertKutsin = false;
  std::function<void(Inserter::Oqibat)> insertTugadi;
  bool modelBor = true, insertOk = true, oynaFaol = false, bloklangan = false;
  int oynaKorsatildi = 0, modelOynasi = 0, tarixYozilmadi = 0;
  // The texts of the entries handed to the window's list, in order.
  std::vector<std::string> royxatga;
};

inline std::vector<float> ovoz(double soniya, float peak = 0.3f) {
  std::vector<float> s(std::size_t(soniya * 16000), 0.0f);
  if (!s.empty()) s[s.size() / 2] = peak;
  return s;
}

}  // namespace zarvo::test
