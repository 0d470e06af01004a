#include "ui/diktovka/tarix_royxati.h"

#include <QAbstractListModel>
#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "ui/vidjetlar/vaqt_format.h"
#include "ui/vidjetlar/zarvo_uslub.h"

namespace zarvo {
namespace {

// Bytes of a row's text that are painted and named: more than the widest screen shows on one line.
constexpr std::size_t kKorinadiganBayt = 1024;
constexpr double kNusxaQaytishi = 1.5;

constexpr int kChet = 15;         // the text's and the button's distance from the row's sides
constexpr int kTepa = 13;         // the text's distance from the row's top
constexpr int kVaqtgacha = 3;     // from the text's line to the time's
constexpr int kTugmagacha = 14;   // from the text's end to the button
constexpr int kTugmaBalandligi = 38;
constexpr int kTugmaYoni = 18;

QFont matnShrifti() { return U::f(16); }
QFont vaqtShrifti() { return U::f(13); }
QFont tugmaShrifti() { return U::f(15, QFont::Medium); }

// The start of the text on one line: at most kKorinadiganBayt bytes, cut between characters.
QString korinadiganQism(const std::string& matn) {
  std::size_t n = std::min(matn.size(), kKorinadiganBayt);
  if (n < matn.size()) {
    while (n > 0 && (static_cast<unsigned char>(matn[n]) & 0xC0) == 0x80) --n;
  }
  QString s = QString::fromUtf8(matn.data(), qsizetype(n));
  for (QChar& c : s)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return s;
}

}  // namespace

class TarixModeli final : public QAbstractListModel {
 public:
  TarixModeli(const Clock& soat, QObject* ota) : QAbstractListModel(ota), soat_(soat) {}

  int rowCount(const QModelIndex& ota = {}) const override { return ota.isValid() ? 0 : int(yozuvlar.size()); }

  QVariant data(const QModelIndex& i, int rol) const override {
    if (!i.isValid() || i.row() >= rowCount()) return {};
    const DiktovkaYozuvi& y = yozuvlar[std::size_t(i.row())];
    switch (rol) {
      case Qt::DisplayRole:
        return korinadiganQism(y.matn);
      case Qt::AccessibleTextRole:
        return korinadiganQism(y.matn) + ", " + vaqt(y) + (olindimi(y.id) ? ", nusxa olindi" : "");
      default:
        return {};
    }
  }

  QString vaqt(const DiktovkaYozuvi& y) const { return QString::fromStdString(VaqtFormat::nisbiy(y.sana, soat_.wall())); }

  void almashtir(std::vector<DiktovkaYozuvi> yangi) {
    beginResetModel();
    yozuvlar = std::move(yangi);
    endResetModel();
  }

  void yuqorigaQosh(const DiktovkaYozuvi& y) {
    beginInsertRows({}, 0, 0);
    yozuvlar.insert(yozuvlar.begin(), y);
    endInsertRows();
    if (yozuvlar.size() <= DiktovkaTarixi::chegara) return;
    const int oxirgi = int(yozuvlar.size()) - 1;
    beginRemoveRows({}, oxirgi, oxirgi);
    yozuvlar.pop_back();
    endRemoveRows();
  }

  std::vector<DiktovkaYozuvi> yozuvlar;
  // Whether the entry's button says "Nusxa olindi"; its row's name says so too.
  std::function<bool(const std::string& id)> olindimi;

 private:
  const Clock& soat_;
};

namespace {

// The box of a row inside the item's rectangle (which holds the gap below it too).
QRect qutisi(const QRect& element) {
  return {element.left(), element.top(), element.width(), TarixRoyxati::kQatorBalandligi};
}

QRect tugmasi(const QRect& quti, const QString& sarlavha) {
  const int eni = QFontMetrics(tugmaShrifti()).horizontalAdvance(sarlavha) + 2 * kTugmaYoni;
  return {quti.right() + 1 - kChet - eni, quti.top() + (quti.height() - kTugmaBalandligi) / 2, eni, kTugmaBalandligi};
}

class QatorChizgich final : public QStyledItemDelegate {
 public:
  QatorChizgich(TarixRoyxati* royxat, const TarixModeli* model)
      : QStyledItemDelegate(royxat), royxat_(royxat), model_(model) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {0, TarixRoyxati::kQatorBalandligi + TarixRoyxati::kOraliq};
  }

  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    if (i.row() >= model_->rowCount()) return;
    const DiktovkaYozuvi& y = model_->yozuvlar[std::size_t(i.row())];
    const QRect quti = qutisi(o.rect);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(U::qatorChiziq, 1));
    p->setBrush(royxat_->isHovered(i.row()) ? U::qatorHover : QColor(Qt::transparent));
    p->drawRoundedRect(QRectF(quti).adjusted(0.5, 0.5, -0.5, -0.5), U::radiusQator, U::radiusQator);

    const QString sarlavha = royxat_->tugmaMatni(i.row());
    const QRect tugma = tugmasi(quti, sarlavha);
    U::tugmaYuzi(*p, tugma, royxat_->bosilgan(i.row()) ? U::qatorHover : U::oq, U::tugmaChet, U::matn, tugmaShrifti(),
                 sarlavha);

    const QFontMetrics matnOlchami(matnShrifti()), vaqtOlchami(vaqtShrifti());
    const int eni = std::max(0, tugma.left() - kTugmagacha - (quti.left() + kChet));
    const QRect matnJoyi(quti.left() + kChet, quti.top() + kTepa, eni, matnOlchami.height());
    const QRect vaqtJoyi(matnJoyi.left(), matnJoyi.bottom() + 1 + kVaqtgacha, eni, vaqtOlchami.height());
    const int tekis = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    p->setFont(matnShrifti());
    p->setPen(U::matn);
    p->drawText(matnJoyi, tekis, matnOlchami.elidedText(korinadiganQism(y.matn), Qt::ElideRight, eni));
    p->setFont(vaqtShrifti());
    p->setPen(U::matn3);
    p->drawText(vaqtJoyi, tekis, vaqtOlchami.elidedText(model_->vaqt(y), Qt::ElideRight, eni));
    if (o.state & QStyle::State_HasFocus) U::fokusHalqasi(*p, quti, U::radiusQator);
    p->restore();
  }

 private:
  TarixRoyxati* royxat_;
  const TarixModeli* model_;
};

}  // namespace

TarixRoyxati::TarixRoyxati(Rejalashtiruvchi rejalar, const Clock& soat, QWidget* ota)
    : PaintedList(kQatorBalandligi, ota), model_(new TarixModeli(soat, this)), rejalar_(std::move(rejalar)) {
  model_->olindimi = [this](const std::string& id) { return olindi_.contains(id); };
  setModel(model_);
  setItemDelegate(new QatorChizgich(this, model_));
}

TarixRoyxati::~TarixRoyxati() = default;

const std::vector<DiktovkaYozuvi>& TarixRoyxati::yozuvlar() const { return model_->yozuvlar; }

void TarixRoyxati::toldir(std::vector<DiktovkaYozuvi> yozuvlar) {
  bosilgan_ = -1;
  model_->almashtir(std::move(yozuvlar));
}

void TarixRoyxati::yuqorigaQosh(const DiktovkaYozuvi& yozuv) {
  // The rows below move down by one, the pressed one with them.
  if (bosilgan_ >= 0) ++bosilgan_;
  model_->yuqorigaQosh(yozuv);
  if (bosilgan_ >= model_->rowCount()) bosilgan_ = -1;
}

std::string_view TarixRoyxati::rowId(int row) const { return model_->yozuvlar[std::size_t(row)].id; }

void TarixRoyxati::pressRow(int row) { nusxaOl(row); }

QString TarixRoyxati::tugmaMatni(int qator) const {
  const bool olindi = qator >= 0 && qator < model_->rowCount() && olindi_.contains(model_->yozuvlar[std::size_t(qator)].id);
  return olindi ? QStringLiteral("Nusxa olindi") : QStringLiteral("Nusxa");
}

QRect TarixRoyxati::tugmaJoyi(int qator) const {
  if (qator < 0 || qator >= model_->rowCount()) return {};
  return tugmasi(qutisi(visualRect(model_->index(qator))), tugmaMatni(qator));
}

void TarixRoyxati::nusxaOl(int qator) {
  if (qator < 0 || qator >= model_->rowCount()) return;
  const std::string id = model_->yozuvlar[std::size_t(qator)].id;
  QGuiApplication::clipboard()->setText(QString::fromStdString(model_->yozuvlar[std::size_t(qator)].matn));
  // A new copy restarts the wait; the title goes back on whichever row the entry has moved to.
  olindi_[id] = rejalar_(kNusxaQaytishi, false, [this, id] {
    olindi_.erase(id);
    viewport()->update();
    nomOzgardi(rowOf(id));
  });
  repaintRow(qator);
  nomOzgardi(qator);
}

// A screen reader hears the current row again when its name changes: the copy is confirmed aloud.
void TarixRoyxati::nomOzgardi(int qator) {
  if (qator < 0) return;
  QAccessibleEvent e(this, QAccessible::NameChanged);
  e.setChild(qator);
  QAccessible::updateAccessibility(&e);
}

// Ctrl+C is the menu bar's copy everywhere else: on a row it is the row's, as a text field's is its own.
bool TarixRoyxati::event(QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride && currentIndex().isValid() &&
      static_cast<QKeyEvent*>(e)->matches(QKeySequence::Copy)) {
    e->accept();
    return true;
  }
  return PaintedList::event(e);
}

void TarixRoyxati::keyPressEvent(QKeyEvent* e) {
  const QModelIndex joriy = currentIndex();
  if (joriy.isValid() && e->matches(QKeySequence::Copy)) {
    e->accept();
    nusxaOl(joriy.row());
    return;
  }
  PaintedList::keyPressEvent(e);
}

void TarixRoyxati::mousePressEvent(QMouseEvent* e) {
  const QPoint nuqta = e->position().toPoint();
  const int q = rowAt(nuqta);
  if (e->button() != Qt::LeftButton || q < 0 || !tugmaJoyi(q).contains(nuqta)) {
    e->ignore();
    return;
  }
  e->accept();
  bosilgan_ = q;
  repaintRow(q);
}

// The button is pressed on release over it, as a push button is.
void TarixRoyxati::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || bosilgan_ < 0) {
    e->ignore();
    return;
  }
  e->accept();
  const int q = std::exchange(bosilgan_, -1);
  repaintRow(q);
  if (tugmaJoyi(q).contains(e->position().toPoint())) nusxaOl(q);
}

void TarixRoyxati::contextMenuEvent(QContextMenuEvent* e) {
  e->accept();
  if (!onMenyu) return;
  if (e->reason() != QContextMenuEvent::Keyboard) {
    // A secondary click comes through the viewport, at its coordinates.
    onMenyu(rowAt(e->pos()), e->globalPos());
    return;
  }
  const QModelIndex joriy = currentIndex();
  if (!joriy.isValid()) {
    onMenyu(-1, mapToGlobal(QPoint(0, 0)));
    return;
  }
  scrollTo(joriy);
  const QRect quti = qutisi(visualRect(joriy));
  onMenyu(joriy.row(), viewport()->mapToGlobal(QPoint(quti.left() + kChet, quti.bottom())));
}

}  // namespace zarvo
