// The settings sheet and page against fakes of the sound server, login entry, update controller and
// key store, with the real AI client talking to a loopback server.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QDialog>
#include <QFontInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOption>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "ai/llm_sozlama.h"
#include "app/login_item.h"
#include "ai/ochiq_manzil.h"
#include "app/ruxsatlar.h"
#include "ui/vidjetlar/zarvo_uslub.h"
#include "core/defaults.h"
#include "core/notifications.h"
#include "core/prefs.h"
#include "core/yollar.h"
#include "platform/qt/qt_main_queue.h"
#include "support/http_test_server.h"
#include "support/log_oku.h"
#include "support/sahta_rejalar.h"
#include "support/temp_home.h"
#include "support/toliq_disk.h"
#include "support/ip_fon.h"
#include "accessible_names.h"
#include "tab_order.h"
#include "ui/sozlamalar/sozlamalar_asosiy.h"
#include "ui/sozlamalar/sozlamalar_llm.h"
#include "ui/sozlamalar/sozlamalar_qoshimcha.h"
#include "ui/sozlamalar/sozlamalar_sheet.h"
#include "ui/sozlamalar/sozlamalar_vc.h"
#include "ui/vidjetlar/bosiladigan_yozuv.h"
#include "ui/vidjetlar/tugmacha.h"

namespace zarvo {
namespace {

using test::HttpTestRequest;
using test::HttpTestResponse;
using test::HttpTestServer;

class SahtaRuxsatlar final : public Ruxsatlar {
 public:
  RuxsatHolati h;
  int soraldi = 0;
  std::optional<RuxsatHolati> holat() const override { return h; }
  void yangila(std::function<void(const RuxsatHolati&)> tayyor) override {
    ++soraldi;
    if (tayyor) tayyor(h);
  }
};

struct Sahta {
  AudioDevices::Inputs kirish;
  std::shared_future<void> qurilmaDarvozasi;  // when valid, the device list waits for it
  bool avto = false;
  std::optional<std::string> avtoRad;  // the system's words for a refused change
  const LoginItem* avtostart = nullptr;  // when set, the real entry the switch changes
  int avtoOrnatildi = 0;
  bool faol = false;
  std::optional<double> oxirgi;
  int tekshirildi = 0;
  std::mutex kalitMu;
  std::map<std::string, std::string> kalitlar;
  bool oqiXato = false;
  bool saqlaXato = false;
  std::shared_future<void> oqiDarvozasi;  // when valid, a key read waits for it
  std::vector<QUrl> ochildi;
  bool ochuvchiBor = true;
  int terminal = 0;
  int donat = 0;
  SahtaRuxsatlar ruxsatlar;
  std::atomic<bool> tarmoqBor{true};
};

class SozlamalarTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { installQtMainQueue(); }

  void SetUp() override {
    QGuiApplication::clipboard()->setText("foydalanuvchi nusxasi");
  }

  AsosiySozlamalar::Qismlari asosiyQismlari() {
    AsosiySozlamalar::Qismlari q;
    // A US keymap's "d" key; the other keys are named by their event.
    q.keysymOf = [](unsigned keycode) { return keycode == 40 ? 0x64ul : 0ul; };
    q.fon = ishchilar.fon();
    q.kirishlar = [this] {
      if (s.qurilmaDarvozasi.valid()) s.qurilmaDarvozasi.wait();
      return s.kirish;
    };
    q.avtoYoqilgan = [this] { return s.avtostart ? s.avtostart->isEnabled() : s.avto; };
    q.avtoOrnat = [this](bool on) -> std::optional<std::string> {
      ++s.avtoOrnatildi;
      if (s.avtostart) {
        const LoginItem::Natija n = s.avtostart->set(on);
        return n ? std::nullopt : std::optional(n.error().text);
      }
      if (s.avtoRad) return s.avtoRad;
      s.avto = on;
      return std::nullopt;
    };
    q.avtoFayl = "/uy/.config/autostart/zarvo.desktop";
    q.sozlamalar = ombor;
    q.ruxsatlar = &s.ruxsatlar;
    q.rejalashtir = rejalar.rejalashtiruvchi();
    q.yangilanishFaol = [this] { return s.faol; };
    q.oxirgiTekshiruv = [this] { return s.oxirgi; };
    q.hozirTekshir = [this] { ++s.tekshirildi; };
    q.soat = &Clock::system();
    return q;
  }
  QoshimchaSozlamalar::Qismlari qoshimchaQismlari() {
    QoshimchaSozlamalar::Qismlari q;
    q.och = [this](const QUrl& u) {
      s.ochildi.push_back(u);
      return s.ochuvchiBor;
    };
    q.terminalOch = [this] {
      ++s.terminal;
      return true;
    };
    q.resurslar = resurslar.path();
    q.logFayli = resurslar.path() / "log" / "Zarvo.log";
    q.sozlamalar = &sozlamalar;
    q.soat = &Clock::system();
    return q;
  }
  LlmSozlamalari::Qismlari llmQismlari() {
    LlmSozlamalari::Qismlari q;
    q.ishchilar = &sorovlar;
    q.sozlamalar = &sozlamalar;
    q.mijoz = std::make_shared<const LLMMijoz>([this] { return s.tarmoqBor.load(); }, LLMMijoz::Vaqtlar{0.05, 5, 5});
    q.kalitOqi = [this](const std::string& p) -> Result<std::string, Kalitlar::Xato> {
      if (s.oqiDarvozasi.valid()) s.oqiDarvozasi.wait();
      std::lock_guard l(s.kalitMu);
      if (s.oqiXato) return Error<Kalitlar::Xato>{Kalitlar::Xato::qulflangan, "kalitlar toʻplami qulflangan"};
      return s.kalitlar.count(p) ? s.kalitlar[p] : std::string();
    };
    q.kalitSaqla = [this](const std::string& p, const std::string& k) -> Result<void, Kalitlar::Xato> {
      std::lock_guard l(s.kalitMu);
      if (s.saqlaXato) return Error<Kalitlar::Xato>{Kalitlar::Xato::rad, "kod 5: rad etildi"};
      if (k.empty()) s.kalitlar.erase(p);
      else s.kalitlar[p] = k;
      return {};
    };
    return q;
  }

  // The page in its sheet, shown.
  void och(HotKeyConfig c = {40, CarbonMod::control | CarbonMod::option, "D"}) {
    if (!sheet) {
      asosiy = new AsosiySozlamalar(c, asosiyQismlari());
      sahifa = new SozlamalarVC(asosiy, new QoshimchaSozlamalar(qoshimchaQismlari(), new LlmSozlamalari(llmQismlari())),
                                [this] { ++s.donat; });
      sheet = std::make_unique<SozlamalarSheetVC>(sahifa);
      sheet->onYop = [this] {
        ++yopildi;
        sheet->done(QDialog::Rejected);
      };
    }
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    kalitKelsin();
  }
  // The key store is read off the main thread; the field takes input once the key has come.
  void kalitKelsin() {
    kut([&] { return !w<QLineEdit>("kalitMaydon")->isReadOnly(); });
  }
  std::string kalit(const std::string& p) {
    std::lock_guard l(s.kalitMu);
    return s.kalitlar.count(p) ? s.kalitlar[p] : std::string();
  }
  void yop() { sheet->done(QDialog::Rejected); }

  template <class T>
  T* w(const char* nom) {
    auto* x = sheet->findChild<T*>(nom);
    EXPECT_NE(x, nullptr) << nom;
    return x;
  }
  QString matn(const char* nom) { return w<QLabel>(nom)->text(); }
  QColor rangi(const char* nom) { return w<QLabel>(nom)->palette().color(QPalette::WindowText); }
  bool korinadi(const char* nom) { return w<QWidget>(nom)->isVisibleTo(sheet.get()); }

  void tugma(quint32 keycode, quint32 keysym, quint32 xHolat, Qt::Key key, Qt::KeyboardModifiers mods) {
    QKeyEvent e(QEvent::KeyPress, key, mods, keycode, keysym, xHolat);
    QApplication::sendEvent(sahifa, &e);
  }
  void kut(const std::function<bool()>& f) { ASSERT_TRUE(QTest::qWaitFor(f, 10000)); }
  // Message boxes close themselves and go at the next turn of the loop.
  static void ketsin() {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  void yangila() {
    for (auto* b : sheet->findChildren<QPushButton*>())
      if (b->text() == "Yangilash") b->click();
  }
  void qurilmalarKelsin() {
    kut([&] { return w<QComboBox>("micPopup")->isEnabled(); });
  }
  void tahrirTugadi(const char* nom, const QString& t) {
    auto* m = w<QLineEdit>(nom);
    m->setText(t);
    emit m->editingFinished();
  }
  void provayder(const std::string& id) {
    auto* p = w<QComboBox>("provayderPopup");
    const int i = p->findText(QString::fromStdString(provayderTop(id)->nom));
    ASSERT_GE(i, 1);
    p->setCurrentIndex(i);
    emit p->activated(i);
    kalitKelsin();
  }
  QStringList modellar() {
    QStringList l;
    auto* c = w<QComboBox>("modelCombo");
    for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
    return l;
  }

  test::TempHome home;
  test::TempDir resurslar;
  Defaults sozlamalar{home.path() / "defaults.json"};
  Defaults* ombor = &sozlamalar;  // the store the general part is given
  Sahta s;
  ManualClock soat;
  test::SahtaRejalar rejalar{soat};
  test::IpFon ishchilar;  // joined before the fakes above go
  WorkerGroup sorovlar{ishchilar.fon()};  // the provider's requests; stopped and joined first
  std::unique_ptr<SozlamalarSheetVC> sheet;
  SozlamalarVC* sahifa = nullptr;
  AsosiySozlamalar* asosiy = nullptr;
  int yopildi = 0;
};

// ---- Sheet ----

TEST_F(SozlamalarTest, SheetHeightFollowsThePageAndEscapeTayyorAndDonation) {
  och();
  qurilmalarKelsin();
  const int yopiq = sahifa->hujjatBalandligi(SozlamalarSheetVC::kEni);
  EXPECT_EQ(sheet->width(), 560);
  EXPECT_EQ(sheet->height(), std::clamp(yopiq, 240, 514) + 74);
  EXPECT_LE(sheet->height(), 588);

  // The advanced block makes the page taller than the limit: 514 + 74, and the page scrolls.
  w<BosiladiganYozuv>("qoshimchaLink")->bos();
  EXPECT_GT(sahifa->hujjatBalandligi(SozlamalarSheetVC::kEni), 514);
  EXPECT_EQ(sheet->height(), 588);
  kut([&] { return sahifa->verticalScrollBar()->maximum() > 0; });

  // The donation window opens over the sheet, which stays.
  w<QPushButton>("donatTugma")->click();
  EXPECT_EQ(s.donat, 1);
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(yopildi, 0);

  QTest::keyClick(sheet.get(), Qt::Key_Escape);
  EXPECT_EQ(yopildi, 1);
  EXPECT_FALSE(sheet->isVisible());
  och();
  w<QPushButton>("tayyorTugma")->click();
  EXPECT_EQ(yopildi, 2);
  EXPECT_FALSE(sheet->isVisible());
}

TEST_F(SozlamalarTest, APartWithAnEmptySeamIsRefusedByName) {
  auto xatosi = [](const std::function<void()>& yasa) {
    try {
      yasa();
    } catch (const std::invalid_argument& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  AsosiySozlamalar::Qismlari a = asosiyQismlari();
  a.avtoOrnat = nullptr;
  a.ruxsatlar = nullptr;
  EXPECT_EQ(xatosi([&] { AsosiySozlamalar x({}, a); }), "AsosiySozlamalar: boʻsh joylar: avtoOrnat, ruxsatlar");
  LlmSozlamalari::Qismlari l = llmQismlari();
  l.mijoz.reset();
  EXPECT_EQ(xatosi([&] { LlmSozlamalari x(l); }), "LlmSozlamalari: boʻsh joylar: mijoz");
  QoshimchaSozlamalar::Qismlari q = qoshimchaQismlari();
  q.terminalOch = nullptr;
  EXPECT_EQ(xatosi([&] { QoshimchaSozlamalar x(q, new LlmSozlamalari(llmQismlari())); }),
            "QoshimchaSozlamalar: boʻsh joylar: terminalOch");
  EXPECT_EQ(xatosi([&] { SozlamalarVC x(new AsosiySozlamalar({}, asosiyQismlari()), nullptr, {}); }),
            "SozlamalarVC: boʻsh joylar: qoshimcha, donat");
}

// ---- Hot key ----

TEST_F(SozlamalarTest, HotKeyCapture) {
  std::vector<HotKeyConfig> sorov;
  bool qabul = true;
  och();
  asosiy->onSave = [&](const HotKeyConfig& c) {
    sorov.push_back(c);
    return qabul;
  };
  EXPECT_EQ(matn("hotkeyChip"), "Ctrl+Alt+D");
  auto* ozgartir = w<FonliTugma>("hotkeyTugma");

  // Escape ends the capture, leaving the sheet open and the key as it was.
  ozgartir->click();
  EXPECT_TRUE(asosiy->yozilyaptimi());
  EXPECT_EQ(matn("hotkeyChip"), "Bosing…");
  EXPECT_EQ(ozgartir->text(), "Bekor");
  EXPECT_TRUE(korinadi("hotkeyIzoh"));
  tugma(9, 0xff1b, 0, Qt::Key_Escape, Qt::NoModifier);
  EXPECT_FALSE(asosiy->yozilyaptimi());
  EXPECT_EQ(matn("hotkeyChip"), "Ctrl+Alt+D");
  EXPECT_EQ(ozgartir->text(), "Oʻzgartirish");
  EXPECT_FALSE(korinadi("hotkeyIzoh"));
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(yopildi, 0);

  // "Bekor" cancels too.
  ozgartir->click();
  ozgartir->click();
  EXPECT_FALSE(asosiy->yozilyaptimi());
  EXPECT_FALSE(korinadi("hotkeyIzoh"));

  // Shift alone is not enough; modifier keys on their own are not the key.
  ozgartir->click();
  tugma(37, 0xffe3, 0, Qt::Key_Control, Qt::NoModifier);
  EXPECT_TRUE(asosiy->yozilyaptimi());
  EXPECT_FALSE(w<QLabel>("hotkeyIzoh")->text().contains("kamida"));
  tugma(40, 0x44, 0x1, Qt::Key_D, Qt::ShiftModifier);
  EXPECT_TRUE(asosiy->yozilyaptimi());
  EXPECT_EQ(matn("hotkeyIzoh"), "Ctrl, Alt yoki Super dan kamida bittasi kerak — yolgʻiz Shift yetmaydi.");
  EXPECT_EQ(rangi("hotkeyIzoh"), U::qizil);
  EXPECT_TRUE(sorov.empty());

  // A refused registration keeps the old key and says so in red.
  qabul = false;
  test::LogKuzatuvchi log;
  tugma(45, 0x6b, 0x4 | 0x8, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_FALSE(asosiy->yozilyaptimi());
  ASSERT_EQ(sorov.size(), 1u);
  EXPECT_EQ(matn("hotkeyChip"), "Ctrl+Alt+D");
  EXPECT_EQ(matn("hotkeyIzoh"),
            "Ctrl+Alt+K roʻyxatdan oʻtmadi — boshqa ilova band qilgan boʻlishi mumkin. Eski tugma ishlayapti.");
  EXPECT_EQ(rangi("hotkeyIzoh"), U::qizil);
  EXPECT_TRUE(korinadi("hotkeyIzoh"));
  EXPECT_NE(log.yangi().find("sozlamalar: tugma Ctrl+Alt+K roʻyxatdan oʻtmadi"), std::string::npos);

  // Ctrl+Shift+D is accepted with both modifiers.
  qabul = true;
  ozgartir->click();
  tugma(40, 0x44, 0x1 | 0x4, Qt::Key_D, Qt::ShiftModifier | Qt::ControlModifier);
  ASSERT_EQ(sorov.size(), 2u);
  EXPECT_EQ(sorov[1].keyCode, 40u);
  EXPECT_EQ(sorov[1].carbonModifiers, CarbonMod::control | CarbonMod::shift);
  EXPECT_EQ(sorov[1].label, "D");
  EXPECT_EQ(matn("hotkeyChip"), "Ctrl+Shift+D");
  EXPECT_EQ(asosiy->joriyHotkey().displayString(), "Ctrl+Shift+D");
  EXPECT_NE(log.yangi().find("sozlamalar: tugma Ctrl+Shift+D"), std::string::npos);
}

TEST_F(SozlamalarTest, ClosingTheSheetWhileCapturingGivesKeysBack) {
  och();
  QLineEdit maydon;
  maydon.show();
  w<FonliTugma>("hotkeyTugma")->click();
  QTest::keyClick(&maydon, Qt::Key_A);
  EXPECT_EQ(maydon.text(), "");
  yop();
  EXPECT_FALSE(asosiy->yozilyaptimi());
  QTest::keyClick(&maydon, Qt::Key_A);
  EXPECT_EQ(maydon.text(), "a");
}

// ---- Microphone ----

TEST_F(SozlamalarTest, MicrophoneListAndWarnings) {
  using K = MicDevice::Kind;
  const MicDevice ichki{"alsa_input.pci", "Ichki mikrofon", K::builtIn, false};
  const MicDevice bt{"bluez_input.aa", "Quloqchin", K::bluetooth, true};
  s.kirish = {AudioDevices::MicState::present, {ichki, bt}, bt};
  Prefs::setMicUID(sozlamalar, "usb-yoq");

  // The sound server answers late: the page shows at once, with nothing to choose meanwhile.
  std::promise<void> darvoza;
  s.qurilmaDarvozasi = darvoza.get_future().share();
  test::LogKuzatuvchi log;
  och();
  auto* popup = w<QComboBox>("micPopup");
  EXPECT_FALSE(popup->isEnabled());
  EXPECT_EQ(popup->count(), 1);
  darvoza.set_value();
  qurilmalarKelsin();

  ASSERT_EQ(popup->count(), 3);
  EXPECT_EQ(popup->itemText(0), "(tizim standarti)");
  EXPECT_EQ(popup->itemText(2).toStdString(), bt.listLabel());
  // A stored device that is gone: the default shows, the choice stays, one log line per showing.
  EXPECT_EQ(popup->currentIndex(), 0);
  EXPECT_EQ(Prefs::micUID(sozlamalar), "usb-yoq");
  EXPECT_NE(log.yangi().find("sozlamalar: saqlangan mikrofon topilmadi, standartga qaytildi"), std::string::npos);
  // The default is a Bluetooth device: its name, a line break and the warning, in red.
  EXPECT_EQ(matn("micWarning").toStdString(), "Tizim standarti: Quloqchin\n" + std::string(warning(K::bluetooth)));
  EXPECT_EQ(rangi("micWarning"), U::qizil);

  popup->setCurrentIndex(1);
  emit popup->activated(1);
  EXPECT_EQ(Prefs::micUID(sozlamalar), "alsa_input.pci");
  EXPECT_FALSE(korinadi("micWarning"));
  popup->setCurrentIndex(0);
  emit popup->activated(0);
  EXPECT_EQ(Prefs::micUID(sozlamalar), std::nullopt);

  // No input device, and no sound server at all: each its own words, in red.
  for (auto [holat, kutilgan] : {std::pair{AudioDevices::MicState::noDevice, "Mikrofon topilmadi. Qurilma ulanganini tekshiring."},
                                 std::pair{AudioDevices::MicState::noServer,
                                           "Ovoz serveriga ulanib boʻlmadi. PulseAudio yoki PipeWire ishlayotganini tekshiring."}}) {
    yop();
    s.kirish = {holat, {}, std::nullopt};
    och();
    qurilmalarKelsin();
    EXPECT_EQ(matn("micWarning"), kutilgan);
    EXPECT_EQ(rangi("micWarning"), U::qizil);
  }
}

// ---- Login, updates ----

TEST_F(SozlamalarTest, LoginSwitchAndUpdateLine) {
  och();
  auto* avto = w<Tugmacha>("avtoSwitch");
  EXPECT_FALSE(avto->isChecked());
  // The state it already has: nothing happens.
  avto->setChecked(false);
  emit avto->clicked(false);
  EXPECT_EQ(s.avtoOrnatildi, 0);

  avto->click();
  EXPECT_TRUE(s.avto);
  EXPECT_EQ(s.avtoOrnatildi, 1);

  // A refused change names the file and the system's reason.
  s.avtoRad = "remove /uy/.config/autostart/zarvo.desktop: Read-only file system";
  avto->click();
  EXPECT_TRUE(avto->isChecked());
  auto* xabar = sahifa->findChild<QMessageBox*>("avtoXabar");
  ASSERT_NE(xabar, nullptr);
  EXPECT_EQ(xabar->text(), "Avtomatik ishga tushirish sozlanmadi");
  EXPECT_EQ(xabar->informativeText(), "Autostart fayli oʻchirilmadi: /uy/.config/autostart/zarvo.desktop. Sabab: remove "
                                      "/uy/.config/autostart/zarvo.desktop: Read-only file system.");
  xabar->close();
  ketsin();

  EXPECT_EQ(matn("yangilanishIzoh"), "Bu nusxada avto-yangilanish oʻchiq");
  w<QPushButton>("yangilanishTugma")->click();
  EXPECT_EQ(s.tekshirildi, 1);
  yop();
  s.faol = true;
  och();
  EXPECT_EQ(matn("yangilanishIzoh"), "Avtomatik oʻrnatiladi · hali tekshirilmagan");
}

// On a full disk the settings file is not written: the page says so with the system's reason while
// it lasts, and turning launch at login on says the system's reason, not a guess.
TEST_F(SozlamalarTest, AFullDiskIsToldWithTheSystemsReasonWhileItLasts) {
  test::ToliqDisk disk;
  if (!disk.bormi()) GTEST_SKIP() << "no right to mount a small disk";
  std::filesystem::create_directory(disk.papka() / "autostart");
  Defaults toliq(disk.papka() / "defaults.json");
  ombor = &toliq;
  const LoginItem avtostart(disk.papka() / "autostart" / "zarvo.desktop", "/usr/bin/zarvo");
  disk.tolsin();
  och();
  EXPECT_FALSE(korinadi("yozishXatosi"));

  toliq.setBool("sinov", true);
  kut([&] { return korinadi("yozishXatosi"); });
  const std::string xato = matn("yozishXatosi").toStdString();
  EXPECT_TRUE(xato.starts_with("⚠️ Sozlamalar saqlanmadi: ")) << xato;
  EXPECT_NE(xato.find("No space left on device"), std::string::npos) << xato;
  EXPECT_EQ(rangi("yozishXatosi"), U::qizil);

  s.avtostart = &avtostart;
  w<Tugmacha>("avtoSwitch")->click();
  EXPECT_FALSE(w<Tugmacha>("avtoSwitch")->isChecked());
  auto* xabar = sahifa->findChild<QMessageBox*>("avtoXabar");
  ASSERT_NE(xabar, nullptr);
  EXPECT_TRUE(xabar->informativeText().contains("No space left on device")) << xabar->informativeText().toStdString();
  EXPECT_FALSE(xabar->informativeText().contains("huquqi"));
  xabar->close();
  ketsin();

  // Shown again, the page still says it; once a write goes through, it goes.
  yop();
  och();
  EXPECT_TRUE(korinadi("yozishXatosi"));
  disk.bosat();
  toliq.setBool("sinov", false);
  kut([&] { return !korinadi("yozishXatosi"); });
  w<Tugmacha>("avtoSwitch")->click();
  EXPECT_TRUE(avtostart.isEnabled());
  yop();
}

TEST_F(SozlamalarTest, PermissionBoxFollowsTheDesktop) {
  s.ruxsatlar.h = {false, true};
  och();
  EXPECT_EQ(matn("mikBelgi"), "○");
  EXPECT_EQ(rangi("mikBelgi"), U::matn4);
  EXPECT_EQ(matn("mikYozuv"), "Mikrofon ruxsati");
  EXPECT_EQ(matn("axBelgi"), "✓");
  EXPECT_EQ(rangi("axBelgi"), U::yashil);
  EXPECT_FALSE(korinadi("axTugma"));

  // The poll picks up a change while the page is shown, at its next turn.
  s.ruxsatlar.h = {true, false};
  rejalar.otkaz(1.4);
  QApplication::processEvents();
  EXPECT_EQ(matn("mikYozuv"), "Mikrofon ruxsati");
  rejalar.otkaz(0.1);
  kut([&] { return matn("mikYozuv") == "Mikrofon ruxsati berilgan"; });
  EXPECT_EQ(rangi("mikBelgi"), U::yashil);
  EXPECT_EQ(matn("axBelgi"), "○");
  ASSERT_TRUE(korinadi("axTugma"));
  w<FonliTugma>("axTugma")->click();
  auto* xabar = sahifa->findChild<QMessageBox*>("axXabar");
  ASSERT_NE(xabar, nullptr);
  EXPECT_EQ(xabar->informativeText().toStdString(), yordam({true, false}));
  xabar->close();
  ketsin();

  // Hidden, the page asks no more.
  yop();
  const int soraldi = s.ruxsatlar.soraldi;
  rejalar.otkaz(15);
  EXPECT_EQ(s.ruxsatlar.soraldi, soraldi);
}

// ---- Advanced options ----

TEST_F(SozlamalarTest, DisclosureAndPreferences) {
  och();
  auto* link = w<BosiladiganYozuv>("qoshimchaLink");
  EXPECT_EQ(link->text(), "Qoʻshimcha sozlamalar  ⌄");
  EXPECT_FALSE(korinadi("qoshimcha"));
  QTest::mouseClick(link, Qt::LeftButton);
  EXPECT_EQ(link->text(), "Qoʻshimcha sozlamalar  ⌃");
  EXPECT_TRUE(korinadi("qoshimcha"));
  // Closing and reopening the sheet keeps the block open.
  yop();
  och();
  EXPECT_TRUE(korinadi("qoshimcha"));
  QTest::mouseClick(link, Qt::LeftButton);
  EXPECT_FALSE(korinadi("qoshimcha"));
  EXPECT_EQ(link->text(), "Qoʻshimcha sozlamalar  ⌄");

  auto* mode = w<QComboBox>("modePopup");
  EXPECT_EQ(mode->itemText(1), "Sekin (belgima-belgi yozish) — qoʻyish ishlamasa");
  mode->setCurrentIndex(1);
  emit mode->activated(1);
  EXPECT_EQ(Prefs::insertMode(sozlamalar), InsertMode::slow);
  auto* apostrof = w<Tugmacha>("apostrofSwitch");
  apostrof->click();
  EXPECT_EQ(Prefs::apostrof(sozlamalar), Apostrof::oddiy);

  test::LogKuzatuvchi log;
  auto* diag = w<Tugmacha>("diagnostikaSwitch");
  diag->click();
  EXPECT_TRUE(Prefs::diagnostika(sozlamalar, Clock::system()));
  diag->click();
  EXPECT_FALSE(Prefs::diagnostika(sozlamalar, Clock::system()));
  const std::string yangi = log.yangi();
  EXPECT_LT(yangi.find("diagnostika rejimi: yoqildi (24 soat)"), yangi.find("diagnostika rejimi: oʻchirildi"));
  EXPECT_NE(yangi.find("diagnostika rejimi: oʻchirildi"), std::string::npos);

  // Values are read back at the next showing.
  yop();
  mode->setCurrentIndex(0);
  apostrof->setChecked(false);
  Prefs::setDiagnostika(sozlamalar, true, Clock::system());
  och();
  EXPECT_EQ(mode->currentIndex(), 1);
  EXPECT_TRUE(apostrof->isChecked());
  EXPECT_TRUE(diag->isChecked());
}

// With every part of the page shown, Tab walks it top down, a row left to right, through the
// advanced block and its AI part to the sheet's buttons.
TEST_F(SozlamalarTest, TabFollowsThePage) {
  och();
  QTest::mouseClick(w<BosiladiganYozuv>("qoshimchaLink"), Qt::LeftButton);
  provayder("custom");
  ASSERT_TRUE(korinadi("xosQator"));
  ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
  const auto yol = test::tabWalk(QApplication::focusWidget());
  EXPECT_EQ(test::readingOrderBreak(yol), "") << test::stopNames(yol);
  const std::string nomlar = test::stopNames(yol);
  std::size_t oldingi = 0;
  for (const char* nom : {"«Matn kiritish usuli»", "«Sunʼiy intellekt (ixtiyoriy)»", "«Base URL»", "«Ulanishni tekshirish»",
                          "«Log faylini ochish…»", "«Tayyor»"}) {
    const std::size_t i = nomlar.find(nom);
    EXPECT_NE(i, std::string::npos) << nom << " is not a stop: " << nomlar;
    if (i == std::string::npos) continue;
    EXPECT_GE(i, oldingi) << nom;
    oldingi = i;
  }
}

TEST_F(SozlamalarTest, LogLicencesAndUninstall) {
  och();
  auto tugmasi = [&](const QString& t) {
    for (auto* b : sheet->findChildren<QPushButton*>())
      if (b->text() == t) return b;
    return static_cast<QPushButton*>(nullptr);
  };

  // The log is made when missing, then opened.
  const std::filesystem::path logFayli = resurslar.path() / "log" / "Zarvo.log";
  std::filesystem::create_directories(logFayli.parent_path());
  tugmasi("Log faylini ochish…")->click();
  EXPECT_TRUE(std::filesystem::exists(logFayli));
  ASSERT_EQ(s.ochildi.size(), 1u);
  EXPECT_EQ(s.ochildi[0], QUrl::fromLocalFile(QString::fromStdString(logFayli.string())));

  test::LogKuzatuvchi log;
  tugmasi("Litsenziyalar…")->click();
  EXPECT_EQ(s.ochildi.size(), 1u);
  EXPECT_NE(log.yangi().find("XATO: Litsenziyalar.txt bundle'da yoʻq"), std::string::npos);
  // A table as the shipped file has, whose columns line up only in a fixed-width font.
  const std::string litsenziya =
      "kutubxona / library          litsenziya / licence\n"
      "---------------------------  ---------------------------\n"
      "whisper.cpp                  MIT\n"
      "Qt 6 (Core, Gui, Widgets)    LGPL-3.0-only or GPL-2.0/3.0\n";
  std::ofstream(resurslar.path() / "Litsenziyalar.txt") << litsenziya;
  tugmasi("Litsenziyalar…")->click();
  ASSERT_EQ(s.ochildi.size(), 2u);
  EXPECT_TRUE(s.ochildi[1].toLocalFile().endsWith("/Litsenziyalar.txt"));

  // A desktop with no application for text files: the licences in a window of ours, the log's place
  // in words.
  s.ochuvchiBor = false;
  tugmasi("Litsenziyalar…")->click();
  QDialog* oyna = nullptr;
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->isVisible() && t->windowTitle() == "Litsenziyalar") oyna = qobject_cast<QDialog*>(t);
  ASSERT_NE(oyna, nullptr);
  auto* matnKorinishi = oyna->findChild<QPlainTextEdit*>();
  ASSERT_NE(matnKorinishi, nullptr);
  EXPECT_EQ(matnKorinishi->toPlainText().toStdString(), litsenziya);
  EXPECT_TRUE(matnKorinishi->isReadOnly());
  EXPECT_TRUE(QFontInfo(matnKorinishi->font()).fixedPitch()) << "columns of the licence texts line up";
  EXPECT_TRUE(oyna->grab().save(QString(ZARVO_ARTEFAKTLAR) + "/litsenziyalar_offscreen.png"));
  oyna->close();
  tugmasi("Log faylini ochish…")->click();
  QMessageBox* xabar = nullptr;
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->isVisible() && t->objectName() == "logXabar") xabar = qobject_cast<QMessageBox*>(t);
  ASSERT_NE(xabar, nullptr);
  EXPECT_TRUE(xabar->informativeText().contains(QString::fromStdString(logFayli.string())));
  xabar->close();
  s.ochuvchiBor = true;

  std::ofstream(resurslar.path() / "uninstall.sh") << "exit 0\n";
  const std::string kutilgan = "sh '" + (resurslar.path() / "uninstall.sh").string() + "'";
  for (bool nusxala : {false, true}) {
    tugmasi("Ilovani oʻchirish…")->click();
    auto* xabar = sahifa->findChild<QMessageBox*>("ochirishXabar");
    ASSERT_NE(xabar, nullptr);
    EXPECT_EQ(xabar->text(), "Zarvo'ni oʻchirish");
    EXPECT_TRUE(xabar->informativeText().endsWith(QString::fromStdString("\n\n" + kutilgan)));
    for (auto* b : xabar->buttons())
      if (b->text() == (nusxala ? "Buyruqni nusxalash" : "Bekor qilish")) b->click();
    ketsin();
    if (!nusxala) {
      EXPECT_EQ(QGuiApplication::clipboard()->text(), "foydalanuvchi nusxasi");
      EXPECT_EQ(s.terminal, 0);
    }
  }
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), kutilgan);
  EXPECT_EQ(s.terminal, 1);
}

// ---- AI provider ----

// A loopback provider: model lists per path, an event stream for chats.
struct Provayderim {
  std::mutex mu;
  std::map<std::string, std::string> royxat;  // path -> body
  std::string oqim = "data: {\"choices\":[{\"delta\":{\"content\":\"ha\"}}]}\n\ndata: [DONE]\n\n";
  std::shared_future<void> darvoza;  // holds the answers to paths that start with kutadigan
  std::string kutadigan = "/";
  HttpTestServer server{[this](const HttpTestRequest& r) {
    std::string body;
    std::shared_future<void> d;
    {
      std::lock_guard l(mu);
      d = darvoza;
      if (r.target.ends_with("/chat/completions")) return HttpTestResponse::events(oqim);
      for (auto& [yol, b] : royxat)
        if (r.target.starts_with(yol)) body = b;
    }
    if (d.valid() && r.target.starts_with(kutadigan)) d.wait();
    return HttpTestResponse::text(200, body, "application/json");
  }};
};

TEST_F(SozlamalarTest, ModelListReplacementAndNotification) {
  Provayderim pr;
  pr.royxat["/a/models"] = R"({"data":[{"id":"m-yangi"},{"id":"m-ikki"}]})";
  int xabarlar = 0;
  auto kuzat = NotificationCenter::shared().observe(llmSozlamaSaqlandi, [&] { ++xabarlar; });
  och();
  w<BosiladiganYozuv>("qoshimchaLink")->bos();

  provayder("custom");
  EXPECT_TRUE(korinadi("xosQator"));
  EXPECT_EQ(w<QLineEdit>("baseURLMaydon")->text(), "");
  EXPECT_GE(xabarlar, 1);
  // Nothing to ask with yet.
  yangila();
  EXPECT_EQ(matn("modelHolati"), "Avval API kalitni kiriting");

  w<QComboBox>("modelCombo")->setEditText("m-eski");
  tahrirTugadi("baseURLMaydon", QString::fromStdString(pr.server.url("/a")));
  EXPECT_EQ(matn("modelHolati"), "Avval API kalitni kiriting");
  // Leaving the key field fetches the list; the key is stored trimmed.
  const int oldin = xabarlar;
  tahrirTugadi("kalitMaydon", "  sk-1 \t");
  EXPECT_GT(xabarlar, oldin);
  kut([&] { return kalit("custom") == "sk-1"; });
  kut([&] { return matn("modelHolati") == "2 ta model"; });
  EXPECT_EQ(modellar(), (QStringList{"m-yangi", "m-ikki"}));
  EXPECT_EQ(LLMSozlama::keshdagiModellar(sozlamalar, "custom"), (std::vector<std::string>{"m-yangi", "m-ikki"}));

  // The stored name is not offered: the first entry is.
  EXPECT_TRUE(korinadi("eskirganQator"));
  EXPECT_EQ(matn("eskirganYozuv"), "«m-eski» provayder roʻyxatida yoʻq. Mavjud: «m-yangi»");
  EXPECT_EQ(w<FonliTugma>("eskirganTugma")->text(), "«m-yangi»ga oʻtish");
  test::LogKuzatuvchi log;
  w<FonliTugma>("eskirganTugma")->click();
  EXPECT_FALSE(korinadi("eskirganQator"));
  EXPECT_EQ(w<QComboBox>("modelCombo")->currentText(), "m-yangi");
  EXPECT_EQ(LLMSozlama::model(sozlamalar), "m-yangi");
  EXPECT_NE(log.yangi().find("sozlamalar: model m-yangi ga oʻtildi"), std::string::npos);

  // An empty model name is never "missing from the list".
  w<QComboBox>("modelCombo")->setEditText("");
  yangila();
  kut([&] { return matn("modelHolati") == "2 ta model"; });
  EXPECT_FALSE(korinadi("eskirganQator"));

  // A provider without a list.
  {
    std::lock_guard l(pr.mu);
    pr.royxat["/a/models"] = R"({"data":[]})";
  }
  yangila();
  kut([&] { return matn("modelHolati") == "Bu provayder model roʻyxatini bermaydi — nomni qoʻlda yozing"; });

  // "— tanlanmagan —" empties the block; the key stays stored.
  const int oldin2 = xabarlar;
  auto* p = w<QComboBox>("provayderPopup");
  p->setCurrentIndex(0);
  emit p->activated(0);
  EXPECT_GT(xabarlar, oldin2);
  EXPECT_EQ(LLMSozlama::tanlanganID(sozlamalar), "");
  EXPECT_EQ(w<QLineEdit>("kalitMaydon")->text(), "");
  EXPECT_EQ(w<QLineEdit>("baseURLMaydon")->text(), "");
  EXPECT_EQ(w<QComboBox>("modelCombo")->currentText(), "");
  EXPECT_EQ(matn("modelHolati"), "");
  EXPECT_FALSE(korinadi("xosQator"));
  EXPECT_FALSE(korinadi("eskirganQator"));
  EXPECT_EQ(kalit("custom"), "sk-1");
}

TEST_F(SozlamalarTest, AnAnswerForAProviderLeftBehindIsDropped) {
  Provayderim pr;
  pr.royxat["/birinchi/models"] = R"({"data":[{"id":"birinchi-model"}]})";
  pr.royxat["/ikkinchi/models"] = R"({"data":[{"id":"ikkinchi-model"}]})";
  std::promise<void> darvoza;
  pr.darvoza = darvoza.get_future().share();
  pr.kutadigan = "/birinchi";
  och();
  provayder("custom");
  tahrirTugadi("baseURLMaydon", QString::fromStdString(pr.server.url("/birinchi")));
  tahrirTugadi("kalitMaydon", "k");
  EXPECT_EQ(matn("modelHolati"), "Modellar olinmoqda…");
  ASSERT_TRUE(pr.server.waitForRequests(1));

  // Another provider (no key stored for it: nothing is asked), then back with another address,
  // whose answer comes first; the first answer comes after it.
  provayder("openai");
  provayder("custom");
  tahrirTugadi("baseURLMaydon", QString::fromStdString(pr.server.url("/ikkinchi")));
  kut([&] { return matn("modelHolati") == "1 ta model"; });
  // The first answer comes, reaches the page and is dropped.
  darvoza.set_value();
  ishchilar.tugashiniKut();
  QApplication::processEvents();
  EXPECT_EQ(matn("modelHolati"), "1 ta model");
  EXPECT_EQ(modellar(), QStringList{"ikkinchi-model"});
  EXPECT_EQ(LLMSozlama::keshdagiModellar(sozlamalar, "custom"), std::vector<std::string>{"ikkinchi-model"});
}

// The key store may take its time (a keyring that does not answer): the page stays in use, the field
// says the key is being read and takes no input, and hiding the page then writes nothing over the key.
TEST_F(SozlamalarTest, AKeyBeingReadIsShownAsSuchAndNeverWrittenOver) {
  {
    std::lock_guard l(s.kalitMu);
    s.kalitlar["openai"] = "sk-saqlangan";
  }
  LLMSozlama::provayderniTanla(sozlamalar, "openai");
  std::promise<void> darvoza;
  s.oqiDarvozasi = darvoza.get_future().share();
  asosiy = new AsosiySozlamalar({40, CarbonMod::control | CarbonMod::option, "D"}, asosiyQismlari());
  sahifa = new SozlamalarVC(asosiy, new QoshimchaSozlamalar(qoshimchaQismlari(), new LlmSozlamalari(llmQismlari())),
                            [] {});
  sheet = std::make_unique<SozlamalarSheetVC>(sahifa);
  sheet->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
  auto* maydon = w<QLineEdit>("kalitMaydon");
  EXPECT_TRUE(maydon->isReadOnly());
  EXPECT_EQ(maydon->text(), "");
  EXPECT_EQ(maydon->placeholderText(), "API kalit oʻqilmoqda…");
  yop();
  sheet->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));

  darvoza.set_value();
  kalitKelsin();
  EXPECT_EQ(maydon->text(), "sk-saqlangan");
  EXPECT_EQ(maydon->placeholderText(), "API kalit");
  yop();
  ishchilar.tugashiniKut();
  EXPECT_EQ(kalit("openai"), "sk-saqlangan");
}

TEST_F(SozlamalarTest, KeyStoreFailureAndRefusedKey) {
  Provayderim pr;
  int xabarlar = 0;
  auto kuzat = NotificationCenter::shared().observe(llmSozlamaSaqlandi, [&] { ++xabarlar; });
  och();
  provayder("custom");
  tahrirTugadi("baseURLMaydon", QString::fromStdString(pr.server.url("/v1")));
  s.saqlaXato = true;
  w<QComboBox>("modelCombo")->setEditText("model-x");
  const int oldin = xabarlar;
  tahrirTugadi("kalitMaydon", "sk-2");
  kut([&] {
    return matn("tekshirNatija") == "⚠️ Kalit kalitlar omboriga saqlanmadi (kod 5: rad etildi). Qayta kiritib koʻring.";
  });
  EXPECT_EQ(rangi("tekshirNatija"), U::matn2);
  EXPECT_EQ(LLMSozlama::model(sozlamalar), "model-x");
  EXPECT_GT(xabarlar, oldin);

  s.saqlaXato = false;
  tahrirTugadi("kalitMaydon", "sk-\x7f" "3");
  EXPECT_EQ(matn("tekshirNatija").toStdString(), "⚠️ " + LLMXato::of(LLMXato::Tur::kalitYaroqsiz).xabar());
  EXPECT_EQ(kalit("custom"), "");
  tahrirTugadi("kalitMaydon", "sk-3");
  kut([&] { return kalit("custom") == "sk-3"; });

  // A key that could not be read shows an empty field and says why, not that none is stored; hiding
  // the page must not delete the stored one.
  yop();
  s.oqiXato = true;
  och();
  EXPECT_EQ(w<QLineEdit>("kalitMaydon")->text(), "");
  EXPECT_EQ(matn("tekshirNatija").toStdString(),
            "⚠️ API kalitni kalitlar omboridan oʻqib boʻlmadi: kalitlar ombori qulflangan. Uni oching va qayta urinib "
            "koʻring.");
  yop();
  ishchilar.tugashiniKut();
  EXPECT_EQ(kalit("custom"), "sk-3");
}

TEST_F(SozlamalarTest, ConnectionTest) {
  Provayderim pr;
  och();
  auto* tekshir = w<FonliTugma>("tekshirTugma");
  tekshir->click();
  EXPECT_EQ(matn("tekshirNatija"), "Avval provayderni tanlang");

  provayder("custom");
  tahrirTugadi("baseURLMaydon", QString::fromStdString(pr.server.url("/v1")));
  w<QComboBox>("modelCombo")->setEditText("m");
  tekshir->click();
  kut([&] { return tekshir->isEnabled(); });
  EXPECT_EQ(matn("tekshirNatija").toStdString(), "⚠️ " + LLMXato::of(LLMXato::Tur::kalitYoq).xabar());

  tahrirTugadi("kalitMaydon", "sk");
  tekshir->click();
  EXPECT_EQ(matn("tekshirNatija"), "Tekshirilmoqda…");
  EXPECT_FALSE(tekshir->isEnabled());
  kut([&] { return tekshir->isEnabled(); });
  EXPECT_EQ(matn("tekshirNatija"), "✓ Ulanish ishlayapti");
  // The model list the key's arrival asks for may come in after the test's request.
  const auto sorovlar = pr.server.requests();
  const auto sinov = std::find_if(sorovlar.rbegin(), sorovlar.rend(),
                                  [](const auto& r) { return r.target.ends_with("/chat/completions"); });
  ASSERT_NE(sinov, sorovlar.rend());
  EXPECT_NE(sinov->body.find("Faqat «ha» deb javob ber."), std::string::npos);
  EXPECT_NE(sinov->body.find("\"Salom\""), std::string::npos);

  // A stream that ends without any text.
  {
    std::lock_guard l(pr.mu);
    pr.oqim = "data: [DONE]\n\n";
  }
  tekshir->click();
  kut([&] { return tekshir->isEnabled(); });
  EXPECT_EQ(matn("tekshirNatija").toStdString(), "⚠️ " + LLMXato::of(LLMXato::Tur::javobOqilmadi).xabar());

  // A provider that cannot be reached: the model list under the model field meets the failure
  // first; the check's answer beside its button says it, and the page says it once. A local server
  // that is not running refuses, which is not a lost network; no text was being processed, so none
  // "stayed raw".
  const struct {
    std::string base;
    bool tarmoqBor;
    std::string xabar;
  } cases[] = {
      // https: the key goes to a plain-http address elsewhere only after a question.
      {test::closedPortUrl("/v1"), true, "⚠️ Serverga ulanib boʻlmadi. Internetni tekshirib, qayta urinib koʻring."},
      {"https" + test::unresolvableUrl("/v1").substr(4), true, "⚠️ Server topilmadi. Internetni tekshirib, qayta urinib koʻring."},
      {"https" + test::unresolvableUrl("/v2").substr(4), false, "⚠️ Internetga ulanish yoʻq."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base);
    s.tarmoqBor = c.tarmoqBor;
    tahrirTugadi("baseURLMaydon", QString::fromStdString(c.base));
    kut([&] { return matn("modelHolati").toStdString() == c.xabar; });
    tekshir->click();
    kut([&] { return tekshir->isEnabled(); });
    EXPECT_EQ(matn("tekshirNatija").toStdString(), c.xabar);
    EXPECT_EQ(matn("modelHolati").toStdString(), "");
  }
}

TEST_F(SozlamalarTest, PlainHttpAddressIsKeptOnlyAfterTheUserAgrees) {
  Provayderim pr;
  och();
  w<BosiladiganYozuv>("qoshimchaLink")->bos();
  provayder("custom");
  EXPECT_FALSE(korinadi("ochiqOgohlantirish"));
  // No key is typed: nothing may leave the machine in this test.
  tahrirTugadi("baseURLMaydon", "http://api.example.com/v1");
  EXPECT_TRUE(korinadi("ochiqOgohlantirish"));
  auto* savol = sahifa->findChild<QMessageBox*>("ochiqSavol");
  ASSERT_NE(savol, nullptr);
  EXPECT_EQ(LLMSozlama::baseURL(sozlamalar), "");
  // The address is the user's text: shown as written, never as markup.
  for (auto* l : savol->findChildren<QLabel*>()) EXPECT_EQ(l->textFormat(), Qt::PlainText);
  for (auto* b : savol->buttons())
    if (b->text() == "Bekor qilish") b->click();
  ketsin();
  EXPECT_EQ(w<QLineEdit>("baseURLMaydon")->text(), "");
  EXPECT_EQ(LLMSozlama::baseURL(sozlamalar), "");

  tahrirTugadi("baseURLMaydon", "http://api.example.com/v1");
  savol = sahifa->findChild<QMessageBox*>("ochiqSavol");
  ASSERT_NE(savol, nullptr);
  for (auto* b : savol->buttons())
    if (b->text() == "Saqlash") b->click();
  ketsin();
  EXPECT_EQ(LLMSozlama::baseURL(sozlamalar), "http://api.example.com/v1");
  EXPECT_EQ(pr.server.requests().size(), 0u);

  // Loopback is this machine: no warning, no question.
  tahrirTugadi("baseURLMaydon", QString::fromStdString(pr.server.url("/v1")));
  EXPECT_FALSE(korinadi("ochiqOgohlantirish"));
  EXPECT_EQ(sahifa->findChild<QMessageBox*>("ochiqSavol"), nullptr);
  EXPECT_EQ(LLMSozlama::baseURL(sozlamalar), pr.server.url("/v1"));
}

// ---- The sheet from the keyboard and for screen readers ----

// Every showing starts scrolled to the top with the keyboard on the first control, wherever the
// last showing left them.
TEST_F(SozlamalarTest, EveryShowingStartsOnTheFirstControlAtTheTop) {
  och();
  QTest::mouseClick(w<BosiladiganYozuv>("qoshimchaLink"), Qt::LeftButton);
  QApplication::processEvents();
  QWidget* birinchi = w<QWidget>("hotkeyTugma");
  EXPECT_EQ(sheet->focusWidget(), birinchi);
  for (auto* b : sheet->findChildren<QPushButton*>()) {
    if (b->text() != "Log faylini ochish…") continue;
    b->setFocus();
    sahifa->ensureWidgetVisible(b);
  }
  ASSERT_NE(sheet->focusWidget(), birinchi);
  ASSERT_GT(sahifa->verticalScrollBar()->value(), 0) << "the advanced block makes the page scroll";
  yop();
  och();
  EXPECT_EQ(sheet->focusWidget(), birinchi);
  EXPECT_EQ(sahifa->verticalScrollBar()->value(), 0);
}

// Return in a field commits that field and presses no button: no button of the sheet is its
// default, so a key typed and entered never starts, say, the update check.
TEST_F(SozlamalarTest, ReturnInAFieldCommitsItAndPressesNoButton) {
  Provayderim pr;
  och();
  w<BosiladiganYozuv>("qoshimchaLink")->bos();
  provayder("custom");
  for (auto* b : sheet->findChildren<QAbstractButton*>()) {
    if (auto* p = qobject_cast<QPushButton*>(b)) EXPECT_FALSE(p->autoDefault() || p->isDefault()) << p->text().toStdString();
    QObject::connect(b, &QAbstractButton::clicked, sheet.get(),
                     [b] { ADD_FAILURE() << "pressed: " << b->accessibleName().toStdString() << b->text().toStdString(); });
  }
  const auto maydonlar = sheet->findChildren<QLineEdit*>();
  ASSERT_GE(maydonlar.size(), 3) << "the key, the Base URL and the model's editor";
  for (QLineEdit* m : maydonlar) {
    if (!m->isVisibleTo(sheet.get())) continue;
    SCOPED_TRACE(m->accessibleName().toStdString());
    m->setFocus();
    QTest::keyClick(m, Qt::Key_Return);
    ketsin();
  }
  EXPECT_EQ(s.tekshirildi, 0);
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(yopildi, 0);

  auto* manzil = w<QLineEdit>("baseURLMaydon");
  manzil->setFocus();
  manzil->setText(QString::fromStdString(pr.server.url("/v1")));
  QTest::keyClick(manzil, Qt::Key_Return);
  EXPECT_EQ(LLMSozlama::baseURL(sozlamalar), pr.server.url("/v1"));
}

// Every control of the sheet, the advanced block and its AI part included, is announced by words
// (the label beside it), not by its object name or, for a list, only the value it shows.
TEST_F(SozlamalarTest, EveryControlIsNamedInWords) {
  och();
  QTest::mouseClick(w<BosiladiganYozuv>("qoshimchaLink"), Qt::LeftButton);
  provayder("custom");
  EXPECT_EQ(test::unnamedControls(sheet.get()), "");
  EXPECT_EQ(w<QComboBox>("micPopup")->accessibleName(), "Mikrofon");
  EXPECT_EQ(w<Tugmacha>("diagnostikaSwitch")->accessibleName(), "Diagnostika rejimi (24 soat)");
  // The combo's own editor is named too, and a permission's mark says its state in words.
  EXPECT_EQ(w<QComboBox>("modelCombo")->lineEdit()->accessibleName(), "Model");
  s.ruxsatlar.h.mikrofon = true;
  yop();
  och();
  EXPECT_EQ(w<QLabel>("mikBelgi")->accessibleName(), "Berilgan");
  EXPECT_EQ(w<QLabel>("axBelgi")->accessibleName(), "Berilmagan");
  EXPECT_EQ(test::unnamedControls(sheet.get()), "");
}

// The insert-mode list is as wide as its longest choice (and no narrower than designed), inside the
// sheet.
TEST_F(SozlamalarTest, TheInsertModeListFitsItsLongestChoice) {
  och();
  QTest::mouseClick(w<BosiladiganYozuv>("qoshimchaLink"), Qt::LeftButton);
  QApplication::processEvents();
  auto* mode = w<QComboBox>("modePopup");
  EXPECT_GE(mode->width(), 240);
  for (int i = 0; i < mode->count(); ++i) {
    QStyleOptionComboBox opt;
    opt.initFrom(mode);
    const QFontMetrics fm(mode->font());
    const QSize matn(fm.horizontalAdvance(mode->itemText(i)), fm.height());
    EXPECT_GE(mode->width(), mode->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, matn, mode).width())
        << mode->itemText(i).toStdString();
  }
  EXPECT_LE(mode->mapTo(sheet.get(), QPoint(mode->width(), 0)).x(), sheet->width() - 24);
}

TEST(OchiqManzil, OnlyPlainHttpToAnotherHostIsInTheClear) {
  const std::pair<const char*, bool> hollar[] = {
      {"http://api.example.com/v1", true},  {"HTTP://Example.com", true},      {"http://10.0.0.5:8080", true},
      {"http://127.evil.com/v1", true},     {"http://user@127.0.0.1.x/", true}, {"https://api.example.com", false},
      {"http://127.0.0.1:11434/v1", false}, {"http://localhost/v1", false},     {"http://LOCALHOST.:80", false},
      {"http://[::1]:8080/v1", false},      {"ftp://example.com", false},       {"", false},
  };
  for (const auto& [url, kutilgan] : hollar) EXPECT_EQ(ochiqYuboriladimi(url), kutilgan) << url;
}

}  // namespace
}  // namespace zarvo
