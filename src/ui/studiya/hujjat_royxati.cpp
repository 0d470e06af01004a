/*
 * Draws the list of stored documents and reports which one is pressed. The model owns the rows,
 * the delegate reads them straight from it and asks the list for hover state, and the list joins
 * the two. A refill or an insertion goes through the model, which notifies the view, while a press
 * travels from the mouse handler through pressRow to onOch. Row numbers tie the model to the set
 * of rows the pointer has left, so both must change together.
 */
#include "ui/studiya/hujjat_royxati.h"

#include <QAbstractListModel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "ui/vidjetlar/vaqt_format.h"
#include "ui/vidjetlar/zarvo_uslub.h"

namespace zarvo {

// The painter and the list read the vector directly, but a change to it must go through almashtir
// or yuqorigaQosh, or the view is not told.
class HujjatlarModeli final : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  // A flat list: an item has no children, so a valid parent gives 0.
  int rowCount(const QModelIndex& ota = {}) const override { return ota.isValid() ? 0 : int(hujjatlar.size()); }

  QVariant data(const QModelIndex& i, int rol) const override {
    if (!i.isValid() || i.row() >= rowCount()) return {};
    const Hujjat& h = hujjatlar[std::size_t(i.row())];
    switch (rol) {
      case Qt::DisplayRole:
      case Qt::AccessibleTextRole:
        return QString::fromStdString(h.manbaNomi);
      case Qt::AccessibleDescriptionRole:
        return tafsilot(h);
      default:
        return {};
    }
  }

  QString tafsilot(const Hujjat& h) const {
    return QString::fromStdString(VaqtFormat::davomiylik(h.davomiylik) + " · " + VaqtFormat::kun(h.yaratilgan, hozir));
  }

  // Gives back the rows it held.
  std::vector<Hujjat> almashtir(std::vector<Hujjat> yangi) {
    beginResetModel();
    // After the swap yangi holds the old rows, which go back to the caller instead of being freed
    // here.
    std::swap(hujjatlar, yangi);
    endResetModel();
    return yangi;
  }

  void yuqorigaQosh(const Hujjat& h) {
    beginInsertRows({}, 0, 0);
    hujjatlar.insert(hujjatlar.begin(), h);
    endInsertRows();
  }

  std::vector<Hujjat> hujjatlar;
  double hozir = 0;
};

namespace {

constexpr int kChet = 16;      // the texts' and the chevron's distance from the row's sides
constexpr int kTepa = 12;      // the name's distance from the row's top
constexpr int kChevrongacha = 14;
constexpr int kRadius = 10;

class QatorChizgich final : public QStyledItemDelegate {
 public:
  QatorChizgich(HujjatRoyxati* royxat, const HujjatlarModeli* model)
      : QStyledItemDelegate(royxat), royxat_(royxat), model_(model) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    // 60 + 8 = 68 per row; the gap is part of the item and paint leaves it bare.
    return {0, HujjatRoyxati::kQatorBalandligi + HujjatRoyxati::kOraliq};
  }

  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    if (i.row() >= model_->rowCount()) return;
    const Hujjat& h = model_->hujjatlar[std::size_t(i.row())];
    const QRect qator(o.rect.left(), o.rect.top(), o.rect.width(), HujjatRoyxati::kQatorBalandligi);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // Hover is tested first, so a row the pointer left and entered again shows the hover colour.
    const QColor fon = royxat_->isHovered(i.row())  ? U::qatorHover
                       : royxat_->tark(i.row()) ? QColor(Qt::transparent)
                                                : U::panel;
    p->setPen(Qt::NoPen);
    p->setBrush(fon);
    p->drawRoundedRect(QRectF(qator), kRadius, kRadius);

    const QFont nomShrift = U::f(16), tafsilotShrift = U::f(14), chevronShrift = U::f(20);
    const QFontMetrics nomOlchami(nomShrift), tafsilotOlchami(tafsilotShrift), chevronOlchami(chevronShrift);
    const QString chevron = QStringLiteral("›");
    const int chevronEni = chevronOlchami.horizontalAdvance(chevron);
    // QRect::right() is left + width - 1, hence the + 1. With a row at 0, 400 wide, and a chevron
    // 8 wide, the chevron starts at 376 and the text gets 376 - 14 - 16 = 346.
    const QRect chevronJoyi(qator.right() + 1 - kChet - chevronEni, qator.top(), chevronEni, qator.height());
    // A very narrow row gives a width of 0, not a negative one.
    const int matnEni = std::max(0, chevronJoyi.left() - kChevrongacha - (qator.left() + kChet));
    const QRect nomJoyi(qator.left() + kChet, qator.top() + kTepa, matnEni, nomOlchami.height());
    // Leaves 2 pixels under the name: a name 20 high at offset 12 puts this line at 34.
    const QRect tafsilotJoyi(nomJoyi.left(), nomJoyi.bottom() + 1 + 2, matnEni, tafsilotOlchami.height());
    const int tekis = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

    p->setFont(nomShrift);
    p->setPen(U::matn);
    p->drawText(nomJoyi, tekis,
                nomOlchami.elidedText(QString::fromStdString(h.manbaNomi), Qt::ElideMiddle, matnEni));
    p->setFont(tafsilotShrift);
    p->setPen(U::matn2);
    p->drawText(tafsilotJoyi, tekis, model_->tafsilot(h));
    p->setFont(chevronShrift);
    p->setPen(U::matn4);
    p->drawText(chevronJoyi, Qt::AlignCenter, chevron);
    if (o.state & QStyle::State_HasFocus) U::fokusHalqasi(*p, qator, kRadius);
    p->restore();
  }

 private:
  HujjatRoyxati* royxat_;
  const HujjatlarModeli* model_;
};

}  // namespace

// The model and the delegate are children of the list, so Qt deletes them with it.
HujjatRoyxati::HujjatRoyxati(QWidget* ota) : PaintedList(kQatorBalandligi, ota), model_(new HujjatlarModeli(this)) {
  setModel(model_);
  setItemDelegate(new QatorChizgich(this, model_));
}

HujjatRoyxati::~HujjatRoyxati() = default;

const std::vector<Hujjat>& HujjatRoyxati::hujjatlar() const { return model_->hujjatlar; }

std::vector<Hujjat> HujjatRoyxati::toldir(std::vector<Hujjat> hujjatlar, double hozir) {
  tarkEtilgan_.clear();
  // Set before the comparison, because the day texts can change even when the documents do not.
  model_->hozir = hozir;
  if (hujjatlar == model_->hujjatlar) {
    // No model signal is sent on this path, so the repaint is requested here for the cleared
    // colours and new day texts.
    viewport()->update();
    return hujjatlar;
  }
  return model_->almashtir(std::move(hujjatlar));
}

void HujjatRoyxati::yuqorigaQosh(const Hujjat& h) {
  if (rowOf(h.id) >= 0) return;
  // The rows below move down by one: what the pointer has left moves with them.
  std::unordered_set<int> surilgan;
  // Built as a new set, since raising numbers in place could collide: {0, 1} becomes {1, 2}, and
  // the new row 0 starts unmarked.
  for (int q : tarkEtilgan_) surilgan.insert(q + 1);
  tarkEtilgan_ = std::move(surilgan);
  model_->yuqorigaQosh(h);
}

bool HujjatRoyxati::joriyQil(const std::string& id) {
  const int qator = rowOf(id);
  if (qator < 0) return false;
  const QModelIndex q = model_->index(qator);
  // NoUpdate moves the current row without selecting it.
  selectionModel()->setCurrentIndex(q, QItemSelectionModel::NoUpdate);
  scrollTo(q);
  return true;
}

// The pointer aims into the model's vector, so it holds only until the rows next change.
const Hujjat* HujjatRoyxati::joriyHujjat() const {
  const QModelIndex q = currentIndex();
  if (!q.isValid() || q.row() >= model_->rowCount()) return nullptr;
  return &model_->hujjatlar[std::size_t(q.row())];
}

// The view borrows the stored id and row is not checked: the caller passes a listed row and drops
// the view before the rows change.
std::string_view HujjatRoyxati::rowId(int row) const { return model_->hujjatlar[std::size_t(row)].id; }

void HujjatRoyxati::pressRow(int row) {
  // The callback may fill the list again: it gets its own copy.
  const Hujjat ochiladi = model_->hujjatlar[std::size_t(row)];
  if (onOch) onOch(ochiladi);
}

void HujjatRoyxati::mousePressEvent(QMouseEvent* e) {
  const int q = rowAt(e->position().toPoint());
  if (e->button() != Qt::LeftButton || q < 0) {
    // An ignored press goes on to the parent widget.
    e->ignore();
    return;
  }
  e->accept();
  pressRow(q);
}

// What the pointer leaves keeps the clear colour until the next fill.
void HujjatRoyxati::hoverMoved(int from, int to) {
  // A negative from means the pointer came from no row.
  if (from >= 0) tarkEtilgan_.insert(from);
  viewport()->setCursor(to >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

}  // namespace zarvo
