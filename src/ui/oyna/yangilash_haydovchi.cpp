/*
 * Callbacks from the updater become states of one window, and the person's answers travel back as
 * closures. A callback with something to show goes through holat, which builds the window on first
 * use, fills it and stores the two button actions in asosiyAmal_ and ikkinchiAmal_. A press or a
 * closing runs a copy of the stored action; one wrapped by vaYop also hides the window afterwards.
 * korinadi_ decides whether a cycle is shown, and dismissUpdateInstallation lowers it. The two
 * byte counters are shared by the download callbacks, so showDownloadInitiated has to come first
 * and zero them.
 */
#include "ui/oyna/yangilash_haydovchi.h"

#include <QDesktopServices>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "app/statistika.h"
#include "ui/vidjetlar/xabar_oynasi.h"
#include "ui/vidjetlar/zarvo_uslub.h"
#include "core/vumra_log.h"
#include "update/yangilovchi.h"

namespace zarvo {

// A dialog, so that screen readers announce it as one and Escape closes it as the close button does.
class YangilashOynasi final : public QDialog {
 public:
  // Builds the widgets once with empty texts, which holat fills for each state. The buttons call
  // back into the driver instead of holding an action, so nothing is reconnected when the state
  // changes.
  explicit YangilashOynasi(YangilashHaydovchi& h)
      : QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
        h_(h) {
    setWindowTitle(QString::fromUtf8("Zarvo — yangilanish"));
    QPalette p = palette();
    p.setColor(QPalette::Window, U::oq);
    p.setColor(QPalette::WindowText, U::matn);
    p.setColor(QPalette::Base, U::oq);
    p.setColor(QPalette::Text, U::matn);
    p.setColor(QPalette::Button, U::oq);
    p.setColor(QPalette::ButtonText, U::matn);
    p.setColor(QPalette::Highlight, U::kok);
    setPalette(p);
    setAutoFillBackground(true);

    sarlavha = U::yozuv("", 15, QFont::DemiBold, U::matn, this);
    matn = U::yozuv("", 13, QFont::Normal, U::matn2, this);
    matn->setWordWrap(true);
    matn->setMaximumWidth(392);
    // Four lines at most: with a line spacing of 16 px the label gets 64 px, so a long release
    // note cannot stretch the window.
    matn->setMaximumHeight(QFontMetrics(matn->font()).lineSpacing() * 4);
    progress = new QProgressBar(this);
    progress->setTextVisible(false);
    // A range of 0 to 0 makes QProgressBar show a busy indicator without a value.
    progress->setRange(0, 0);
    ikkinchi = U::ikkilamchiTugma("Bekor", [this] { h_.ikkinchiBosildi(); }, 32, 13, U::matn, this);
    asosiy = U::asosiyTugma(kYopishMatni, [this] { h_.asosiyBosildi(); }, 32, 13, this);

    auto* qator = new QHBoxLayout;
    qator->setSpacing(10);
    qator->addStretch(1);
    qator->addWidget(ikkinchi);
    qator->addWidget(asosiy);
    auto* ustun = new QVBoxLayout(this);
    ustun->setSpacing(10);
    ustun->setContentsMargins(24, 20, 24, 18);
    ustun->addWidget(sarlavha);
    ustun->addWidget(matn);
    ustun->addWidget(progress);
    ustun->addLayout(qator);
    resize(440, 170);
  }

  QLabel* sarlavha;
  QLabel* matn;
  QProgressBar* progress;
  FonliTugma* ikkinchi;
  FonliTugma* asosiy;

 protected:
  // Escape and the close button; QDialog keeps the window when this leaves it shown.
  void reject() override { h_.yopishBosildi(); }

 private:
  // The driver owns this window through oyna_, so the reference stays valid for as long as the
  // window lives.
  YangilashHaydovchi& h_;
};

YangilashHaydovchi::YangilashHaydovchi(std::function<bool()> diktovkaFaol,
                                       std::function<void(const std::string&)> manzilniOch, std::string joriyVersiya)
    : diktovkaFaol_(std::move(diktovkaFaol)), manzilniOch_(std::move(manzilniOch)), joriyVersiya_(std::move(joriyVersiya)) {
  if (!manzilniOch_) {
    manzilniOch_ = [](const std::string& m) { QDesktopServices::openUrl(QUrl(QString::fromStdString(m))); };
  }
  if (joriyVersiya_.empty()) joriyVersiya_ = Statistika::joriyVersiya();
}

YangilashHaydovchi::~YangilashHaydovchi() = default;

QWidget* YangilashHaydovchi::oyna() const { return oyna_.get(); }
QString YangilashHaydovchi::sarlavhaMatni() const { return oyna_ ? oyna_->sarlavha->text() : QString(); }
// Asks isHidden, not isVisible, so the text is still reported when only the window around the
// label is hidden.
QString YangilashHaydovchi::matnMatni() const {
  return oyna_ && !oyna_->matn->isHidden() ? oyna_->matn->text() : QString();
}
FonliTugma* YangilashHaydovchi::asosiyTugma() const { return oyna_ ? oyna_->asosiy : nullptr; }
FonliTugma* YangilashHaydovchi::ikkinchiTugma() const { return oyna_ ? oyna_->ikkinchi : nullptr; }
QProgressBar* YangilashHaydovchi::progress() const { return oyna_ ? oyna_->progress : nullptr; }

YangilashOynasi* YangilashHaydovchi::oynaniQur() {
  if (!oyna_) oyna_ = std::make_unique<YangilashOynasi>(*this);
  return oyna_.get();
}

// Replaces the whole state at once: title, text, bar, both buttons and their actions. A missing
// button is passed as std::nullopt, an empty matn hides its label. Tugma comes by value because
// the actions are moved out of it into the driver.
void YangilashHaydovchi::holat(const QString& sarlavha, const QString& matn, Tugma asosiy, Tugma ikkinchi) {
  YangilashOynasi* w = oynaniQur();
  w->sarlavha->setText(sarlavha);
  w->matn->setText(matn);
  w->matn->setHidden(matn.isEmpty());
  // No main button means that work is going on, so the bar returns to the busy look even if the
  // previous state had left it at a value; the progress callbacks may then give it a range.
  if (!asosiy) {
    w->progress->setRange(0, 0);
    w->progress->show();
  } else {
    w->progress->hide();
  }
  auto tugma = [](FonliTugma* t, Tugma& tanlov, std::function<void()>& amal) {
    t->setVisible(tanlov.has_value());
    // Cleared even when the new state lacks this button; otherwise closing the window could run an
    // action left from the previous state.
    amal = nullptr;
    if (tanlov) {
      t->matnniAlmashtir(tanlov->first);
      amal = std::move(tanlov->second);
    }
  };
  tugma(w->asosiy, asosiy, asosiyAmal_);
  tugma(w->ikkinchi, ikkinchi, ikkinchiAmal_);
  // Centred only on opening, so a window the person has moved stays put between states. At 440 by
  // 170 its corner lands 220 px left of and 85 px above the screen's centre.
  if (!w->isVisible()) {
    if (QScreen* ekran = QGuiApplication::primaryScreen()) {
      w->move(ekran->availableGeometry().center() - QPoint(w->width() / 2, w->height() / 2));
    }
  }
  oldingaChiqar();
}

void YangilashHaydovchi::oldingaChiqar() {
  if (!oyna_) return;
  // The update window itself is not remembered, or yashir would later hand the keyboard to the
  // window it has just hidden.
  if (QWidget* faol = QApplication::activeWindow(); faol && faol != oyna_.get()) oldingiOyna_ = faol;
  oyna_->show();
  oyna_->raise();
  // Activation waits for the next turn of the event loop, after the show has been issued. The
  // window is the timer's context object, so the call is dropped if the window is destroyed first.
  QTimer::singleShot(0, oyna_.get(), [w = oyna_.get()] { w->activateWindow(); });
}

void YangilashHaydovchi::yop() {
  if (oyna_) {
    yashir();
    // Takes the bar out of its busy range while the window is hidden; holat sets that range again
    // when a state needs it.
    oyna_->progress->setRange(0, 1000);
  }
  // Dropping the actions also releases the updater closures they captured, and a late press finds
  // nothing to run.
  asosiyAmal_ = nullptr;
  ikkinchiAmal_ = nullptr;
}

void YangilashHaydovchi::yashir() {
  // Has to be read before hide, after which the window is no longer the active one. Needs oyna_ to
  // exist; both callers check it.
  const bool klaviaturada = oyna_->isActiveWindow();
  oyna_->hide();
  // The window the person came from takes the keyboard back (not every window manager hands it
  // back by itself).
  if (klaviaturada && oldingiOyna_ && oldingiOyna_->isVisible()) oldingiOyna_->activateWindow();
}

void YangilashHaydovchi::asosiyBosildi() {
  // Runs a copy, because the action may reach yop or holat, which reset asosiyAmal_ and would
  // destroy the closure while it is still running.
  if (auto amal = asosiyAmal_) amal();
}

void YangilashHaydovchi::ikkinchiBosildi() {
  if (auto amal = ikkinchiAmal_) amal();
}

void YangilashHaydovchi::yopishBosildi() {
  if (auto amal = ikkinchiAmal_ ? ikkinchiAmal_ : asosiyAmal_) {
    amal();
  } else if (oyna_) {
    yashir();
  }
}

std::function<void()> YangilashHaydovchi::vaYop(std::function<void()> ish) {
  // ish may destroy the driver, so only the captured tirik is consulted before this is used again.
  // An empty ish is allowed and leaves just the closing.
  return [tirik = tirik_.watch(), this, ish = std::move(ish)] {
    if (ish) ish();
    if (tirik) yop();
  };
}

void YangilashHaydovchi::malumotKorsat(const std::string& sarlavha, const std::string& matn) {
  // Leaves korinadi_ as it is: a plain message does not turn a silent update cycle into a shown
  // one.
  holat(QString::fromStdString(sarlavha), QString::fromStdString(matn), std::pair{QString(kYopishMatni), vaYop({})},
        std::nullopt);
}

void YangilashHaydovchi::showUserInitiatedCheck(std::function<void()> cancel) {
  korinadi_ = true;
  holat(QString::fromUtf8("Yangilanish tekshirilmoqda…"), {}, std::nullopt,
        std::pair{QString("Bekor"), vaYop(std::move(cancel))});
}

void YangilashHaydovchi::showUpdateFound(const UpdateItem& item, bool userInitiated,
                                         std::function<void(UpdateChoice)> reply) {
  if (!korinadi_ && !userInitiated) {
    reply(item.faqatMalumot ? UpdateChoice::dismiss : UpdateChoice::install);
    return;
  }
  // Also raised here, since a found update may be marked userInitiated without
  // showUserInitiatedCheck having run before it.
  korinadi_ = true;
  QString v = QString::fromStdString(item.versiya);
  QString izoh = QString::fromStdString(Yangilovchi::qisqaIzoh(item));
  auto keyinroq = std::pair{QString("Keyinroq"), vaYop([reply] { reply(UpdateChoice::dismiss); })};
  if (item.faqatMalumot && !item.malumotManzili.empty()) {
    auto och = vaYop([this, reply, manzil = item.malumotManzili] {
      manzilniOch_(manzil);
      reply(UpdateChoice::dismiss);
    });
    holat("Zarvo " + v + " chiqdi", izoh, std::pair{QString("Saytni ochish"), och}, keyinroq);
    return;
  }
  if (izoh.isEmpty()) izoh = "Siz " + QString::fromStdString(joriyVersiya_) + " dasiz.";
  // Not wrapped in vaYop: the window stays open after the press so that the download state can
  // take it over.
  holat("Zarvo " + v + " mavjud", izoh, std::pair{QString("Yuklab olish"), [reply] { reply(UpdateChoice::install); }},
        keyinroq);
}

void YangilashHaydovchi::showUpdateNotFound(const UpdateError&, std::function<void()> acknowledgement) {
  if (!korinadi_) {
    acknowledgement();
    return;
  }
  holat("Siz eng oxirgi versiyadasiz", "Zarvo " + QString::fromStdString(joriyVersiya_),
        std::pair{QString(kYopishMatni), vaYop(std::move(acknowledgement))}, std::nullopt);
}

void YangilashHaydovchi::showUpdaterError(const UpdateError& xato, std::function<void()> acknowledgement) {
  // Logged before the visibility test, so errors of silent cycles leave a trace too.
  VumraLog::write("yangilanish: yangilovchi xatosi — " + xato.tavsif);
  if (!korinadi_) {
    acknowledgement();
    return;
  }
  holat(QString::fromUtf8("Yangilanishni tekshirib boʻlmadi"),
        QString::fromUtf8("Internet ulanishini tekshirib, keyinroq qayta urinib koʻring. (") +
            QString::fromStdString(xato.tavsif) + ")",
        std::pair{QString(kYopishMatni), vaYop(std::move(acknowledgement))}, std::nullopt);
}

void YangilashHaydovchi::showDownloadInitiated(std::function<void()> cancel) {
  // Zeroed before the visibility test, so bytes of an earlier download are not added to this one.
  kutilganHajm_ = 0;
  olinganHajm_ = 0;
  if (!korinadi_) return;
  holat(QString::fromUtf8("Yuklanmoqda…"), {}, std::nullopt, std::pair{QString("Bekor"), vaYop(std::move(cancel))});
}

void YangilashHaydovchi::showDownloadDidReceiveExpectedContentLength(std::uint64_t uzunlik) { kutilganHajm_ = uzunlik; }

void YangilashHaydovchi::showDownloadDidReceiveDataOfLength(std::uint64_t uzunlik) {
  olinganHajm_ += uzunlik;
  // Without an announced length no share can be computed and the bar stays busy; the bytes are
  // counted all the same.
  if (!korinadi_ || kutilganHajm_ == 0 || !oyna_) return;
  // With 3000000 of 12000000 bytes the share is 0.25: the bar stands at 250 of 1000 and the title
  // says 25 %. The cap keeps it at 100 % when more arrives than was announced, and the casts round
  // down.
  double ulush = std::min(static_cast<double>(olinganHajm_) / static_cast<double>(kutilganHajm_), 1.0);
  oyna_->progress->setRange(0, 1000);
  oyna_->progress->setValue(static_cast<int>(ulush * 1000));
  oyna_->sarlavha->setText(QString::fromUtf8("Yuklanmoqda… ") + QString::number(static_cast<int>(ulush * 100)) + " %");
}

void YangilashHaydovchi::showExtractionStarted() {
  if (korinadi_) holat(QString::fromUtf8("Tayyorlanmoqda…"), {}, std::nullopt, std::nullopt);
}

void YangilashHaydovchi::showExtractionProgress(double ulush) {
  if (!korinadi_ || !oyna_) return;
  oyna_->progress->setRange(0, 1000);
  // Clamped first, so 0.5 gives 500 and 1.2 gives 1000, within the bar's range.
  oyna_->progress->setValue(static_cast<int>(std::clamp(ulush, 0.0, 1.0) * 1000));
}

void YangilashHaydovchi::showReadyToInstallAndRelaunch(std::function<void(UpdateChoice)> reply) {
  if (!korinadi_) {
    reply(UpdateChoice::dismiss);
    return;
  }
  // Dictation is asked about at the press, not when the window opens, since it may start or end in
  // between. reply may destroy the driver, hence the captured tirik.
  auto ornat = [this, tirik = tirik_.watch(), reply] {
    if (!diktovkaFaol_()) {
      reply(UpdateChoice::install);
      return;
    }
    reply(UpdateChoice::dismiss);
    if (tirik) {
      // Comes after the reply: if that leads to dismissUpdateInstallation, its yop has already run
      // and does not hide this message.
      holat(QString::fromUtf8("Diktovka tugagach oʻrnatiladi"), {}, std::pair{QString(kYopishMatni), vaYop({})}, std::nullopt);
    }
  };
  holat(QString::fromUtf8("Oʻrnatishga tayyor"), QString::fromUtf8("Zarvo yopiladi va yangi versiya bilan qayta ochiladi."),
        std::pair{QString::fromUtf8("Oʻrnatish va qayta ochish"), ornat},
        std::pair{QString("Keyinroq"), vaYop([reply] { reply(UpdateChoice::dismiss); })});
}

void YangilashHaydovchi::showInstallingUpdate() {
  if (korinadi_) holat(QString::fromUtf8("Oʻrnatilmoqda…"), {}, std::nullopt, std::nullopt);
}

void YangilashHaydovchi::dismissUpdateInstallation() {
  // Ends the shown cycle, so a later one the updater starts on its own is answered silently again.
  korinadi_ = false;
  yop();
}

}  // namespace zarvo
