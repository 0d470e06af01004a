/*
 * Builds the studio section from a list and a document page, one shown at a time, above a shared
 * progress strip. A dropped or chosen file is checked in faylniQabulQil and given to a job, whose
 * callbacks drive the strip until hujjatTayyor opens the result on the page. The strip also serves
 * the page's AI runs; while ish_ holds a job's cancel function, the job has priority on it.
 * Listings are read in the background and return through the main queue. Callbacks check that the
 * section still lives before touching it.
 */
#include "ui/studiya/studiya_vc.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QShowEvent>
#include <QTextEdit>
#include <QVBoxLayout>
#include <utility>

#include "ui/vidjetlar/zarvo_uslub.h"
#include "core/bos_joylar.h"
#include "core/main_queue.h"
#include "studio/studiya_qoidalari.h"
#include "ui/vidjetlar/focus_handover.h"
#include "ui/studiya/hujjat_royxati.h"
#include "ui/studiya/studiya_ichki.h"
#include "ui/studiya/studiya_vidjetlar.h"

namespace zarvo {

OrtasiQisqaYozuv::OrtasiQisqaYozuv(const QString& matn, int olcham, QFont::Weight vazn, const QColor& rang,
                                   QWidget* ota)
    : QLabel(matn, ota) {
  // Plain text keeps a file name such as "<b>.mp3" from being read as markup.
  setTextFormat(Qt::PlainText);
  setFont(U::f(olcham, vazn));
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, rang);
  setPalette(pal);
  // Ignored lets the layout give any width, so a long name cannot widen the window.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

// QLabel's own minimum would be wide enough for the whole text and prevent the shortening.
QSize OrtasiQisqaYozuv::minimumSizeHint() const { return {0, QLabel::sizeHint().height()}; }

// Shortens afresh at each paint while text() keeps the full name, so a wider label shows more of
// it again.
void OrtasiQisqaYozuv::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font());
  p.setPen(palette().color(QPalette::WindowText));
  const QString qisqa = fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
  p.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, qisqa);
}

QWidget* chiziq(QWidget* ota) {
  auto* c = new QWidget(ota);
  // A plain child widget does not paint its palette's background unless this is set.
  c->setAutoFillBackground(true);
  QPalette pal = c->palette();
  pal.setColor(QPalette::Window, U::ajratgich);
  c->setPalette(pal);
  c->setFixedHeight(1);
  return c;
}

void fonBer(QWidget* w, const QColor& rang) {
  w->setAutoFillBackground(true);
  // Starts from the widget's own palette so that its other colours stay as they were.
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, rang);
  w->setPalette(pal);
}

// The seams pass through toliq first and are read from q_ from then on, as muhit has been moved
// from. The page's seams are built from q_ as well.
StudiyaVC::StudiyaVC(StudiyaQismlari muhit, QWidget* ota)
    : StudiyaBolimi(ota), q_(toliq("StudiyaQismlari", std::move(muhit))) {
  auto* tashqi = new QVBoxLayout(this);
  tashqi->setContentsMargins(0, 0, 0, 0);
  drop_ = new DropView(this);
  drop_->setObjectName("drop");
  fonBer(drop_, U::oq);
  tashqi->addWidget(drop_);
  QPointer<StudiyaVC> men(this);
  drop_->onDrop = [men](const std::filesystem::path& fayl) {
    if (men) men->faylniQabulQil(fayl);
  };

  royxatKorinish_ = new QWidget(drop_);
  royxatKorinish_->setObjectName("royxatKorinish");
  qurRoyxat(royxatKorinish_);
  sahifa_ = new HujjatSahifasi(sahifaQismlari(), drop_);
  sahifa_->setObjectName("matnKorinish");
  progressKonteyner_ = qurProgress();

  auto* ildiz = new QVBoxLayout(drop_);
  ildiz->setContentsMargins(0, 0, 0, 0);
  ildiz->setSpacing(0);
  // The list and the page have the same stretch; the hidden one takes no room, so the visible one
  // fills the area above the strip.
  ildiz->addWidget(royxatKorinish_, 1);
  ildiz->addWidget(sahifa_, 1);
  ildiz->addWidget(progressKonteyner_);

  progressniKorsat(false);
  sahifa_->hide();
}

StudiyaVC::~StudiyaVC() {
  // The section goes only when the application quits: a file job still running stops at its next
  // step instead of holding the engine through the quit.
  if (ish_) ish_();
}

// Copies only the seams the section and the page have in common. The four that lead back to the
// section stay empty here and are filled by the member function of the same name.
HujjatSahifasi::Qismlari sahifaQismlari(const StudiyaQismlari& muhit) {
  HujjatSahifasi::Qismlari q;
  q.ombor = muhit.ombor;
  q.aiSozlangan = muhit.aiSozlangan;
  q.amalBajar = muhit.amalBajar;
  q.ogohlantir = muhit.ogohlantir;
  q.saqlashSorash = muhit.saqlashSorash;
  q.sorovSorash = muhit.sorovSorash;
  q.tarjimaMaqsadi = muhit.tarjimaMaqsadi;
  return q;
}

HujjatSahifasi::Qismlari StudiyaVC::sahifaQismlari() {
  // The qualifier is needed: inside the class the member function hides the free one.
  HujjatSahifasi::Qismlari q = zarvo::sahifaQismlari(q_);
  QPointer<StudiyaVC> men(this);
  q.orqaga = [men] {
    if (men) men->royxatgaQayt();
  };
  q.tarjimaga = [men](const std::string& matn, std::optional<Til> maqsad) {
    // onTarjima is looked up at each call, so it can be set after the page is built; while it is
    // empty the request is dropped.
    if (men && men->onTarjima) men->onTarjima(matn, std::move(maqsad));
  };
  q.amalBoshlandi = [men](const std::string& amalNomi) {
    if (men) men->amalBoshlandi(amalNomi);
  };
  q.amalTugadi = [men] {
    if (men) men->amalTugadi();
  };
  return q;
}

void StudiyaVC::qurRoyxat(QWidget* sahifa) {
  auto* zona = new TashlashZonasi(sahifa);
  zona_ = zona;
  zona->setObjectName("zona");
  zona->setFixedHeight(236);
  QPointer<StudiyaVC> men(this);
  zona->onBos = [men] {
    if (men) men->faylTanla();
  };
  auto* sarlavha = U::bolimSarlavhasi("Oxirgi fayllar", sahifa);
  sarlavha->setObjectName("royxatSarlavhasi");

  royxat_ = new HujjatRoyxati(sahifa);
  royxat_->setObjectName("hujjatlarRoyxati");
  royxat_->setAccessibleName("Oxirgi fayllar");
  royxat_->onOch = [men](const Hujjat& h) {
    if (men) men->hujjatniOch(h);
  };
  // Over the empty list, 32 below its top; hidden until a listing has come back empty.
  auto* bosQatlam = new QVBoxLayout(royxat_->viewport());
  bosQatlam->setContentsMargins(0, 32, 0, 0);
  bosYozuv_ = U::yozuv("Hali birorta fayl oʻgirilmagan", 15, QFont::Normal, U::matn3, royxat_->viewport());
  bosYozuv_->setObjectName("bosYozuv");
  bosYozuv_->setAlignment(Qt::AlignCenter);
  // The note lies over the list's viewport, so mouse events must pass through it to the list.
  bosYozuv_->setAttribute(Qt::WA_TransparentForMouseEvents);
  bosYozuv_->hide();
  bosQatlam->addWidget(bosYozuv_, 0, Qt::AlignHCenter | Qt::AlignTop);

  auto* q = new QVBoxLayout(sahifa);
  q->setContentsMargins(28, 28, 28, 24);
  q->setSpacing(0);
  q->addWidget(zona);
  q->addSpacing(22);
  q->addWidget(sarlavha);
  q->addSpacing(10);
  q->addWidget(royxat_, 1);
}

QWidget* StudiyaVC::qurProgress() {
  auto* k = new QWidget(drop_);
  k->setObjectName("progressKonteyner");
  fonBer(k, U::panel);
  k->setFixedHeight(48);
  progressBar_ = new QProgressBar(k);
  progressBar_->setObjectName("progressBar");
  // A thousand steps show progress in tenths of a percent.
  progressBar_->setRange(0, 1000);
  progressBar_->setValue(0);
  progressBar_->setTextVisible(false);
  progressBar_->setFixedWidth(260);
  progressBar_->setFixedHeight(6);
  holatYozuvi_ = U::yozuv(QString(), 13, QFont::Normal, U::matn2, k);
  holatYozuvi_->setObjectName("holatYozuvi");
  QPointer<StudiyaVC> men(this);
  bekorTugma_ = U::ikkilamchiTugma(
      "Bekor qilish",
      [men] {
        if (men) men->bekorBosildi();
      },
      30, 13, U::matn, k);
  bekorTugma_->setObjectName("bekorTugma");
  auto* q = new QHBoxLayout(k);
  q->setContentsMargins(20, 0, 20, 0);
  q->setSpacing(0);
  q->addWidget(progressBar_, 0, Qt::AlignVCenter);
  q->addSpacing(14);
  q->addWidget(holatYozuvi_, 1, Qt::AlignVCenter);
  q->addWidget(bekorTugma_, 0, Qt::AlignVCenter);
  return k;
}

// At most one reading goes at a time. Three calls during a reading only set yanaOqi_, so one more
// reading follows, begun after those requests and not missing what they were about.
void StudiyaVC::kutubxonaniYangila() {
  if (royxatOqilmoqda_) {
    yanaOqi_ = true;
    return;
  }
  royxatOqilmoqda_ = true;
  q_.ombor->royxatniFondaOqi([this, tirik = tirik_.watch()](std::vector<Hujjat> hujjatlar) {
    // Moves the answer to the main thread, and only there tests whether the section still lives,
    // just before using it.
    postToMain([this, tirik, hujjatlar = std::move(hujjatlar)]() mutable {
      if (tirik) royxatKeldi(std::move(hujjatlar));
    });
  });
}

void StudiyaVC::royxatKeldi(std::vector<Hujjat> hujjatlar) {
  // Cleared before the repeat below; otherwise kutubxonaniYangila would only set yanaOqi_ again
  // and no reading would start.
  royxatOqilmoqda_ = false;
  royxatOqildi_ = true;
  q_.ombor->royxatniFondaQoyibYubor(royxat_->toldir(std::move(hujjatlar), q_.ombor->soat().wall()));
  bosYozuvniYangila();
  if (std::exchange(yanaOqi_, false)) kutubxonaniYangila();
}

// Has to be called after a change of the rows: hujjatTayyor does so to remove the note as the
// first finished document appears.
void StudiyaVC::bosYozuvniYangila() { bosYozuv_->setVisible(royxatOqildi_ && royxat_->hujjatlar().empty()); }

void StudiyaVC::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // A spontaneous event comes from the window system, for example on restoring a minimised window,
  // and needs no new reading.
  if (e->spontaneous()) return;
  kutubxonaniYangila();
  sahifa_->tugmalarniYangila();
}

// The window closed or another section took its place: what was typed goes to the store now.
void StudiyaVC::hideEvent(QHideEvent* e) {
  // Spontaneous events are not filtered out here, unlike in showEvent, so a hide by the window
  // system hands the edit over too.
  QWidget::hideEvent(e);
  sahifa_->tahrirniTopshir();
}

void StudiyaVC::ogohlantir(const QString& sarlavha, const QString& matn) {
  q_.ogohlantir(this, sarlavha, matn);
}

void StudiyaVC::faylTanla() {
  if (auto fayl = q_.faylSorash(this)) faylniQabulQil(*fayl);
}

// Both dropped and chosen files come here. A refusal, for which a running AI action is also
// considered, returns before the strip is touched.
void StudiyaVC::faylniQabulQil(const std::filesystem::path& fayl) {
  if (auto rad = StudiyaQoidalari::radSababi(q_.modelTayyor(), q_.ishlayapti(), q_.diktovkaFaol(),
                                              sahifa_->bandmi())) {
    ogohlantir(QString::fromStdString(rad->sarlavha), QString::fromStdString(rad->matn));
    return;
  }
  progressniKorsat(true);
  progressBar_->setRange(0, 1000);
  progressBar_->setValue(0);
  holatYozuvi_->setText("Tayyorlanmoqda…");

  QPointer<StudiyaVC> men(this);
  // Shared with the callbacks, which can outlive this call.
  auto tugadi = std::make_shared<bool>(false);
  IshQollari q;
  q.progress = [men](double fraction, const std::string& bosqich) {
    if (!men) return;
    // A maximum of 0 is the busy bar of an AI action, which takes no value. Otherwise 0.42 becomes
    // 420, and 1.3 is clamped to 1000.
    if (men->progressBar_->maximum() > 0) men->progressBar_->setValue(int(std::clamp(fraction, 0.0, 1.0) * 1000));
    men->holatYozuvi_->setText(QString::fromStdString(StudiyaQoidalari::progressMatni(fraction, bosqich)));
  };
  q.tayyor = [men, tugadi](const Hujjat& h) {
    *tugadi = true;
    if (men) men->hujjatTayyor(h);
  };
  q.xato = [men, tugadi](const Error<IshXatosi>& x) {
    *tugadi = true;
    if (!men) return;
    // The strip is dealt with before the alert, so it does not show a dead job while the alert is
    // open.
    men->ishYakuni();
    men->ogohlantir("Xato", QString::fromStdString(x.text));
  };
  auto bekor = q_.ishBoshla(fayl, std::move(q));
  // A job can end inside ishBoshla. Keeping its cancel function then would leave ish_ set for
  // good, and the strip would go on counting as the job's.
  if (!*tugadi) ish_ = std::move(bekor);
}

void StudiyaVC::hujjatTayyor(const Hujjat& h) {
  // Clears ish_ before yangiHujjat may start the clean-up; with ish_ still set, amalBoshlandi
  // would leave the bar and the status to the finished job.
  ishYakuni();
  // On the list at once; the listing asked for here brings the rest up to date.
  royxat_->yuqorigaQosh(h);
  bosYozuvniYangila();
  kutubxonaniYangila();
  sahifaniKorsat();
  sahifa_->yangiHujjat(h);
}

// The job has ended; the strip stays while an AI action still runs, now showing that action.
void StudiyaVC::ishYakuni() {
  ish_ = nullptr;
  if (!sahifa_->bandmi()) {
    progressniYashir();
    return;
  }
  progressBar_->setRange(0, 0);
  holatYozuvi_->setText(QString::fromStdString(sahifa_->amalNomi() + "…"));
}

// A running file job keeps the bar and the status; its progress goes on writing them.
void StudiyaVC::amalBoshlandi(const std::string& amalNomi) {
  progressniKorsat(true);
  if (ish_) return;
  progressBar_->setRange(0, 0);
  holatYozuvi_->setText(QString::fromStdString(amalNomi + "…"));
}

// While a file job runs the strip is its own and stays. Otherwise the busy range is undone so that
// the bar can show values again.
void StudiyaVC::amalTugadi() {
  if (ish_) return;
  progressBar_->setRange(0, 1000);
  progressniYashir();
}

// The keyboard on the strip's "Bekor qilish" goes back to the page's work: the text, or the list's
// file button.
void StudiyaVC::progressniYashir() {
  // Done before hiding, since Qt would otherwise choose the next focus widget itself when the
  // focused button disappears.
  handOver(progressKonteyner_, matnSahifasidami() ? static_cast<QWidget*>(sahifa_->matnView()) : zona_);
  progressniKorsat(false);
}

void StudiyaVC::progressniKorsat(bool korsat) {
  progressKonteyner_->setVisible(korsat);
  progressKonteyner_->setFixedHeight(korsat ? 48 : 0);
}

// With a job and an AI run both going, the press stops the job only. The strip is not hidden here:
// it goes when the job or the run reports its end.
void StudiyaVC::bekorBosildi() {
  if (ish_)
    ish_();
  else
    sahifa_->amalniBekorQil();
  holatYozuvi_->setText("Bekor qilinmoqda…");
}

void StudiyaVC::hujjatniOch(const Hujjat& h) {
  sahifa_->hujjatniOch(h);
  sahifaniKorsat();
}

void StudiyaVC::sahifaniKorsat() {
  // The page is shown before the list hides, so that the keyboard on the list has a place to go.
  sahifa_->show();
  handOver(royxatKorinish_, sahifa_->matnView());
  royxatKorinish_->hide();
}

void StudiyaVC::royxatgaQayt() {
  sahifa_->tahrirniTopshir();
  royxatKorinish_->show();
  // The reading is only started here, so the row below is sought among the rows already listed.
  kutubxonaniYangila();
  // Back to the row of the document just left, else to the file button.
  const bool qatorda = joriy() && royxat_->joriyQil(joriy()->id);
  handOver(sahifa_, qatorda ? static_cast<QWidget*>(royxat_) : zona_);
  sahifa_->hide();
}

// isVisibleTo asks whether the page would show if the section did, so the answer holds while the
// section itself is hidden; isVisible would then be false. It takes a non-const pointer, hence the
// cast.
bool StudiyaVC::matnSahifasidami() const { return sahifa_->isVisibleTo(const_cast<StudiyaVC*>(this)); }

}  // namespace zarvo
