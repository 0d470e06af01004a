#include "ui/oyna/asosiy_oyna.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cmath>

#include "app/main_menu.h"
#include "build_info.h"
#include "core/bos_joylar.h"
#include "core/notifications.h"
#include "ui/vidjetlar/xabar_oynasi.h"
#include "ui/vidjetlar/zarvo_uslub.h"
#include "core/vumra_log.h"
#include "ui/yuklash/download_sheet.h"
#include "ui/oyna/donat_oyna.h"
#include "ui/oyna/konteyner_vc.h"
#include "ui/oyna/yangilanish_banneri.h"

namespace zarvo {
namespace {

constexpr int kSegmentEni = 92;
constexpr int kSegmentBoyi = 26;
constexpr int kKontentEni = 900;
constexpr int kKontentBoyi = 640;
constexpr int kMinEni = 820;
constexpr int kMinBoyi = 560;

// One segment of the section switch: the selected one is a white pill on the grey track. Screen
// readers meet it as a page tab that is selected while its section shows (SegmentErisimi).
class SegmentTugma final : public QAbstractButton {
 public:
  SegmentTugma(const QString& nom, QWidget* ota) : QAbstractButton(ota) {
    setText(nom);
    setCheckable(true);
    setFont(U::f(13, QFont::DemiBold));
    setFixedSize(kSegmentEni, kSegmentBoyi);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::toggled, this, [this] {
      QAccessible::State ozgardi;
      ozgardi.selected = true;
      QAccessibleStateChangeEvent e(this, ozgardi);
      QAccessible::updateAccessibility(&e);
    });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isChecked()) {
      p.setPen(QPen(U::tugmaChet, 1));
      p.setBrush(U::oq);
      p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 6, 6);
    }
    p.setPen(isChecked() ? U::matn : U::matn2);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
    if (hasFocus()) U::fokusHalqasi(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6);
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (!U::returnBilanBos(*this, *e)) QAbstractButton::keyPressEvent(e);
  }
  // QAbstractButton's would take Tab away from the other buttons of the group: every segment is a
  // stop of its own.
  void focusInEvent(QFocusEvent* e) override { QWidget::focusInEvent(e); }
};

// The settings button: a flat tool button with the application's focus ring and keys.
class GildirakTugma final : public QToolButton {
 public:
  using QToolButton::QToolButton;

 protected:
  void paintEvent(QPaintEvent* e) override {
    QToolButton::paintEvent(e);
    if (!hasFocus()) return;
    QPainter p(this);
    U::fokusHalqasi(p, rect(), U::radiusKichik);
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (!U::returnBilanBos(*this, *e)) QToolButton::keyPressEvent(e);
  }
};

// The grey track behind the three segments: the list of page tabs.
class SegmentYoli final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(U::yumshoqFon);
    p.drawRoundedRect(QRectF(rect()), U::radiusKichik, U::radiusKichik);
  }
};

// What assistive technology sees of a segment: a page tab named by its section, selected while
// that section shows, whose press shows it. Checkable buttons are otherwise check boxes to it.
class SegmentErisimi final : public QAccessibleWidget {
 public:
  explicit SegmentErisimi(SegmentTugma* t) : QAccessibleWidget(t, QAccessible::PageTab) {}

  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name ? tugma()->text() : QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.selectable = true;
    s.selected = tugma()->isChecked();
    return s;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& nom) override {
    if (nom == pressAction()) tugma()->click();
  }

 private:
  SegmentTugma* tugma() const { return static_cast<SegmentTugma*>(widget()); }
};

QAccessibleInterface* segmentFabrikasi(const QString& sinf, QObject* o) {
  if (sinf == QLatin1String("QAbstractButton"))
    if (auto* t = dynamic_cast<SegmentTugma*>(o)) return new SegmentErisimi(t);
  if (sinf == QLatin1String("QWidget"))
    if (auto* y = dynamic_cast<SegmentYoli*>(o)) return new QAccessibleWidget(y, QAccessible::PageTabList);
  return nullptr;
}

// A gear drawn in place of an icon font: eight teeth around a ring.
QIcon gildirak(const QColor& rang, int olcham) {
  const qreal dpr = 2;
  QPixmap rasm(int(olcham * dpr), int(olcham * dpr));
  rasm.setDevicePixelRatio(dpr);
  rasm.fill(Qt::transparent);
  QPainter p(&rasm);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF m(olcham / 2.0, olcham / 2.0);
  QPainterPath shakl;
  shakl.addEllipse(m, olcham * 0.32, olcham * 0.32);
  for (int i = 0; i < 8; ++i) {
    QPainterPath tish;
    tish.addRoundedRect(QRectF(-olcham * 0.075, -olcham * 0.47, olcham * 0.15, olcham * 0.3), 1, 1);
    QTransform t;
    t.translate(m.x(), m.y());
    t.rotate(45.0 * i);
    shakl = shakl.united(t.map(tish));
  }
  QPainterPath teshik;
  teshik.addEllipse(m, olcham * 0.16, olcham * 0.16);
  p.fillPath(shakl.subtracted(teshik), rang);
  return QIcon(rasm);
}

}  // namespace

class AsosiyOyna::Oyna final : public QMainWindow {
 public:
  Oyna() {
    setWindowTitle("Zarvo");
    setAttribute(Qt::WA_DeleteOnClose, false);
  }

 protected:
  void closeEvent(QCloseEvent* e) override {
    QMainWindow::closeEvent(e);
    if (e->isAccepted()) AsosiyOyna::faollikSiyosatiniYangila();
  }
};

std::vector<std::string> BolimYasovchilar::bosJoylar() const {
  return bosJoylariniTop(*this, joy("diktovka", diktovka), joy("studiya", studiya), joy("tarjima", tarjima),
                         joy("sozlamalar", sozlamalar));
}

std::vector<std::string> AsosiyOynaQismlari::bosJoylar() const {
  return bosJoylariniTop(*this, joy("bolimlar", bolimlar), joy("taymer", taymer), joy("sozlamalar", sozlamalar),
                         joy("tarjimaModeliYuklash", tarjimaModeliYuklash),
                         joy("standartHotKey", standartHotKey, &HotKeyConfig::hasKey));
}

AsosiyOyna::AsosiyOyna(AsosiyOynaQismlari qismlar) : q_(toliq("AsosiyOynaQismlari", std::move(qismlar))) {}

AsosiyOyna::~AsosiyOyna() = default;

bool AsosiyOyna::titliOynaKorinadi() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    const Qt::WindowType t = w->windowType();
    if (w->isVisible() && (t == Qt::Window || t == Qt::Dialog || t == Qt::Sheet) &&
        !w->windowFlags().testFlag(Qt::FramelessWindowHint))
      return true;
  }
  return false;
}

void AsosiyOyna::faollikSiyosatiniYangila() {
  // The window being closed is still visible while its close is handled.
  QTimer::singleShot(0, qApp, [] {
    if (!titliOynaKorinadi()) NotificationCenter::shared().post(oynalarYopildi);
  });
}

QMainWindow* AsosiyOyna::oyna() const { return oyna_.get(); }

void AsosiyOyna::qur() {
  oyna_ = std::make_unique<Oyna>();
  QToolBar* asboblar = asboblarniQur();
  // Made after the bar, so that Tab goes through the bar first and then the content, top down.
  konteyner_ = new KonteynerVC(*q_.sozlamalar, oyna_.get());
  oyna_->setCentralWidget(konteyner_);
  menyuniQur(*asboblar);

  if (kutayotganYangilanish_) konteyner_->yangilanishKorsat(*kutayotganYangilanish_);
  olchamniQoy(*asboblar);
  tabniKorsat(Bolim::yozish);
  // The window opens with the keyboard on the section's first control: the next Tab goes on in
  // the section, Shift+Tab to the bar.
  konteyner_->birinchiBoshqaruv()->setFocus(Qt::OtherFocusReason);
}

// The section switch in the middle of the toolbar, the settings gear at its right end.
QToolBar* AsosiyOyna::asboblarniQur() {
  auto* asboblar = new QToolBar("Boʻlim", oyna_.get());
  asboblar->setObjectName("zarvo.toolbar");
  asboblar->setMovable(false);
  asboblar->setFloatable(false);
  asboblar->toggleViewAction()->setVisible(false);
  asboblar->setContextMenuPolicy(Qt::PreventContextMenu);
  asboblar->setStyleSheet(QString("QToolBar { background: %1; border: none; border-bottom: 1px solid %2; "
                                  "padding: 6px 12px; spacing: 0px; }")
                              .arg(U::panel.name(), U::ajratgich.name()));
  oyna_->addToolBar(Qt::TopToolBarArea, asboblar);

  auto* gear = new GildirakTugma(asboblar);
  gear->setObjectName("zarvo.sozlamalar");
  gear->setIcon(gildirak(U::matn, 17));
  gear->setIconSize(QSize(17, 17));
  gear->setAutoRaise(true);
  gear->setToolTip("Sozlamalar");
  gear->setAccessibleName("Sozlamalar");
  gear->setFixedSize(30, 28);
  gear->setFocusPolicy(Qt::TabFocus);
  QObject::connect(gear, &QToolButton::clicked, oyna_.get(), [this] { sozlamalarniOch(); });

  // A blank as wide as the gear on the left keeps the switch in the middle of the window.
  auto* chapBosh = new QWidget(asboblar);
  chapBosh->setFixedWidth(gear->width());
  auto* chap = new QWidget(asboblar);
  chap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* ong = new QWidget(asboblar);
  ong->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

  static const bool fabrika = (QAccessible::installFactory(segmentFabrikasi), true);
  (void)fabrika;
  auto* yol = new SegmentYoli(asboblar);
  yol->setObjectName("zarvo.segment");
  yol->setAccessibleName("Boʻlim");
  auto* qator = new QHBoxLayout(yol);
  qator->setContentsMargins(0, 0, 0, 0);
  qator->setSpacing(0);
  segment_ = new QButtonGroup(yol);
  segment_->setExclusive(true);
  for (Bolim b : Bolimlar::allCases()) {
    auto* t = new SegmentTugma(QString::fromStdString(Bolimlar::nom(b)), yol);
    segment_->addButton(t, static_cast<int>(b));
    qator->addWidget(t);
  }
  segment_->button(0)->setChecked(true);
  QObject::connect(segment_, &QButtonGroup::idClicked, oyna_.get(), [this](int id) {
    if (auto b = Bolimlar::fromRaw(id)) tabniKorsat(*b);
  });

  asboblar->addWidget(chapBosh);
  asboblar->addWidget(chap);
  asboblar->addWidget(yol);
  asboblar->addWidget(ong);
  asboblar->addWidget(gear);
  return asboblar;
}

// The menu bar, and the names of the bars' overflow buttons.
void AsosiyOyna::menyuniQur(QToolBar& asboblar) {
  MenyuAmallari amallar;
  amallar.haqida = [](QWidget* ustida) {
    Xabar x;
    x.tur = Xabar::Tur::haqida;
    x.sarlavha = "Zarvo haqida";
    x.matn = QString("Zarvo %1 (%2)\nOʻzbek tilida diktovka").arg(build::kVersion, build::kBuildNumber);
    xabarSora(x, ustida);
  };
  amallar.sozlamalar = [this] { menyuSozlamalar(); };
  amallar.faylOch = [this] { menyuFaylOch(); };
  amallar.bolim = [this](int tag) { menyuBolim(tag); };
  amallar.diktovka = diktovkaAmallari;
  for (Bolim b : Bolimlar::allCases())
    amallar.bolimlar.push_back({QString::fromStdString(Bolimlar::nom(b)), static_cast<int>(b)});
  Menyu::qur(*oyna_->menuBar(), amallar);
  oyna_->menuBar()->setAccessibleName("Menyu");
  // Qt's own overflow buttons of the two bars show only when their items do not fit; a screen
  // reader would otherwise read their object names.
  if (auto* b = asboblar.findChild<QToolButton*>("qt_toolbar_ext_button")) b->setAccessibleName("Sigʻmagan tugmalar");
  if (auto* b = oyna_->menuBar()->findChild<QToolButton*>("qt_menubar_ext_button")) b->setAccessibleName("Sigʻmagan menyular");
}

void AsosiyOyna::olchamniQoy(const QToolBar& asboblar) {
  // The content area is 900 × 640 (at least 820 × 560); the menu bar and toolbar come on top.
  const int ust = oyna_->menuBar()->sizeHint().height() + asboblar.sizeHint().height();
  oyna_->setMinimumSize(kMinEni, kMinBoyi + ust);
  oyna_->resize(kKontentEni, kKontentBoyi + ust);
  if (QScreen* ekran = QGuiApplication::primaryScreen())
    oyna_->move(ekran->availableGeometry().center() - oyna_->rect().center());
}

void AsosiyOyna::oldinga() {
  if (oyna_->isMinimized()) oyna_->showNormal();
  else oyna_->show();
  oyna_->raise();
  oyna_->activateWindow();
}

void AsosiyOyna::korsat(Bolim b) {
  if (!oyna_) qur();
  oldinga();
  segment_->button(static_cast<int>(b))->setChecked(true);
  tabniKorsat(b);
  // Chosen from the menu or its shortcut, the section takes the keyboard where the segment would
  // leave it on the switch.
  konteyner_->birinchiBoshqaruv()->setFocus(Qt::OtherFocusReason);
}

void AsosiyOyna::oldingaChiqar() {
  if (!oyna_) {
    korsat(Bolim::yozish);
    return;
  }
  oldinga();
}

void AsosiyOyna::tabniKorsat(Bolim b) {
  joriyBolim_ = b;
  switch (b) {
    case Bolim::yozish: {
      const bool yangi = !yozishVC_;
      if (yangi) {
        yozishVC_ = q_.bolimlar.diktovka(konteyner_);
        yozishVC_->hotkeyMatniniOrnat(hotkeyMatni_);
        yozishVC_->onDiktovka = [this] {
          if (diktovkaAmallari.toggle) diktovkaAmallari.toggle();
        };
      }
      if (konteyner_) konteyner_->korsat(yozishVC_);
      if (yangi) yozishVC_->holatniOzgartir(yozilyaptiHolati_);
      break;
    }
    case Bolim::audio:
      if (konteyner_) konteyner_->korsat(faylniOl());
      break;
    case Bolim::tarjima: {
      TarjimaBolimi* t = tarjimaniOl();
      if (konteyner_) konteyner_->korsat(t);
      t->modelHolatiniYangila();
      break;
    }
  }
}

StudiyaBolimi* AsosiyOyna::faylniOl() {
  if (!faylVC_) {
    faylVC_ = q_.bolimlar.studiya(konteyner_);
    faylVC_->hide();
    faylVC_->onTarjima = [this](const std::string& matn, std::optional<Til> maqsad) {
      tarjimagaMatn(matn, std::move(maqsad));
    };
  }
  return faylVC_;
}

TarjimaBolimi* AsosiyOyna::tarjimaniOl() {
  if (!tarjimaVC_) {
    tarjimaVC_ = q_.bolimlar.tarjima(konteyner_);
    tarjimaVC_->hide();
    tarjimaVC_->onModelKerak = [this] { tarjimaModeliniYukla(); };
  }
  return tarjimaVC_;
}

void AsosiyOyna::tarjimaModeliniYukla() {
  if (!oyna_ || tarjimaYuklovchi_) return;
  tarjimaYuklovchi_ = std::make_unique<DownloadSheet>(DownloadSheet::translationModel(), q_.tarjimaModeliYuklash);
  tarjimaYuklovchi_->onEnd = [this](bool ok) {
    // The report comes from inside the sheet: it is let go once that call has returned.
    QTimer::singleShot(0, qApp, [eski = tarjimaYuklovchi_.release()] { delete eski; });
    if (ok && tarjimaVC_) tarjimaVC_->modelHolatiniYangila();
  };
  tarjimaYuklovchi_->show(oyna_.get());
}

void AsosiyOyna::hotkeyniOrnat(const HotKeyConfig& config) {
  hotkeyKonfig_ = config;
  hotkeyMatni_ = config.displayString();
  if (yozishVC_) yozishVC_->hotkeyMatniniOrnat(hotkeyMatni_);
  if (sozlamalar_) sozlamalar_->hotkeyniYangila(config);
}

bool AsosiyOyna::hotkeySaqla(const HotKeyConfig& config) {
  if (!onHotkeySaqlandi || !onHotkeySaqlandi(config)) return false;
  hotkeyKonfig_ = config;
  hotkeyMatni_ = config.displayString();
  if (yozishVC_) yozishVC_->hotkeyMatniniOrnat(hotkeyMatni_);
  return true;
}

void AsosiyOyna::diktovkaHolati(bool yozilyapti) {
  yozilyaptiHolati_ = yozilyapti;
  if (yozishVC_) yozishVC_->holatniOzgartir(yozilyapti);
}

void AsosiyOyna::studiyagaFayl(const std::filesystem::path& fayl) {
  korsat(Bolim::audio);
  faylniOl()->faylniQabulQil(fayl);
}

void AsosiyOyna::tarjimagaMatn(const std::string& matn, std::optional<Til> maqsad) {
  korsat(Bolim::tarjima);
  tarjimaniOl()->matnniQabulQil(matn, std::move(maqsad));
}

void AsosiyOyna::yangilanishBor(BannerXabar xabar) {
  kutayotganYangilanish_ = std::move(xabar);
  if (konteyner_) konteyner_->yangilanishKorsat(*kutayotganYangilanish_);
}

void AsosiyOyna::yangilanishYoq() {
  if (!kutayotganYangilanish_ || kutayotganYangilanish_->kalit) return;
  kutayotganYangilanish_.reset();
  if (konteyner_) konteyner_->bannerniYashir();
}

void AsosiyOyna::menyuSozlamalar() {
  if (!oyna_) korsat(Bolim::yozish);
  sozlamalarniOch();
}

void AsosiyOyna::menyuFaylOch() {
  korsat(Bolim::audio);
  faylniOl()->faylTanla();
}

void AsosiyOyna::menyuBolim(int tag) {
  if (auto b = Bolimlar::fromRaw(tag)) korsat(*b);
}

void AsosiyOyna::sozlamalarniOch() {
  if (!oyna_) return;
  if (!sozlamalar_) {
    SozlamalarUlanishi u;
    u.hotkey = hotkeyKonfig_ ? *hotkeyKonfig_ : HotKeyStore::load(*q_.sozlamalar, q_.standartHotKey);
    u.onSave = [this](const HotKeyConfig& c) { return hotkeySaqla(c); };
    u.onYop = [this] { sozlamalarniYop(); };
    u.donatOch = [this] { donatOch(); };
    sozlamalar_ = q_.bolimlar.sozlamalar(oyna_.get(), std::move(u));
    sozlamalar_->setWindowModality(Qt::WindowModal);
  }
  if (sozlamalar_->isVisible()) return;
  sozlamalar_->open();
}

void AsosiyOyna::sozlamalarniYop() {
  if (!oyna_ || !sozlamalar_ || !sozlamalar_->isVisible()) return;
  sozlamalar_->done(QDialog::Accepted);
  // As a sheet ends, the window it covered takes the keyboard again (not every window manager
  // hands it back by itself).
  oyna_->activateWindow();
}

void AsosiyOyna::donatOch() {
  if (!donat_) donat_ = std::make_unique<DonateWindow>(q_.taymer);
  donat_->show();
}

}  // namespace zarvo
