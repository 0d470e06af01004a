/*
 * Builds the general settings page and keeps it in step with the system through the functions and
 * objects in q_. The constructor lays out the groups, korsatiladi refreshes them each time the
 * page is shown and starts the permission timer, and yashirildi stops the timer and any key
 * capture. Slow answers come back through callbacks that hold a QPointer, because the page may be
 * gone by then. Capturing a hot key puts an event filter on the whole application, tracked by
 * filtrOrnatilgan_, while yozilyapti_ drives the texts. Messages that change the page's height are
 * reported through onBalandlik.
 */
#include "ui/sozlamalar/sozlamalar_asosiy.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/hot_key_yollari.h"
#include "app/ruxsatlar.h"
#include "ui/vidjetlar/zarvo_uslub.h"
#include "core/bos_joylar.h"
#include "core/main_queue.h"
#include "core/prefs.h"
#include "ui/vidjetlar/vaqt_format.h"
#include "core/vumra_log.h"
#include "ui/vidjetlar/xabar_oynasi.h"
#include "ui/sozlamalar/sozlamalar_qurilish.h"
#include "ui/vidjetlar/tugmacha.h"

namespace zarvo {
namespace {

constexpr const char* kHotkeyIzoh = "Ctrl, Alt yoki Super (Shift qoʻshsa boʻladi) + tugma. Bekor qilish: Esc";
constexpr const char* kModifikatorYetmaydi = "Ctrl, Alt yoki Super dan kamida bittasi kerak — yolgʻiz Shift yetmaydi.";
constexpr unsigned long kEscapeKeysym = 0xff1b;
constexpr const char* kGnomegaQosh = "GNOME'ga qoʻshish";
constexpr const char* kGnomedanOlibTashla = "GNOME'dan olib tashlash";

// Keys that only modify others; their own presses are not a hot key.
bool modifikatorTugmasi(const QKeyEvent* e) {
  // Qt's key names are tried first, then the native keysym, which catches modifiers that Qt
  // reports under some other key: 0xfe03, for one, lies within the second range below.
  switch (e->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
      return true;
    default:
      break;
  }
  // XK_Shift_L … XK_Hyper_R, and the ISO level shifts.
  const quint32 ks = e->nativeVirtualKey();
  return (ks >= 0xffe1 && ks <= 0xffee) || (ks >= 0xfe01 && ks <= 0xfe13);
}

}  // namespace

// Pairs each part with its name for the completeness check. hotKeyYollari alone goes through
// ixtiyoriy, and the page tests it for null before use; the others are used without a test, so a
// new part used that way belongs in this list as well.
std::vector<std::string> AsosiySozlamalar::Qismlari::bosJoylar() const {
  return bosJoylariniTop(*this, joy("keysymOf", keysymOf), joy("fon", fon), joy("kirishlar", kirishlar),
                         joy("avtoYoqilgan", avtoYoqilgan), joy("avtoOrnat", avtoOrnat), joy("avtoFayl", avtoFayl),
                         joy("ruxsatlar", ruxsatlar), joy("rejalashtir", rejalashtir), joy("yangilanishFaol", yangilanishFaol),
                         joy("oxirgiTekshiruv", oxirgiTekshiruv), joy("hozirTekshir", hozirTekshir), joy("soat", soat),
                         joy("sozlamalar", sozlamalar), ixtiyoriy(hotKeyYollari));
}

// Takes the parts over and builds the page in its idle state. Device list, permissions, login
// switch and update note are filled only by korsatiladi, so constructing the page does not query
// them.
AsosiySozlamalar::AsosiySozlamalar(HotKeyConfig joriy, Qismlari q, QWidget* ota)
    : SozlamalarSahifasi(ota), q_(toliq("AsosiySozlamalar", std::move(q))), joriyHotkey_(std::move(joriy)) {
  auto* stek = new QVBoxLayout(this);
  stek->setContentsMargins(0, 0, 0, 0);
  stek->setSpacing(22);
  // First in the layout, so a failed write is seen above all the groups; it takes no room while
  // hidden.
  yozishXatosi_ = U::yozuv({}, 14, QFont::Normal, U::qizil, this);
  yozishXatosi_->setObjectName("yozishXatosi");
  yozishXatosi_->setWordWrap(true);
  yozishXatosi_->hide();
  stek->addWidget(yozishXatosi_);
  // A write may fail on any thread; the page shows it on the main one.
  yozilishKuzatuvi_ = NotificationCenter::shared().observe(sozlamalarYozilishi, [zaif = QPointer(this)] {
    postToMain([zaif] {
      if (zaif) zaif->yozishXatosiniKorsat();
    });
  });
  // The groups join the page in reading order, which Tab follows.
  stek->addLayout(hotkeyQatoriniQur());
  stek->addLayout(mikrofonniQur());
  stek->addLayout(kirishQatoriniQur());
  stek->addLayout(yangilanishlarniQur());
  stek->addWidget(ruxsatlarniQur());
  // Gives the chip, the button and the hint their first texts, which the builders left empty.
  hotkeyniYangila();
  // Shows a failure that happened before the observer above was registered.
  yozishXatosiniKorsat();
}

// Builds the hot key group: the row with chip and button, the hint, the text on how the key
// reaches the program, the compositor line and the GNOME button. Which of the last three are seen
// is decided in hotKeyYoliniYangila.
QLayout* AsosiySozlamalar::hotkeyQatoriniQur() {
  auto* guruh = new QVBoxLayout;
  guruh->setSpacing(6);
  auto* qator = new QHBoxLayout;
  qator->setSpacing(16);
  auto* ustun = new QVBoxLayout;
  ustun->setSpacing(2);
  ustun->addWidget(U::yozuv("Diktovka tugmasi", 17, QFont::Normal, U::matn, this));
  auto* izoh = U::yozuv("Istalgan ilovada shu tugmani bosing", 14, QFont::Normal, U::matn2, this);
  // Wider fonts than the designed one would otherwise push the chip and the button out of the row.
  izoh->setWordWrap(true);
  ustun->addWidget(izoh);
  qator->addLayout(ustun, 1);
  auto* chip = new RangliQuti(U::yumshoqFon, 8, this);
  chip->setMinimumWidth(76);
  auto* chipIchi = new QHBoxLayout(chip);
  chipIchi->setContentsMargins(14, 8, 14, 8);
  hotkeyBelgisi_ = U::yozuv({}, 18, QFont::DemiBold, U::matn, chip);
  hotkeyBelgisi_->setObjectName("hotkeyChip");
  hotkeyBelgisi_->setAlignment(Qt::AlignCenter);
  chipIchi->addWidget(hotkeyBelgisi_);
  chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  qator->addWidget(chip, 0, Qt::AlignVCenter);
  hotkeyTugma_ = U::ikkilamchiTugma("Oʻzgartirish", [this] { yozishniAlmashtir(); }, 40, 15, U::matn, this);
  hotkeyTugma_->setObjectName("hotkeyTugma");
  qator->addWidget(hotkeyTugma_, 0, Qt::AlignVCenter);
  guruh->addLayout(qator);
  hotkeyIzoh_ = U::yozuv({}, 13, QFont::Normal, U::matn2, this);
  hotkeyIzoh_->setObjectName("hotkeyIzoh");
  hotkeyIzoh_->setWordWrap(true);
  hotkeyIzoh_->setMaximumWidth(512);
  hotkeyIzoh_->hide();
  guruh->addWidget(hotkeyIzoh_);
  hotkeyYoli_ = U::yozuv({}, 13, QFont::Normal, U::matn2, this);
  hotkeyYoli_->setObjectName("hotkeyYoli");
  hotkeyYoli_->setWordWrap(true);
  hotkeyYoli_->setMaximumWidth(512);
  guruh->addWidget(hotkeyYoli_);
  // The line to copy into the compositor's configuration: selectable, by mouse and by keyboard.
  hotkeyQatori_ = U::yozuv({}, 13, QFont::Normal, U::matn, this);
  hotkeyQatori_->setObjectName("hotkeyQatori");
  hotkeyQatori_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  hotkeyQatori_->setWordWrap(true);
  hotkeyQatori_->setMaximumWidth(512);
  hotkeyQatori_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  hotkeyQatori_->setFocusPolicy(Qt::TabFocus);
  hotkeyQatori_->setAccessibleName("Kompozitor sozlamasi uchun qator");
  guruh->addWidget(hotkeyQatori_);
  gnomeTugma_ = U::ikkilamchiTugma(kGnomegaQosh, [this] { gnomeBosildi(); }, 36, 14, U::matn, this);
  gnomeTugma_->setObjectName("gnomeTugma");
  guruh->addWidget(gnomeTugma_, 0, Qt::AlignLeft);
  // Must stay last: it writes to the chip, the path text, the compositor line and the GNOME
  // button, which all have to exist by now.
  hotKeyYoliniYangila();
  return guruh;
}

QLayout* AsosiySozlamalar::mikrofonniQur() {
  auto* guruh = new QVBoxLayout;
  guruh->setSpacing(6);
  auto* qator = new QHBoxLayout;
  qator->setSpacing(16);
  auto* yozuv = U::yozuv("Mikrofon", 17, QFont::Normal, U::matn, this);
  qator->addWidget(yozuv, 1);
  micPopup_ = new QComboBox(this);
  micPopup_->setObjectName("micPopup");
  nameAfter(micPopup_, yozuv);
  micPopup_->setFixedWidth(280);
  micPopup_->setFont(U::f(13));
  // activated fires only for a choice made by the person. Refilling the list in qurilmalarniSora
  // therefore does not overwrite the saved microphone.
  connect(micPopup_, &QComboBox::activated, this, [this](int i) { mikrofonOzgardi(i); });
  qator->addWidget(micPopup_, 0, Qt::AlignVCenter);
  guruh->addLayout(qator);
  mikOgohlantirishYozuvi_ = U::yozuv({}, 13, QFont::Normal, U::matn2, this);
  mikOgohlantirishYozuvi_->setObjectName("micWarning");
  mikOgohlantirishYozuvi_->setWordWrap(true);
  mikOgohlantirishYozuvi_->hide();
  guruh->addWidget(mikOgohlantirishYozuvi_);
  return guruh;
}

QLayout* AsosiySozlamalar::kirishQatoriniQur() {
  avtoSwitch_ = new Tugmacha(this);
  avtoSwitch_->setObjectName("avtoSwitch");
  // clicked, unlike toggled, is not sent by setChecked, so refreshing the switch from code does
  // not write the autostart setting.
  connect(avtoSwitch_, &QAbstractButton::clicked, this, [this](bool on) { avtoOzgardi(on); });
  return teng(U::yozuv("Kompyuter yonganda ishga tushsin", 17, QFont::Normal, U::matn, this), avtoSwitch_);
}

QLayout* AsosiySozlamalar::yangilanishlarniQur() {
  auto* qator = new QHBoxLayout;
  qator->setSpacing(16);
  auto* ustun = new QVBoxLayout;
  ustun->setSpacing(2);
  ustun->addWidget(U::yozuv("Yangilanishlar", 17, QFont::Normal, U::matn, this));
  yangilanishIzoh_ = U::yozuv({}, 13, QFont::Normal, U::matn2, this);
  yangilanishIzoh_->setObjectName("yangilanishIzoh");
  ustun->addWidget(yangilanishIzoh_);
  qator->addLayout(ustun, 1);
  auto* tekshir = U::ikkilamchiTugma("Hozir tekshirish", [this] { q_.hozirTekshir(); }, 32, 13, U::matn, this);
  tekshir->setObjectName("yangilanishTugma");
  qator->addWidget(tekshir, 0, Qt::AlignVCenter);
  return qator;
}

// Both marks start as not granted and stay so until ruxsatniKorsat receives an answer. Only the
// typing row has a button.
QWidget* AsosiySozlamalar::ruxsatlarniQur() {
  auto* quti = new RangliQuti(U::panel, 10, this);
  quti->setObjectName("ruxsatQuti");
  auto* ichki = new QVBoxLayout(quti);
  ichki->setContentsMargins(16, 14, 16, 14);
  ichki->setSpacing(10);
  auto* mik = new QHBoxLayout;
  mik->setSpacing(10);
  mikBelgi_ = U::yozuv("○", 17, QFont::Normal, U::matn4, quti);
  mikBelgi_->setObjectName("mikBelgi");
  mikBelgi_->setAccessibleName("Berilmagan");
  mikYozuv_ = U::yozuv("Mikrofon ruxsati", 16, QFont::Normal, U::matn, quti);
  mikYozuv_->setObjectName("mikYozuv");
  mik->addWidget(mikBelgi_);
  mik->addWidget(mikYozuv_, 1);
  ichki->addLayout(mik);
  auto* ax = new QHBoxLayout;
  ax->setSpacing(10);
  axBelgi_ = U::yozuv("○", 17, QFont::Normal, U::matn4, quti);
  axBelgi_->setObjectName("axBelgi");
  axBelgi_->setAccessibleName("Berilmagan");
  ax->addWidget(axBelgi_);
  ax->addWidget(U::yozuv("Matn yozish ruxsati", 16, QFont::Normal, U::matn, quti), 1);
  axTugma_ = U::ikkilamchiTugma("Berish", [this] { axniOch(); }, 36, 15, U::matn, quti);
  axTugma_->setObjectName("axTugma");
  ax->addWidget(axTugma_, 0, Qt::AlignVCenter);
  ichki->addLayout(ax);
  return quti;
}

// A page destroyed during a capture takes its filter off the application while it is still a
// complete object.
AsosiySozlamalar::~AsosiySozlamalar() { yozishniToxtat(); }

// For a key changed outside this page: it only updates what is shown and does not call onSave.
void AsosiySozlamalar::hotkeyniYangila(const HotKeyConfig& c) {
  joriyHotkey_ = c;
  hotkeyniYangila();
}

// Run at each showing. Whatever may have changed elsewhere in the meantime is read anew, and a
// capture left open is ended first so that the chip shows the key in force.
void AsosiySozlamalar::korsatiladi() {
  yozishniToxtat();
  qurilmalarniSora();
  avtoSwitch_->setChecked(q_.avtoYoqilgan());
  hotkeyniYangila();
  // The person may have removed the GNOME shortcut in GNOME's own settings.
  if (q_.hotKeyYollari) {
    QPointer<AsosiySozlamalar> zaif(this);
    q_.hotKeyYollari->yangila([zaif] {
      if (zaif) zaif->hotKeyYoliniYangila();
    });
  }
  ruxsatniYangila();
  yangilanishIzohiniYangila();
  // The permissions may change while the page is open, so they are asked for repeatedly;
  // yashirildi stops this by resetting the handle kept here.
  ruxsatTaymer_ = q_.rejalashtir(1.5, true, [this] { ruxsatniYangila(); });
}

void AsosiySozlamalar::yashirildi() {
  yozishniToxtat();
  ruxsatTaymer_.reset();
}

// ---- Hot key ----

void AsosiySozlamalar::hotkeyniYangila() {
  // Derives chip, button and hint from yozilyapti_ alone. It also turns the hint grey and hides it
  // outside a capture, so an error message has to be set after this call, not before.
  hotkeyBelgisi_->setText(yozilyapti_ ? "Bosing…" : QString::fromStdString(joriyHotkey_.displayString()));
  hotkeyTugma_->matnniAlmashtir(yozilyapti_ ? "Bekor" : "Oʻzgartirish");
  hotkeyIzoh_->setText(kHotkeyIzoh);
  rangBer(hotkeyIzoh_, U::matn2);
  hotkeyIzoh_->setVisible(yozilyapti_);
  hotKeyYoliniYangila();
}

void AsosiySozlamalar::hotKeyYoliniYangila() {
  HotKeyYollari* y = q_.hotKeyYollari;
  // Without a HotKeyYollari h is empty, and the path text, the compositor line and the GNOME
  // button are all hidden.
  const std::optional<HotKeyHolati> h = y ? std::optional(y->holat()) : std::nullopt;
  hotkeyYoli_->setVisible(h.has_value());
  hotkeyQatori_->setVisible(h && h->yol == HotKeyYoli::kompozitor);
  gnomeTugma_->setVisible(h && h->yol == HotKeyYoli::gnome);
  if (!h) return;
  hotkeyYoli_->setText(QString::fromStdString(hotKeyTavsifi(*h)));
  // The portal's own shortcut is the one that works while it is bound; ours again once it is not.
  if (!yozilyapti_) {
    const std::optional<std::string> portal = h->yol == HotKeyYoli::portal ? y->portalTugmasi() : std::nullopt;
    hotkeyBelgisi_->setText(QString::fromStdString(portal.value_or(joriyHotkey_.displayString())));
  }
  if (h->yol == HotKeyYoli::kompozitor) {
    const QString qator = QString::fromStdString(y->kompozitorQatori(joriyHotkey_));
    // Set only when it differs: the timer calls this again and again, and a new setText would drop
    // the selection the person is about to copy.
    if (hotkeyQatori_->text() != qator) hotkeyQatori_->setText(qator);
  }
  gnomeTugma_->matnniAlmashtir(y->gnomeQoshilgan() ? kGnomedanOlibTashla : kGnomegaQosh);
  // Disabled while a request is running; gnomeBosildi tests the same flag.
  gnomeTugma_->setEnabled(!gnomeIshlayapti_);
}

// Adds or removes the GNOME shortcut, depending on whether it is there now. gnomeIshlayapti_
// admits one request at a time.
void AsosiySozlamalar::gnomeBosildi() {
  HotKeyYollari* y = q_.hotKeyYollari;
  if (!y || gnomeIshlayapti_) return;
  gnomeIshlayapti_ = true;
  // Read once and captured, so that the failure text names the operation that was asked for, even
  // if the state has changed since.
  const bool olibTashla = y->gnomeQoshilgan();
  QPointer<AsosiySozlamalar> zaif(this);
  auto tayyor = [zaif, olibTashla](bool ok) {
    if (!zaif) return;
    zaif->gnomeIshlayapti_ = false;
    // Follows the lowering of the flag, or the button would stay disabled. The failure text below
    // borrows the capture hint's label and shows it in red.
    zaif->hotKeyYoliniYangila();
    if (ok) return;
    zaif->hotkeyIzoh_->setText(olibTashla ? "GNOME sozlamasidan olib tashlab boʻlmadi — sababi jurnalda."
                                          : "GNOME sozlamasiga yozib boʻlmadi — sababi jurnalda.");
    rangBer(zaif->hotkeyIzoh_, U::qizil);
    zaif->hotkeyIzoh_->show();
  };
  if (olibTashla) y->gnomedanOlibTashla(tayyor);
  else y->gnomegaQosh(joriyHotkey_, tayyor);
  // Disables the button for the wait. If tayyor has already run inside the call above, the flag is
  // down again and the button stays usable.
  hotKeyYoliniYangila();
}

// The button's two roles, start and cancel. The texts are refreshed last, once yozilyapti_ has its
// new value.
void AsosiySozlamalar::yozishniAlmashtir() {
  if (yozilyapti_) {
    yozishniToxtat();
  } else {
    yozilyapti_ = true;
    yozishniBoshla();
  }
  hotkeyniYangila();
}

void AsosiySozlamalar::yozishniBoshla() {
  if (filtrOrnatilgan_) return;
  // On the application and not on the page, so the key is caught whichever widget has the focus.
  qApp->installEventFilter(this);
  filtrOrnatilgan_ = true;
}

// May be called at any time, capturing or not. It leaves the texts alone; a caller that stays on
// screen follows it with hotkeyniYangila.
void AsosiySozlamalar::yozishniToxtat() {
  yozilyapti_ = false;
  if (filtrOrnatilgan_) {
    qApp->removeEventFilter(this);
    filtrOrnatilgan_ = false;
  }
}

// Swallows key presses and shortcut overrides during a capture. Other events pass, mouse clicks
// among them, so the cancel button still works.
bool AsosiySozlamalar::eventFilter(QObject* obj, QEvent* e) {
  if (!filtrOrnatilgan_) return SozlamalarSahifasi::eventFilter(obj, e);
  switch (e->type()) {
    case QEvent::ShortcutOverride:
      // Claimed, so no menu shortcut fires while a key is being captured.
      e->accept();
      return true;
    case QEvent::KeyPress:
      return tugmaBosildi(static_cast<QKeyEvent*>(e));
    default:
      return SozlamalarSahifasi::eventFilter(obj, e);
  }
}

// Handles one key press of a capture and returns true on every path, so no widget receives the
// key. Escape cancels; a lone modifier, a key code out of range or too few modifiers leave the
// capture running; anything else ends it and is offered to onSave.
bool AsosiySozlamalar::tugmaBosildi(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape || e->nativeVirtualKey() == kEscapeKeysym) {
    yozishniToxtat();
    hotkeyniYangila();
    return true;
  }
  if (modifikatorTugmasi(e)) return true;
  const unsigned keycode = e->nativeScanCode();
  // Only X key codes can be grabbed; another platform plugin gives none.
  if (keycode < 8 || keycode > 255) return true;
  const unsigned long keysym = q_.keysymOf(keycode);
  // The label comes from the keysym that keysymOf finds for the key code; if it gives 0, the
  // event's own keysym stands in.
  HotKeyConfig config{keycode, carbonModifiers(e->nativeModifiers()),
                      keyLabelForKeysym(keysym ? keysym : e->nativeVirtualKey(), keycode)};
  // Shift with a letter ends here: the red hint explains why, and the person can press another
  // combination without starting over.
  if (!config.modifikatorYetarli()) {
    hotkeyIzoh_->setText(kModifikatorYetmaydi);
    rangBer(hotkeyIzoh_, U::qizil);
    hotkeyIzoh_->show();
    return true;
  }
  // Before onSave, so the key is no longer being captured while it is registered, and
  // hotkeyniYangila below shows a key instead of the prompt.
  yozishniToxtat();
  // An unset onSave counts as a refusal.
  const bool saqlandi = onSave && onSave(config);
  const std::string korinish = config.displayString();
  if (saqlandi) {
    joriyHotkey_ = config;
    hotkeyniYangila();
    VumraLog::write("sozlamalar: tugma " + korinish);
  } else {
    // joriyHotkey_ was not touched, so this brings the old key back to the chip. It also hides the
    // hint, which is why the error text is written after it.
    hotkeyniYangila();
    hotkeyIzoh_->setText(QString::fromStdString(
        korinish + " roʻyxatdan oʻtmadi — boshqa ilova band qilgan boʻlishi mumkin. Eski tugma ishlayapti."));
    rangBer(hotkeyIzoh_, U::qizil);
    hotkeyIzoh_->show();
    VumraLog::write("sozlamalar: tugma " + korinish + " roʻyxatdan oʻtmadi");
  }
  return true;
}

// ---- Microphone ----

void AsosiySozlamalar::qurilmalarniSora() {
  // Until the sound server answers, only the default can be shown; nothing can be chosen.
  micPopup_->clear();
  micPopup_->addItem("(tizim standarti)");
  micPopup_->setEnabled(false);
  qurilmalarKeldi_ = false;
  // Numbers the requests. If the page is shown twice quickly, the answer to request 1 finds
  // qurilmaAvlod_ at 2 and is dropped, so an old list cannot replace a newer one.
  const std::uint64_t avlod = ++qurilmaAvlod_;
  QPointer<AsosiySozlamalar> zaif(this);
  // The worker gets its own copy of kirishlar and does not touch the page. The devices are listed
  // there, while the capture is being built; only the result crosses to the main thread.
  q_.fon([zaif, avlod, kirishlar = q_.kirishlar] {
    postToMain([zaif, avlod, kirish = kirishlar()]() mutable {
      if (!zaif || zaif->qurilmaAvlod_ != avlod) return;
      AsosiySozlamalar& s = *zaif;
      s.kirish_ = std::move(kirish);
      s.qurilmalarKeldi_ = true;
      s.micPopup_->clear();
      s.micPopup_->addItem("(tizim standarti)");
      const auto& micList = s.kirish_.devices;
      for (const auto& d : micList) s.micPopup_->addItem(QString::fromStdString(d.listLabel()));
      // Entry 0 is the system default, so device i sits at entry i + 1: a saved uid found at
      // micList[1] selects entry 2. If it is not found, the default is shown but the saved uid is
      // kept.
      int tanlov = 0;
      if (auto uid = Prefs::micUID(*s.q_.sozlamalar)) {
        for (std::size_t i = 0; i < micList.size(); ++i)
          if (micList[i].uid == *uid) tanlov = int(i) + 1;
        if (tanlov == 0) VumraLog::write("sozlamalar: saqlangan mikrofon topilmadi, standartga qaytildi");
      }
      s.micPopup_->setCurrentIndex(tanlov);
      s.micPopup_->setEnabled(true);
      s.micOgohlantirishi();
      // The line under the list may have appeared, gone or grown, which changes the page's height.
      if (s.onBalandlik) s.onBalandlik();
    });
  });
}

// The reverse of the offset used when filling the list: entry 3 saves the uid of micList[2]. Entry
// 0, or one past the devices, clears the saved uid and so means the system default.
void AsosiySozlamalar::mikrofonOzgardi(int index) {
  const auto& micList = kirish_.devices;
  if (index <= 0 || std::size_t(index) > micList.size()) Prefs::setMicUID(*q_.sozlamalar, std::nullopt);
  else Prefs::setMicUID(*q_.sozlamalar, micList[std::size_t(index) - 1].uid);
  micOgohlantirishi();
}

// Chooses the line under the microphone list. For the default entry it names the device behind it
// and adds that device's warning, if any; for a chosen device it shows only the warning. An empty
// text hides the line.
void AsosiySozlamalar::micOgohlantirishi() {
  std::string matn;
  QColor rang = U::matn2;
  const auto& micList = kirish_.devices;
  const int i = micPopup_->currentIndex();
  if (i <= 0 || std::size_t(i) > micList.size()) {
    if (const auto& standart = kirish_.defaultInput) {
      matn = "Tizim standarti: " + standart->name;
      const std::string_view w = warning(standart->kind);
      if (!w.empty()) {
        matn += "\n" + std::string(w);
        rang = U::qizil;
      }
    } else if (qurilmalarKeldi_) {
      matn = kirish_.state == AudioDevices::MicState::noServer
                 ? "Ovoz serveriga ulanib boʻlmadi. PulseAudio yoki PipeWire ishlayotganini tekshiring."
                 : "Mikrofon topilmadi. Qurilma ulanganini tekshiring.";
      rang = U::qizil;
    }
  } else {
    matn = warning(micList[std::size_t(i) - 1].kind);
    if (!matn.empty()) rang = U::qizil;
  }
  mikOgohlantirishYozuvi_->setText(QString::fromStdString(matn));
  rangBer(mikOgohlantirishYozuvi_, rang);
  mikOgohlantirishYozuvi_->setVisible(!matn.empty());
}

// ---- Launch at login ----

void AsosiySozlamalar::avtoOzgardi(bool yoqilsin) {
  const bool hozir = q_.avtoYoqilgan();
  if (yoqilsin == hozir) return;
  const std::optional<std::string> sabab = q_.avtoOrnat(yoqilsin);
  if (!sabab) return;
  // Puts the switch back to what the system really has after the failure, read anew rather than
  // assumed to be the old value.
  avtoSwitch_->setChecked(q_.avtoYoqilgan());
  Xabar x;
  x.tur = Xabar::Tur::ogohlantirish;
  x.matn = "Avtomatik ishga tushirish sozlanmadi";
  x.izoh = QString::fromStdString(std::string(yoqilsin ? "Autostart fayli yozilmadi: " : "Autostart fayli oʻchirilmadi: ") +
                                  q_.avtoFayl.string() + ". Sabab: " + *sabab + ".");
  xabarOch(x, this)->setObjectName("avtoXabar");
}

// ---- The settings file ----

void AsosiySozlamalar::yozishXatosiniKorsat() {
  // An empty result means there is no failure to report, and the text is cleared and hidden again.
  const std::optional<std::string> xato = q_.sozlamalar->writeFailure();
  // Relative to the page, because isVisible would be false for every label while the page itself
  // is hidden and the comparison below would see a change that did not happen.
  const bool edi = yozishXatosi_->isVisibleTo(this);
  yozishXatosi_->setText(xato ? QString::fromStdString("⚠️ Sozlamalar saqlanmadi: " + *xato +
                                                       ". Diskda joy borligini tekshiring — oʻzgarishlar Zarvo yopilguncha "
                                                       "esda turadi.")
                              : QString());
  yozishXatosi_->setVisible(xato.has_value());
  if (edi != xato.has_value() && onBalandlik) onBalandlik();
}

// ---- Updates ----

void AsosiySozlamalar::yangilanishIzohiniYangila() {
  // With updates switched off the last check is not asked for. Otherwise the note ends with the
  // age of the last check, or says that there has been none.
  std::string matn;
  if (!q_.yangilanishFaol()) {
    matn = "Bu nusxada avto-yangilanish oʻchiq";
  } else {
    matn = "Avtomatik oʻrnatiladi · ";
    const std::optional<double> oxirgi = q_.oxirgiTekshiruv();
    matn += oxirgi ? "oxirgi tekshiruv: " + VaqtFormat::nisbiy(*oxirgi, q_.soat->wall()) : "hali tekshirilmagan";
  }
  yangilanishIzoh_->setText(QString::fromStdString(matn));
}

// ---- Permissions ----

void AsosiySozlamalar::ruxsatniYangila() {
  // The portal may bind the shortcut, or a --toggle arrive, while the page is shown.
  hotKeyYoliniYangila();
  // The last answer at once; the sound server's fresh one when it comes.
  if (auto h = q_.ruxsatlar->holat()) ruxsatniKorsat(*h);
  QPointer<AsosiySozlamalar> zaif(this);
  q_.ruxsatlar->yangila([zaif](const RuxsatHolati& h) {
    if (zaif) zaif->ruxsatniKorsat(h);
  });
}

// Shows one answer in both rows. The marks also get an accessible name, since the glyph and its
// colour mean little to a screen reader. The button for typing is offered only while that
// permission is missing.
void AsosiySozlamalar::ruxsatniKorsat(const RuxsatHolati& h) {
  mikBelgi_->setText(h.mikrofon ? "✓" : "○");
  mikBelgi_->setAccessibleName(h.mikrofon ? "Berilgan" : "Berilmagan");
  rangBer(mikBelgi_, h.mikrofon ? U::yashil : U::matn4);
  mikYozuv_->setText(h.mikrofon ? "Mikrofon ruxsati berilgan" : "Mikrofon ruxsati");
  axBelgi_->setText(h.yozish ? "✓" : "○");
  axBelgi_->setAccessibleName(h.yozish ? "Berilgan" : "Berilmagan");
  rangBer(axBelgi_, h.yozish ? U::yashil : U::matn4);
  axTugma_->setVisible(!h.yozish);
}

void AsosiySozlamalar::axniOch() {
  // The desktop has nothing to grant here: the user is told what typing needs.
  Xabar x;
  x.matn = "Matn yozish ruxsati";
  x.izoh = QString::fromStdString(yordam(RuxsatHolati{true, false}));
  xabarOch(x, this)->setObjectName("axXabar");
  // Asks again straight away instead of waiting for the timer's next turn.
  ruxsatniYangila();
}

}  // namespace zarvo
