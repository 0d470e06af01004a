/*
 * Builds the section's widgets once and then keeps them in step with two sources: the history
 * store and the permission state. Reads and changes of the history run through fondaBajar, and
 * their results return through postToMain before a widget is touched; deleting and clearing never
 * edit the rows but end in a reload, while a new dictation is put straight into the list.
 * Permission answers, cached or fresh, end in bannerniKorsat. Callbacks that may outlive the
 * section hold a Liveness watch or a QPointer and do nothing once it is gone.
 */
#include "ui/diktovka/diktovka_vc.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>

#include "core/main_queue.h"
#include "core/vumra_log.h"
#include "ui/diktovka/ruxsat_banneri.h"
#include "ui/diktovka/tarix_royxati.h"
#include "ui/diktovka/yozish_kartasi.h"
#include "ui/vidjetlar/xabar_oynasi.h"
#include "ui/vidjetlar/zarvo_uslub.h"

namespace zarvo {
namespace {

constexpr double kRuxsatSorovi = 2.0;

// Gives a widget side margins of its own, since asos_ has none. Without an alignment the widget
// fills the width; with AlignLeft it keeps its natural one.
QHBoxLayout* chetli(QWidget* w, int chap, int ong, Qt::Alignment tekis = {}) {
  auto* l = new QHBoxLayout;
  l->setContentsMargins(chap, 0, ong, 0);
  l->addWidget(w, 0, tekis);
  return l;
}

}  // namespace

DiktovkaVC::DiktovkaVC(DiktovkaTarixi& tarix, Ruxsatlar& ruxsatlar, Rejalashtiruvchi rejalar, const Clock& soat,
                       QWidget* ota)
    : DiktovkaBolimi(ota), tarix_(tarix), ruxsatlar_(ruxsatlar), rejalar_(std::move(rejalar)), soat_(soat) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, U::oq);
  setPalette(pal);

  // Created without a parent: adding its layout to asos_, which is installed on this widget, makes
  // it a child that is deleted with the section.
  banner_ = new RuxsatBanneri;
  banner_->onRuxsat = [this] {
    // Nothing waits for the settings program: the poll hides the strip once an input appears.
    if (banner_->sozlamalarniOchadi() && tovushSozlamalari && tovushSozlamalari()) return;
    // Reached when the button offers a recheck, and also when the sound settings could not be
    // started.
    ruxsatSora();
  };
  // The member, not the parameter: rejalar was already moved from in the initialiser list.
  karta_ = new YozishKartasi(rejalar_, soat_);
  karta_->setHotkeyMatni(hotkeyMatni_);
  karta_->onBos = [this] {
    if (onDiktovka) onDiktovka();
  };
  QLabel* sarlavha = U::bolimSarlavhasi("Oxirgi yozuvlar");
  yozishXatosi_ = U::yozuv("", 13, QFont::Normal, U::bannerMatn);
  yozishXatosi_->setWordWrap(true);
  yozishXatosi_->hide();

  royxat_ = new TarixRoyxati(rejalar_, soat_);
  royxat_->setAccessibleName("Oxirgi yozuvlar");
  royxat_->onMenyu = [this](int qator, QPoint ekranda) {
    QMenu* m = menyu(qator);
    // menyu() leaves ownership to its caller, and popup() returns at once, so the menu must delete
    // itself; otherwise each opening would leave one behind until the section dies.
    m->setAttribute(Qt::WA_DeleteOnClose);
    m->popup(ekranda);
  };

  bosYozuv_ = U::yozuv("Hali hech narsa yozilmagan", 15, QFont::Normal, U::matn3);
  bosYozuv_->setAlignment(Qt::AlignCenter);
  // Clicks on the text reach the list beneath it, so the context menu opens there too.
  bosYozuv_->setAttribute(Qt::WA_TransparentForMouseEvents);
  bosYozuv_->hide();
  // The empty-list text lies over the list, 32 px below its top, centred.
  auto* ustma = new QGridLayout;
  ustma->setContentsMargins(24, 0, 24, 0);
  ustma->addWidget(royxat_, 0, 0);
  auto* bosJoy = new QVBoxLayout;
  bosJoy->setContentsMargins(0, 32, 0, 0);
  bosJoy->addWidget(bosYozuv_, 0, Qt::AlignHCenter | Qt::AlignTop);
  bosJoy->addStretch(1);
  // The same cell as the list, which is what makes the two overlap.
  ustma->addLayout(bosJoy, 0, 0);

  asos_ = new QVBoxLayout(this);
  asos_->setContentsMargins(0, 0, 0, 24);
  asos_->setSpacing(0);
  // Kept as a member because its height changes with the banner, which addSpacing would not allow.
  bannerTepa_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  asos_->addItem(bannerTepa_);
  asos_->addLayout(chetli(banner_, 20, 20));
  // Stays when the banner is hidden: the card then starts 22 px down, against 16 + 68 + 22 = 106
  // px with the banner at its minimum height.
  asos_->addSpacing(22);
  asos_->addLayout(chetli(karta_, 24, 24));
  asos_->addSpacing(26);
  asos_->addLayout(chetli(sarlavha, 24, 24, Qt::AlignLeft));
  asos_->addLayout(chetli(yozishXatosi_, 24, 24));
  asos_->addSpacing(12);
  asos_->addLayout(ustma, 1);
  // Hidden until the first answer about the permissions says it is needed, so that a desktop where
  // everything works never sees it flash.
  banner_->hide();
}

DiktovkaVC::~DiktovkaVC() = default;

void DiktovkaVC::hotkeyMatniniOrnat(const std::string& matn) {
  hotkeyMatni_ = matn;
  karta_->setHotkeyMatni(matn);
}

void DiktovkaVC::holatniOzgartir(bool yozilyapti) { karta_->setYozilyapti(yozilyapti); }

void DiktovkaVC::yozuvQoshildi(const DiktovkaYozuvi& yozuv) {
  royxat_->yuqorigaQosh(yozuv);
  bosYozuv_->setVisible(false);
  yozishHolatiniKorsat();
}

void DiktovkaVC::tarixYozilmadi() { yozishHolatiniKorsat(); }

void DiktovkaVC::yozishHolatiniKorsat() {
  const auto xato = tarix_.yozishXatosi();
  // Set only on an error; otherwise the old words remain in the hidden label.
  if (xato) yozishXatosi_->setText(QString::fromStdString("⚠️ Tarix saqlanmayapti: " + xato->text));
  yozishXatosi_->setVisible(bool(xato));
}

void DiktovkaVC::showEvent(QShowEvent* e) {
  DiktovkaBolimi::showEvent(e);
  yangila();
  ruxsatniYangila();
  ruxsatTimer_ = rejalar_(kRuxsatSorovi, true, [this] { ruxsatniYangila(); });
}

void DiktovkaVC::hideEvent(QHideEvent* e) {
  DiktovkaBolimi::hideEvent(e);
  ruxsatTimer_.reset();
}

// Keeps at most one read in flight. Calls made meanwhile collapse into a single further read:
// three during one read cause one more, needed because the running read may predate the change
// that asked for it.
void DiktovkaVC::yangila() {
  if (oqilmoqda_) {
    yanaOqi_ = true;
    return;
  }
  oqilmoqda_ = true;
  tarix_.fondaBajar([this, tirik = tirik_.watch()](DiktovkaTarixi& tarix) {
    // oqi() runs here, on the store's thread, while the capture is built; only the finished rows
    // travel to the main thread.
    postToMain([this, tirik, yozuvlar = tarix.oqi()]() mutable {
      if (tirik) royxatKeldi(std::move(yozuvlar));
    });
  });
}

void DiktovkaVC::royxatKeldi(std::vector<DiktovkaYozuvi> yozuvlar) {
  // Cleared first, or the yangila() at the end would only set yanaOqi_ again and no read would
  // start.
  oqilmoqda_ = false;
  royxat_->toldir(std::move(yozuvlar));
  bosYozuv_->setVisible(royxat_->yozuvlar().empty());
  yozishHolatiniKorsat();
  if (std::exchange(yanaOqi_, false)) yangila();
}

void DiktovkaVC::ozgartir(std::function<DiktovkaTarixi::Natija(DiktovkaTarixi&)> ozgarish, std::string nima) {
  tarix_.fondaBajar([this, tirik = tirik_.watch(), ozgarish = std::move(ozgarish), nima = std::move(nima)](DiktovkaTarixi& tarix) {
    // As in yangila(), the capture does the work on the store's thread, and only its result is
    // posted.
    postToMain([this, tirik, natija = ozgarish(tarix), nima] {
      if (tirik) ozgardi(natija, nima);
    });
  });
}

void DiktovkaVC::ozgardi(const DiktovkaTarixi::Natija& natija, const std::string& nima) {
  // Gone from the file meanwhile (another copy of the program removed it) or not written: the
  // reload shows which, the log says why, and the line under the title tells a write refused.
  if (!natija) {
    VumraLog::write(nima + ": " +
                    (natija.error().kind == DiktovkaTarixi::Xato::yoq ? std::string("yozuv tarix faylida yoʻq")
                                                                     : "tarix fayli yozilmadi (" + natija.error().text + ")"));
  }
  yangila();
}

const std::vector<DiktovkaYozuvi>& DiktovkaVC::yozuvlar() const { return royxat_->yozuvlar(); }

QMenu* DiktovkaVC::menyu(int qator) {
  // The entry, not the row: a dictation that ends while the menu is open moves the rows down.
  std::optional<std::string> id;
  // An out-of-range row leaves id empty: copy and delete then do nothing, while clearing still
  // works.
  if (qator >= 0 && qator < int(yozuvlar().size())) id = yozuvlar()[std::size_t(qator)].id;
  auto* m = new QMenu(this);
  QObject::connect(m->addAction("Nusxa olish"), &QAction::triggered, this, [this, id] { menyuNusxa(id); });
  QObject::connect(m->addAction("Oʻchirish"), &QAction::triggered, this, [this, id] { menyuOchir(id); });
  m->addSeparator();
  QObject::connect(m->addAction("Tarixni tozalash…"), &QAction::triggered, this, [this] { menyuTozala(); });
  return m;
}

int DiktovkaVC::qatori(const std::optional<std::string>& id) const { return id ? royxat_->rowOf(*id) : -1; }

void DiktovkaVC::menyuNusxa(const std::optional<std::string>& id) {
  // Copies the whole text, not the shortened prefix the row paints. The row's button keeps its
  // title, as this does not go through nusxaOl.
  if (const int q = qatori(id); q >= 0) QGuiApplication::clipboard()->setText(QString::fromStdString(yozuvlar()[std::size_t(q)].matn));
}

void DiktovkaVC::menyuOchir(const std::optional<std::string>& id) {
  // Also catches an empty id, so *id below is valid.
  if (qatori(id) < 0) return;
  ozgartir([id = *id](DiktovkaTarixi& tarix) { return tarix.ochir(id); }, "tarixdan oʻchirilmadi");
}

void DiktovkaVC::menyuTozala() {
  // One confirmation at a time: a second request brings the open one forward.
  if (tasdiq_) {
    tasdiq_->raise();
    return;
  }
  Xabar x;
  x.tur = Xabar::Tur::ogohlantirish;
  x.sarlavha = "Tarixni tozalash";
  x.matn = "Tarixni tozalash";
  x.izoh = "Barcha yozuvlar oʻchiriladi. Bu amalni qaytarib boʻlmaydi.";
  x.tasdiq = "Tozalash";
  x.xavfli = true;
  QPointer<DiktovkaVC> ozi(this);
  tasdiq_ = xabarOch(x, this, [ozi](bool tozalansin) {
    if (!ozi || !tozalansin) return;
    ozi->ozgartir([](DiktovkaTarixi& tarix) { return tarix.tozala(); }, "tarix tozalanmadi");
  });
}

void DiktovkaVC::ruxsatniYangila() {
  // Shows the last known state at once, if there is one; the fresh answer follows through the
  // callback.
  if (auto h = ruxsatlar_.holat()) bannerniKorsat(*h);
  QPointer<DiktovkaVC> ozi(this);
  ruxsatlar_.yangila([ozi](const RuxsatHolati& h) {
    if (ozi) ozi->bannerniKorsat(h);
  });
}

void DiktovkaVC::bannerniKorsat(const RuxsatHolati& h) {
  const bool kerak = !h.hammasi();
  // Done even when the banner is already visible, because what is missing can change between
  // polls.
  if (kerak) banner_->holatniKorsat(h, bool(tovushSozlamalari));
  if (kerak == bannerKorinadi_) return;
  bannerKorinadi_ = kerak;
  banner_->setVisible(kerak);
  // A spacer already in a layout does not announce its new size, hence the invalidate() after it.
  bannerTepa_->changeSize(0, kerak ? 16 : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  asos_->invalidate();
}

void DiktovkaVC::ruxsatSora() {
  // Nothing can be granted from here: ask again, and say what the user can do about what is missing.
  QPointer<DiktovkaVC> ozi(this);
  ruxsatlar_.yangila([ozi](const RuxsatHolati& h) {
    if (!ozi) return;
    ozi->bannerniKorsat(h);
    if (h.hammasi()) return;
    // A repeated press replaces the open help, so its words match the latest answer.
    if (ozi->yordam_) ozi->yordam_->close();
    Xabar x;
    x.sarlavha = "Mikrofon va matn yozish";
    x.matn = QString::fromStdString(yordam(h));
    ozi->yordam_ = xabarOch(x, ozi);
  });
}

}  // namespace zarvo
