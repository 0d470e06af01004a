// The sections' and settings parts' bases cut their children's connections before Qt deletes the
// children: a section destroyed while its field has the keyboard hears nothing more from the field,
// whatever the section itself remembered to do. Run under the sanitizers too, where a late edit into
// the gone section's members is a use after free.
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/oyna/bolim_vc.h"
#include "ui/sozlamalar/sozlamalar_sahifasi.h"

namespace zarvo {
namespace {

// What a section's field reports after the section's own destructor has run.
struct Iz {
  bool ketdi = false;  // the section's destructor has run
  int kechikkan = 0;   // edits reported after that
};

// A field whose finished edits the section keeps in a member, as a real section keeps state.
template <class Base>
class Maydonli : public Base {
 public:
  Maydonli(Iz& iz) : iz_(iz) {
    maydon = new QLineEdit(this);
    QObject::connect(maydon, &QLineEdit::editingFinished, this, [this] {
      if (iz_.ketdi) ++iz_.kechikkan;
      tahrirlar_.push_back(maydon->text().toStdString());
    });
  }
  ~Maydonli() override { iz_.ketdi = true; }
  QLineEdit* maydon;

 private:
  Iz& iz_;
  std::vector<std::string> tahrirlar_{"oldingi"};
};

struct Diktovka final : Maydonli<DiktovkaBolimi> {
  using Maydonli::Maydonli;
  void hotkeyMatniniOrnat(const std::string&) override {}
  void holatniOzgartir(bool) override {}
  void yozuvQoshildi(const DiktovkaYozuvi&) override {}
  void tarixYozilmadi() override {}
};
struct Studiya final : Maydonli<StudiyaBolimi> {
  using Maydonli::Maydonli;
  void faylniQabulQil(const std::filesystem::path&) override {}
  void faylTanla() override {}
};
struct Tarjima final : Maydonli<TarjimaBolimi> {
  using Maydonli::Maydonli;
  void matnniQabulQil(const std::string&, std::optional<Til>) override {}
  void modelHolatiniYangila() override {}
};
struct Sozlamalar final : Maydonli<SozlamalarOynasi> {
  using Maydonli::Maydonli;
  void hotkeyniYangila(const HotKeyConfig&) override {}
};
struct Sahifa final : Maydonli<SozlamalarSahifasi> {
  using Maydonli::Maydonli;
  void korsatiladi() override {}
  void yashirildi() override {}
};

TEST(BolimAsoslari, ASectionDestroyedWhileItsFieldHasTheKeyboardHearsNoMoreFromIt) {
  struct Hol {
    const char* nom;
    std::function<QWidget*(Iz&, QLineEdit*&)> yasa;
  };
  const auto yasovchi = []<class T>() {
    return [](Iz& iz, QLineEdit*& maydon) {
      auto* b = new T(iz);
      maydon = b->maydon;
      return static_cast<QWidget*>(b);
    };
  };
  const Hol hollar[] = {
      {"DiktovkaBolimi", yasovchi.operator()<Diktovka>()},  {"StudiyaBolimi", yasovchi.operator()<Studiya>()},
      {"TarjimaBolimi", yasovchi.operator()<Tarjima>()},    {"SozlamalarOynasi", yasovchi.operator()<Sozlamalar>()},
      {"SozlamalarSahifasi", yasovchi.operator()<Sahifa>()},
  };
  for (const Hol& h : hollar) {
    SCOPED_TRACE(h.nom);
    Iz iz;
    QLineEdit* maydon = nullptr;
    QWidget* bolim = h.yasa(iz, maydon);
    bolim->show();
    bolim->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(bolim));
    maydon->setFocus();
    QTest::keyClicks(maydon, "yozilmoqda");
    ASSERT_TRUE(maydon->hasFocus());
    // Someone outside the section hears the edit the field finishes as it goes.
    QObject tashqi;
    int tahrirlar = 0;
    QObject::connect(maydon, &QLineEdit::editingFinished, &tashqi, [&tahrirlar] { ++tahrirlar; });
    delete bolim;
    EXPECT_TRUE(iz.ketdi);
    EXPECT_EQ(tahrirlar, 1) << "the field finished no edit as its section went";
    EXPECT_EQ(iz.kechikkan, 0);
  }
}

}  // namespace
}  // namespace zarvo
