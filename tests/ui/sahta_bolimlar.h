// Fake sections and settings sheet for the main window's tests: each writes what it is handed into
// a Jurnal, one line per call, and a section has one control, named after it, to take the keyboard;
// sahtaBolimlar gives the makers of all four.
#pragma once

#include <QPushButton>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/oyna/bolim_vc.h"

namespace zarvo::test {

// The one control of a fake section.
inline QPushButton* boshqaruv(QWidget* bolim, const char* nom) {
  auto* b = new QPushButton(nom, bolim);
  b->setObjectName("boshqaruv");
  return b;
}

struct Jurnal {
  std::vector<std::string> yozuv;
  void operator()(std::string s) { yozuv.push_back(std::move(s)); }
};

class SahtaDiktovka final : public DiktovkaBolimi {
 public:
  SahtaDiktovka(QWidget* ota, Jurnal& j) : DiktovkaBolimi(ota), j_(j) {
    j_("diktovka");
    boshqaruv(this, "Diktovka");
  }
  void hotkeyMatniniOrnat(const std::string& m) override { hotkey = m; }
  void holatniOzgartir(bool y) override { j_(y ? "yozilyapti" : "tinch"); }
  void yozuvQoshildi(const DiktovkaYozuvi& y) override { j_("yozuv " + y.matn); }
  void tarixYozilmadi() override { j_("tarix yozilmadi"); }
  std::string hotkey;

 private:
  Jurnal& j_;
};

class SahtaStudiya final : public StudiyaBolimi {
 public:
  SahtaStudiya(QWidget* ota, Jurnal& j) : StudiyaBolimi(ota), j_(j) {
    j_("studiya");
    boshqaruv(this, "Fayl tanlash");
  }
  void faylniQabulQil(const std::filesystem::path& f) override { j_("fayl " + f.string()); }
  void faylTanla() override { j_("faylTanla"); }

 private:
  Jurnal& j_;
};

class SahtaTarjima final : public TarjimaBolimi {
 public:
  SahtaTarjima(QWidget* ota, Jurnal& j) : TarjimaBolimi(ota), j_(j) {
    j_("tarjima");
    boshqaruv(this, "Manba tili");
  }
  void matnniQabulQil(const std::string& m, std::optional<Til> t) override {
    j_("matn " + m + " " + (t ? t->nllb() : "-"));
  }
  void modelHolatiniYangila() override { j_("model?"); }

 private:
  Jurnal& j_;
};

class SahtaSozlamalar final : public SozlamalarOynasi {
 public:
  SahtaSozlamalar(QWidget* ota, SozlamalarUlanishi u, Jurnal& j) : SozlamalarOynasi(ota), u(std::move(u)) {
    j("sozlamalar " + this->u.hotkey.displayString());
  }
  void hotkeyniYangila(const HotKeyConfig& c) override { yangilandi = c.displayString(); }
  SozlamalarUlanishi u;
  std::string yangilandi;
};

inline BolimYasovchilar sahtaBolimlar(Jurnal& j) {
  return {[&j](QWidget* ota) { return new SahtaDiktovka(ota, j); },
          [&j](QWidget* ota) { return new SahtaStudiya(ota, j); },
          [&j](QWidget* ota) { return new SahtaTarjima(ota, j); },
          [&j](QWidget* ota, SozlamalarUlanishi u) { return new SahtaSozlamalar(ota, std::move(u), j); }};
}

}  // namespace zarvo::test
