/*
 * Builds the main window and keeps it in step with the application's state. AsosiyOynaWidget lays
 * out the toolbar, banner and section pages, while AsosiyOyna stores the shortcut text, recording
 * state, studio file and pending update message. Each of these may arrive before a window exists:
 * the setters store the value first, and qur() applies the stored values to the new window. A
 * section's integer value serves as button id, page index and menu tag alike, so the three must
 * stay aligned.
 */
#include "ui/asosiy_oyna.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/main_menu.h"
#include "app/zarvo_uslub.h"
#include "core/defaults.h"
#include "ui/yangilanish_banneri.h"

namespace zarvo {

// Its click handlers hold a reference to the controller, which owns the window and so has to
// outlive it. The members are public because the controller writes to the labels and the banner
// directly.
class AsosiyOynaWidget final : public QMainWindow {
 public:
  explicit AsosiyOynaWidget(AsosiyOyna& boshqaruvchi) {
    setWindowTitle("Zarvo");
    setMinimumSize(820, 560);
    resize(900, 640);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, U::oq);
    setPalette(pal);

    auto* asboblar = addToolBar("Boʻlim");
    asboblar->setMovable(false);
    asboblar->setFloatable(false);
    // Disables the entry by which the toolbar's context menu could hide it, and with it the
    // section switch.
    asboblar->toggleViewAction()->setEnabled(false);
    // A toolbar has no stretch of its own, so expanding empty widgets on both sides hold the
    // section buttons in the middle and push the settings button to the edge.
    auto chapBosh = new QWidget(asboblar);
    chapBosh->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    asboblar->addWidget(chapBosh);
    for (Bolim b : Bolimlar::allCases()) {
      auto* t = new QPushButton(QString::fromStdString(Bolimlar::nom(b)), asboblar);
      t->setCheckable(true);
      t->setFixedWidth(92);
      t->setFont(U::f(13, QFont::DemiBold));
      // The group is exclusive by default, so checking one button unchecks the others.
      guruh.addButton(t, static_cast<int>(b));
      asboblar->addWidget(t);
    }
    auto ongBosh = new QWidget(asboblar);
    ongBosh->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    asboblar->addWidget(ongBosh);
    auto* sozlama = new QToolButton(asboblar);
    sozlama->setText("⚙");
    sozlama->setToolTip("Sozlamalar");
    asboblar->addWidget(sozlama);
    connect(sozlama, &QToolButton::clicked, this, [&boshqaruvchi] { boshqaruvchi.menyuSozlamalar(); });
    // idClicked comes from user clicks, not from setChecked(), so bolimniKorsat() can check the
    // button without triggering itself again.
    connect(&guruh, &QButtonGroup::idClicked, this, [this](int id) {
      if (auto b = Bolimlar::fromRaw(id)) bolimniKorsat(*b);
    });

    auto* markaz = new QWidget(this);
    auto* ustun = new QVBoxLayout(markaz);
    ustun->setContentsMargins(0, 0, 0, 0);
    ustun->setSpacing(0);
    banner = new YangilanishBanneri(markaz);
    // A hidden widget takes no room in the layout, so the pages fill the window until a message
    // appears.
    banner->hide();
    ustun->addWidget(banner);
    stek = new QStackedWidget(markaz);
    ustun->addWidget(stek, 1);
    setCentralWidget(markaz);

    // Pages are found by index, so they must be added in the order of the Bolim values: dictation
    // at 0, audio at 1, translation at 2. The stack must exist by now, since the pages take it as
    // parent.
    stek->addWidget(yozishBolimi(boshqaruvchi));
    stek->addWidget(audioBolimi());
    stek->addWidget(bolimSahifasi("Tarjima", "Matnni 200 dan ortiq tilga tarjima qilish shu yerda boʻladi."));
  }

  // Page and button change together, whether the request came from the toolbar, the menu or code.
  // The section needs a button in the group, since button() returns null for an unknown id.
  void bolimniKorsat(Bolim b) {
    stek->setCurrentIndex(static_cast<int>(b));
    guruh.button(static_cast<int>(b))->setChecked(true);
  }

  void holatniYangila(const std::string& hotkey, bool yozilyapti) {
    hotkeyYozuv->setText(QString("Diktovka tugmasi: %1").arg(QString::fromStdString(hotkey)));
    yozishTugma->matnniAlmashtir(yozilyapti ? "Yozishni toʻxtatish" : "Yozishni boshlash");
  }

  // Held by value, so it is destroyed before the QMainWindow base deletes the buttons. The
  // pointers below belong to Qt's parent tree and stay valid as long as the window.
  QButtonGroup guruh;
  QStackedWidget* stek;
  YangilanishBanneri* banner;
  QLabel* hotkeyYozuv = nullptr;
  FonliTugma* yozishTugma = nullptr;
  QLabel* faylYozuv = nullptr;

 private:
  QWidget* bolimSahifasi(const QString& sarlavha, const QString& izoh) {
    auto* sahifa = new QWidget(stek);
    auto* l = new QVBoxLayout(sahifa);
    l->setContentsMargins(40, 32, 40, 32);
    l->setSpacing(12);
    l->addWidget(U::bolimSarlavhasi(sarlavha, sahifa));
    l->addWidget(U::yozuv(izoh, 14, QFont::Normal, U::matn3, sahifa));
    return sahifa;
  }

  QWidget* yozishBolimi(AsosiyOyna& boshqaruvchi) {
    auto* sahifa = bolimSahifasi("Yozish", "Tugmani bosing, gapiring va yana bosing: matn kursor turgan joyga yoziladi.");
    // The cast holds because bolimSahifasi() gives its pages a QVBoxLayout; changing the layout
    // there means changing it here and in audioBolimi().
    auto* l = static_cast<QVBoxLayout*>(sahifa->layout());
    hotkeyYozuv = U::yozuv("", 14, QFont::Medium, U::matn, sahifa);
    l->addWidget(hotkeyYozuv);
    yozishTugma = U::asosiyTugma("Yozishni boshlash", [&boshqaruvchi] {
      // Checked at the click, so a callback set after the window was built still works.
      if (boshqaruvchi.onDiktovka) boshqaruvchi.onDiktovka();
    }, 40, 15, sahifa);
    l->addWidget(yozishTugma, 0, Qt::AlignLeft);
    l->addStretch(1);
    return sahifa;
  }

  QWidget* audioBolimi() {
    auto* sahifa = bolimSahifasi("Audio", "Audio yoki video faylni matnga oʻgirish.");
    auto* l = static_cast<QVBoxLayout*>(sahifa->layout());
    auto* quti = new PunktirQuti(U::maydonFon, U::radiusKarta, U::punktir, sahifa);
    quti->setMinimumHeight(160);
    auto* ichi = new QVBoxLayout(quti);
    // Placeholder text until qur() or studiyagaFayl() puts a file name here.
    faylYozuv = U::yozuv("Fayl tanlanmagan", 14, QFont::Normal, U::matn3, quti);
    faylYozuv->setAlignment(Qt::AlignCenter);
    ichi->addWidget(faylYozuv);
    l->addWidget(quti);
    l->addStretch(1);
    return sahifa;
  }
};

// Defined here, like the destructor, because unique_ptr needs the complete AsosiyOynaWidget to
// delete it and the header merely declares that class.
AsosiyOyna::AsosiyOyna() = default;

AsosiyOyna::~AsosiyOyna() {
  // At process exit the application object may already be gone; its widgets must not be touched.
  if (!QCoreApplication::instance()) [[maybe_unused]] auto* tashlandi = oyna_.release();
}

AsosiyOyna& AsosiyOyna::birgalik() {
  // A function-local static is destroyed at process exit, which is how the destructor can run
  // after the application object is gone.
  static AsosiyOyna oyna;
  return oyna;
}

QMainWindow* AsosiyOyna::oyna() const { return oyna_.get(); }

std::optional<Bolim> AsosiyOyna::joriyBolim() const {
  if (!oyna_) return std::nullopt;
  return Bolimlar::fromRaw(oyna_->stek->currentIndex());
}

// Expects that no window exists, and leaves the new one hidden; oldinga() shows it. Everything
// after the wiring replays stored state, so a shortcut set earlier appears at once.
void AsosiyOyna::qur() {
  oyna_ = std::make_unique<AsosiyOynaWidget>(*this);
  MenyuAmallari amallar;
  amallar.sozlamalar = [this] { menyuSozlamalar(); };
  amallar.faylOch = [this] { menyuFaylOch(); };
  amallar.bolim = [this](int tag) { menyuBolim(tag); };
  for (Bolim b : Bolimlar::allCases())
    amallar.bolimlar.push_back({QString::fromStdString(Bolimlar::nom(b)), static_cast<int>(b)});
  Menyu::qur(*oyna_->menuBar(), amallar);
  // Closing stores just the message's key. The message stays pending, and bannerniYangila() keeps
  // it hidden by comparing keys.
  oyna_->banner->onYopildi = [](const std::string& kalit) { Defaults::standard().setText(yopilganKalit, kalit); };
  oyna_->holatniYangila(hotkeyMatni_, yozilyapti_);
  if (studiyaFayli_) oyna_->faylYozuv->setText(QString::fromStdString(studiyaFayli_->filename().string()));
  // Centres on the area free of taskbars. For a 1920×1040 area at the origin the centre is (959,
  // 519), that of the 900×640 window (449, 319), so it moves to (510, 200).
  if (QScreen* ekran = QGuiApplication::primaryScreen())
    oyna_->move(ekran->availableGeometry().center() - oyna_->rect().center());
  bannerniYangila();
}

// Needs an existing window. A minimised one is restored with showNormal(), because show() would
// leave it minimised.
void AsosiyOyna::oldinga() {
  if (oyna_->isMinimized()) oyna_->showNormal();
  else oyna_->show();
  oyna_->raise();
  oyna_->activateWindow();
}

void AsosiyOyna::korsat(Bolim b) {
  if (!oyna_) qur();
  oldinga();
  oyna_->bolimniKorsat(b);
}

void AsosiyOyna::oldingaChiqar() {
  if (!oyna_) {
    korsat(Bolim::yozish);
    return;
  }
  oldinga();
}

void AsosiyOyna::studiyagaFayl(const std::filesystem::path& fayl) {
  // Stored before korsat(), so a window built by that call already has the name; the label is set
  // again below for a window that existed before.
  studiyaFayli_ = fayl;
  korsat(Bolim::audio);
  oyna_->faylYozuv->setText(QString::fromStdString(fayl.filename().string()));
}

void AsosiyOyna::diktovkaHolati(bool yozilyapti) {
  yozilyapti_ = yozilyapti;
  // Both values are passed, since holatniYangila() rewrites both texts.
  if (oyna_) oyna_->holatniYangila(hotkeyMatni_, yozilyapti_);
}

void AsosiyOyna::hotkeyniOrnat(const std::string& korinishi) {
  hotkeyMatni_ = korinishi;
  if (oyna_) oyna_->holatniYangila(hotkeyMatni_, yozilyapti_);
}

void AsosiyOyna::menyuSozlamalar() {
  // The dialog needs the window as its parent, so the window is built first.
  if (!oyna_) korsat(Bolim::yozish);
  if (sozlamalar_ && sozlamalar_->isVisible()) return;
  // Closing merely hides the dialog, so it is reused next time. The QPointer becomes null if the
  // dialog is deleted with its parent, and a new one is then made.
  if (!sozlamalar_) {
    sozlamalar_ = new QDialog(oyna_.get());
    sozlamalar_->setWindowTitle("Sozlamalar");
    sozlamalar_->resize(560, 588);
    auto* l = new QVBoxLayout(sozlamalar_);
    l->addWidget(U::bolimSarlavhasi("Sozlamalar", sozlamalar_));
    l->addStretch(1);
    l->addWidget(U::ikkilamchiTugma("Yopish", [d = sozlamalar_.data()] { d->accept(); }, 38, 15, U::matn, sozlamalar_),
                 0, Qt::AlignRight);
  }
  // open() is modal to the window and returns at once, without a nested event loop.
  sozlamalar_->open();
}

void AsosiyOyna::menyuFaylOch() {
  korsat(Bolim::audio);
  auto* tanlov = new QFileDialog(oyna_.get(), "Audio yoki video fayl");
  // The chooser outlives this function, so it deletes itself on closing. Cancelling emits no
  // fileSelected and leaves the earlier file in place.
  tanlov->setAttribute(Qt::WA_DeleteOnClose);
  tanlov->setFileMode(QFileDialog::ExistingFile);
  tanlov->setNameFilter(
      "Audio va video (*.wav *.mp3 *.m4a *.aac *.flac *.ogg *.opus *.mp4 *.m4v *.mov *.mkv *.webm *.avi)");
  QObject::connect(tanlov, &QFileDialog::fileSelected, oyna_.get(),
                   [this](const QString& yol) { studiyagaFayl(yol.toStdString()); });
  tanlov->open();
}

void AsosiyOyna::menyuBolim(int tag) {
  if (auto b = Bolimlar::fromRaw(tag)) korsat(*b);
}

void AsosiyOyna::yangilanishBor(BannerXabar xabar) {
  kutayotgan_ = std::move(xabar);
  bannerniYangila();
}

void AsosiyOyna::yangilanishYoq() {
  if (!kutayotgan_ || kutayotgan_->kalit) return;
  kutayotgan_.reset();
  bannerniYangila();
}

void AsosiyOyna::bannerniYangila() {
  if (!oyna_) return;
  // A message without a key can't have been closed for good, so it is shown whatever is stored.
  // With "a" stored, a message keyed "a" stays hidden and one keyed "b" appears.
  const bool yopilgan =
      kutayotgan_ && kutayotgan_->kalit && Defaults::standard().text(yopilganKalit) == *kutayotgan_->kalit;
  if (kutayotgan_ && !yopilgan) oyna_->banner->korsat(*kutayotgan_);
  else oyna_->banner->hide();
}

}  // namespace zarvo
