/*
 * Builds the block's rows from top to bottom, fills the three controls from the preferences and
 * writes each choice straight back. The constructor checks its parts first, then adds the
 * switches, the statistics text, the AI block and the buttons in that order. korsatiladi() copies
 * the stored values into the controls; the signals connected here fire only on a user's action, so
 * that refill writes nothing back. The buttons hand a file to q_.och and fall back to a message or
 * a window when it answers false. Uninstalling only prepares a command: the user runs it in the
 * terminal.
 */
#include "ui/sozlamalar/sozlamalar_qoshimcha.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/ilovani_ochirish.h"
#include "ui/vidjetlar/zarvo_uslub.h"
#include "build_info.h"
#include "core/bos_joylar.h"
#include "core/prefs.h"
#include "core/vumra_log.h"
#include "ui/vidjetlar/xabar_oynasi.h"
#include "ui/sozlamalar/sozlamalar_qurilish.h"
#include "ui/vidjetlar/tugmacha.h"

namespace zarvo {
namespace {

// The web site's host and path, without the scheme.
std::string maxfiylikManzili() {
  std::string sayt = build::kWebsite;
  if (auto i = sayt.find("://"); i != std::string::npos) sayt.erase(0, i + 3);
  while (!sayt.empty() && sayt.back() == '/') sayt.pop_back();
  return sayt + "/maxfiylik";
}

}  // namespace

std::vector<std::string> QoshimchaSozlamalar::Qismlari::bosJoylar() const {
  return bosJoylariniTop(*this, joy("och", och), joy("terminalOch", terminalOch), joy("resurslar", resurslar),
                         joy("logFayli", logFayli), joy("soat", soat), joy("sozlamalar", sozlamalar));
}

QoshimchaSozlamalar::QoshimchaSozlamalar(Qismlari q, SozlamalarSahifasi* ai, QWidget* ota)
    : SozlamalarSahifasi(ota), q_(std::move(q)), ai_(ai) {
  // Owned from here on, also when this constructor throws; parented only at its place in the block,
  // since a widget's Tab stop follows the moment it joins the window.
  std::unique_ptr<SozlamalarSahifasi> aiEgasi(ai_);
  // Must stay ahead of the first use of q_ and ai_. When it throws, aiEgasi still deletes the AI
  // block, which has no parent yet.
  toliq("QoshimchaSozlamalar", ichki(q_), joy("ai", ai_));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(18);

  auto* chiziq = new QFrame(this);
  chiziq->setFixedHeight(1);
  chiziq->setAutoFillBackground(true);
  QPalette pal = chiziq->palette();
  pal.setColor(QPalette::Window, U::ajratgich);
  chiziq->setPalette(pal);
  l->addWidget(chiziq);

  kalitlarniQur(*l);
  l->addLayout(statistikaBloki());
  ai_->setParent(this);
  // Released only after setParent(), so the block has an owner at every moment; from here a throw
  // destroys it along with this widget's other children.
  aiEgasi.release();
  l->addWidget(ai_);
  l->addLayout(tugmalarQatori());
}

// The insertion mode and the two switches, a row each.
void QoshimchaSozlamalar::kalitlarniQur(QVBoxLayout& l) {
  rejimPopup_ = new QComboBox(this);
  rejimPopup_->setObjectName("modePopup");
  rejimPopup_->setFont(U::f(13));
  // Makes sizeHint() follow the items, which the minimum width below relies on once they are
  // added: a hint of 310 gives 310, a hint of 180 gives 240.
  rejimPopup_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // The row number doubles as the mode's raw value, in rejimOzgardi() and in korsatiladi(), so
  // allCases() has to list the modes in the order of their raw values, from 0.
  for (InsertMode m : InsertModes::allCases()) rejimPopup_->addItem(QString::fromStdString(InsertModes::label(m)));
  // The designed 240 px at the least, and never narrower than its longest choice in this desktop's
  // font: the label beside it wraps instead.
  rejimPopup_->setMinimumWidth(std::max(240, rejimPopup_->sizeHint().width()));
  // activated comes only from the user's choice; currentIndexChanged would also fire when
  // korsatiladi() sets the row.
  connect(rejimPopup_, &QComboBox::activated, this, [this](int i) { rejimOzgardi(i); });
  auto* modeYozuv = U::yozuv("Matn kiritish usuli", 16, QFont::Normal, U::matn, this);
  modeYozuv->setWordWrap(true);
  l.addLayout(teng(modeYozuv, rejimPopup_));

  apostrofSwitch_ = new Tugmacha(this);
  apostrofSwitch_->setObjectName("apostrofSwitch");
  connect(apostrofSwitch_, &QAbstractButton::clicked, this, [this](bool on) { apostrofOzgardi(on); });
  l.addLayout(teng(U::yozuv("Oddiy apostrof (') ishlatish", 16, QFont::Normal, U::matn, this), apostrofSwitch_));

  diagnostikaSwitch_ = new Tugmacha(this);
  diagnostikaSwitch_->setObjectName("diagnostikaSwitch");
  diagnostikaSwitch_->setToolTip(
      "Yoqilsa, 24 soat davomida diktovka matni ham logga yoziladi — muammoni tekshirish uchun. Keyin oʻzi "
      "oʻchadi. Oddiy holatda logda matn boʻlmaydi.");
  connect(diagnostikaSwitch_, &QAbstractButton::clicked, this, [this](bool on) { diagnostikaOzgardi(on); });
  l.addLayout(teng(U::yozuv("Diagnostika rejimi (24 soat)", 16, QFont::Normal, U::matn, this), diagnostikaSwitch_));
}

// The usage statistics' title and what they send.
QVBoxLayout* QoshimchaSozlamalar::statistikaBloki() {
  auto* statistika = new QVBoxLayout;
  statistika->setSpacing(4);
  statistika->addWidget(U::yozuv("Anonim ishlash statistikasi", 16, QFont::Normal, U::matn, this));
  auto* izoh = U::yozuv(
      QString::fromStdString(
          "Ilovani yaxshilash uchun anonim ma'lumot yuboriladi: ilova va tizim versiyasi, qurilma turi (protsessor, "
          "xotira, videokarta), hamda har transkripsiya/tarjima uchun tezlik va davomiylik. Ovoz, matn va nima "
          "yozganingiz HECH QACHON yuborilmaydi. Batafsil: " +
          maxfiylikManzili()),
      14, QFont::Normal, U::matn2, this);
  izoh->setObjectName("statistikaIzoh");
  izoh->setWordWrap(true);
  statistika->addWidget(izoh);
  return statistika;
}

QHBoxLayout* QoshimchaSozlamalar::tugmalarQatori() {
  auto* tugmalar = new QHBoxLayout;
  tugmalar->setSpacing(10);
  tugmalar->addWidget(U::ikkilamchiTugma("Log faylini ochish…", [this] { logniOch(); }, 38, 14, U::matn, this));
  tugmalar->addWidget(U::ikkilamchiTugma("Litsenziyalar…", [this] { litsenziyalarniOch(); }, 38, 14, U::matn, this));
  tugmalar->addWidget(U::ikkilamchiTugma("Ilovani oʻchirish…", [this] { ilovaniOchir(); }, 38, 14, U::matn, this));
  // Takes up the spare width, so the buttons keep their own size at the leading edge.
  tugmalar->addStretch(1);
  return tugmalar;
}

void QoshimchaSozlamalar::korsatiladi() {
  // A stored value that is no known mode leaves the list on the row it already shows.
  if (auto m = InsertModes::fromRaw(static_cast<int>(Prefs::insertMode(*q_.sozlamalar)))) rejimPopup_->setCurrentIndex(int(*m));
  apostrofSwitch_->setChecked(Prefs::apostrof(*q_.sozlamalar) == Apostrof::oddiy);
  // Worked out against the clock at every showing, so the switch can come up off without having
  // been clicked, once the 24 hours have passed.
  diagnostikaSwitch_->setChecked(Prefs::diagnostika(*q_.sozlamalar, *q_.soat));
  ai_->korsatiladi();
}

// The three controls were saved as they changed, so only the AI block is told.
void QoshimchaSozlamalar::yashirildi() { ai_->yashirildi(); }

void QoshimchaSozlamalar::rejimOzgardi(int index) {
  // An index that matches no mode, such as -1, is stored as fast.
  Prefs::setInsertMode(*q_.sozlamalar, InsertModes::fromRaw(index).value_or(InsertMode::fast));
}

void QoshimchaSozlamalar::apostrofOzgardi(bool on) {
  Prefs::setApostrof(*q_.sozlamalar, on ? Apostrof::oddiy : Apostrof::standart);
}

void QoshimchaSozlamalar::diagnostikaOzgardi(bool on) {
  Prefs::setDiagnostika(*q_.sozlamalar, on, *q_.soat);
  // Reads the preference back instead of using on, so the log tells the state now in force.
  VumraLog::write(std::string("diagnostika rejimi: ") +
                  (Prefs::diagnostika(*q_.sozlamalar, *q_.soat) ? "yoqildi (24 soat)" : "oʻchirildi"));
}

void QoshimchaSozlamalar::logniOch() {
  const std::filesystem::path& log = q_.logFayli;
  std::error_code ec;
  // The error_code overload does not throw: a failed check counts as missing and leads to the
  // branch below. Append mode keeps whatever the file may already hold.
  if (!std::filesystem::exists(log, ec)) {
    // The log is private to the user, as the program log itself makes it.
    QFile f(QString::fromStdString(log.string()));
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) {
      f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
      f.close();
    }
  }
  // Tried even when the file could not be made; a false answer leads to the message, whose path
  // can be selected and copied.
  if (q_.och(QUrl::fromLocalFile(QString::fromStdString(log.string())))) return;
  Xabar x;
  x.matn = "Log faylini ochadigan dastur topilmadi.";
  x.izoh = QString::fromStdString("Fayl shu yerda: " + log.string());
  QMessageBox* xabar = xabarOch(x, this);
  xabar->setObjectName("logXabar");
  xabar->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void QoshimchaSozlamalar::litsenziyalarniOch() {
  const std::filesystem::path fayl = q_.resurslar / "Litsenziyalar.txt";
  std::error_code ec;
  // A missing file, or a path that cannot be checked, ends here with a log line and no window.
  if (!std::filesystem::is_regular_file(fayl, ec)) {
    VumraLog::write("XATO: Litsenziyalar.txt bundle'da yoʻq");
    return;
  }
  if (q_.och(QUrl::fromLocalFile(QString::fromStdString(fayl.string())))) return;
  // No application for text files here: the texts in a window of ours.
  QFile f(QString::fromStdString(fayl.string()));
  if (!f.open(QIODevice::ReadOnly)) {
    VumraLog::write("XATO: Litsenziyalar.txt oʻqilmadi");
    return;
  }
  // A child of the window the block sits in, so it stays usable while that window is modal to its
  // own parent. show() below returns at once, and closing the dialog deletes it, so nothing here
  // keeps a pointer to it.
  auto* oyna = new QDialog(window());
  oyna->setWindowTitle("Litsenziyalar");
  oyna->setAttribute(Qt::WA_DeleteOnClose);
  oyna->resize(620, 520);
  auto* matn = new QPlainTextEdit(QString::fromUtf8(f.readAll()), oyna);
  matn->setReadOnly(true);
  // The licence texts line up their tables and lists in columns.
  matn->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Lets Tab move on from the text to the close button.
  matn->setTabChangesFocus(true);
  auto* tugmalar = new QDialogButtonBox(QDialogButtonBox::Close, oyna);
  tugmalar->button(QDialogButtonBox::Close)->setText("Yopish");
  // The standard Close button has the reject role, so a click on it arrives as rejected.
  QObject::connect(tugmalar, &QDialogButtonBox::rejected, oyna, &QDialog::close);
  auto* l = new QVBoxLayout(oyna);
  l->addWidget(matn);
  l->addWidget(tugmalar);
  oyna->show();
}

void QoshimchaSozlamalar::ilovaniOchir() {
  // Decides both the form of the command and the sentence that explains why a terminal is needed,
  // so the two agree.
  const bool admin = IlovaniOchirish::adminKerakmi(q_.resurslar);
  const std::string buyruq = IlovaniOchirish::buyruq(IlovaniOchirish::skript(q_.resurslar), admin);
  Xabar x;
  x.matn = "Zarvo'ni oʻchirish";
  x.izoh = QString::fromStdString(
      std::string("Ilova, sozlamalar, API kalitlar, avtomatik ishga tushirish va modellar oʻchiriladi. Diktovka "
                  "tarixi va Studiya hujjatlari ham ketadi.\n\n") +
      (admin ? "Oʻchirish administrator parolini talab qiladi, shuning uchun uni terminalda bajarasiz. "
             : "Oʻchirish ilova ichidan emas, terminalda bajariladi. ") +
      "Quyidagi buyruq nusxalanadi:\n\n" + buyruq);
  x.tasdiq = "Buyruqni nusxalash";
  // The answer comes after this method has returned, and the block may be gone by then; the
  // pointer turns null in that case. The command is captured by value, so the copied text is the
  // one that was shown.
  QPointer<QoshimchaSozlamalar> ozi(this);
  xabarOch(x, this, [ozi, buyruq](bool nusxalansin) {
    if (!ozi || !nusxalansin) return;
    // Copied before the terminal opens, so the command is ready to paste there and stays on the
    // clipboard whatever terminalOch() answers.
    QGuiApplication::clipboard()->setText(QString::fromStdString(buyruq));
    ozi->q_.terminalOch();
  })->setObjectName("ochirishXabar");
}

}  // namespace zarvo
