#include "ui/studiya/hujjat_royxati.h"

#include <QAbstractListModel>
#include <QCursor>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "ui/vidjetlar/vaqt_format.h"
#include "ui/vidjetlar/zarvo_uslub.h"

namespace zarvo {

class HujjatlarModeli final : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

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

  void almashtir(std::vector<Hujjat> yangi) {
    beginResetModel();
    hujjatlar = std::move(yangi);
    endResetModel();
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

// The row whose box (not the gap below it) holds the point; -1 for none.
int qutidagiQator(const QListView& v, const QPoint& nuqta) {
  const QModelIndex q = v.indexAt(nuqta);
  if (!q.isValid() || nuqta.y() >= v.visualRect(q).top() + HujjatRoyxati::kQatorBalandligi) return -1;
  return q.row();
}

class QatorChizgich final : public QStyledItemDelegate {
 public:
  QatorChizgich(HujjatRoyxati* royxat, const HujjatlarModeli* model)
      : QStyledItemDelegate(royxat), royxat_(royxat), model_(model) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {0, HujjatRoyxati::kQatorBalandligi + HujjatRoyxati::kOraliq};
  }

  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    if (i.row() >= model_->rowCount()) return;
    const Hujjat& h = model_->hujjatlar[std::size_t(i.row())];
    const QRect qator(o.rect.left(), o.rect.top(), o.rect.width(), HujjatRoyxati::kQatorBalandligi);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QColor fon = royxat_->ustida(i.row())  ? U::qatorHover
                       : royxat_->tark(i.row()) ? QColor(Qt::transparent)
                                                : U::panel;
    p->setPen(Qt::NoPen);
    p->setBrush(fon);
    p->drawRoundedRect(QRectF(qator), kRadius, kRadius);

    const QFont nomShrift = U::f(16), tafsilotShrift = U::f(14), chevronShrift = U::f(20);
    const QFontMetrics nomOlchami(nomShrift), tafsilotOlchami(tafsilotShrift), chevronOlchami(chevronShrift);
    const QString chevron = QStringLiteral("›");
    const int chevronEni = chevronOlchami.horizontalAdvance(chevron);
    const QRect chevronJoyi(qator.right() + 1 - kChet - chevronEni, qator.top(), chevronEni, qator.height());
    const int matnEni = std::max(0, chevronJoyi.left() - kChevrongacha - (qator.left() + kChet));
    const QRect nomJoyi(qator.left() + kChet, qator.top() + kTepa, matnEni, nomOlchami.height());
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

HujjatRoyxati::HujjatRoyxati(QWidget* ota) : QListView(ota), model_(new HujjatlarModeli(this)) {
  setModel(model_);
  setItemDelegate(new QatorChizgich(this, model_));
  U::qatorRoyxati(this);
  fokusSiyosati();
}

HujjatRoyxati::~HujjatRoyxati() = default;

const std::vector<Hujjat>& HujjatRoyxati::hujjatlar() const { return model_->hujjatlar; }

void HujjatRoyxati::toldir(std::vector<Hujjat> hujjatlar, double hozir) {
  tarkEtilgan_.clear();
  model_->hozir = hozir;
  if (hujjatlar == model_->hujjatlar) {
    viewport()->update();
    return;
  }
  const Hujjat* joriy = joriyHujjat();
  const std::string joriyId = joriy ? joriy->id : std::string();
  ustidagi_ = -1;
  model_->almashtir(std::move(hujjatlar));
  fokusSiyosati();
  for (std::size_t i = 0; !joriyId.empty() && i < model_->hujjatlar.size(); ++i) {
    if (model_->hujjatlar[i].id != joriyId) continue;
    selectionModel()->setCurrentIndex(model_->index(int(i)), QItemSelectionModel::NoUpdate);
    break;
  }
  if (viewport()->underMouse()) ustidaginiTop(viewport()->mapFromGlobal(QCursor::pos()));
}

void HujjatRoyxati::yuqorigaQosh(const Hujjat& h) {
  for (const Hujjat& bor : model_->hujjatlar)
    if (bor.id == h.id) return;
  // The rows below move down by one: what the pointer has left moves with them.
  std::unordered_set<int> surilgan;
  for (int q : tarkEtilgan_) surilgan.insert(q + 1);
  tarkEtilgan_ = std::move(surilgan);
  if (ustidagi_ >= 0) ++ustidagi_;
  model_->yuqorigaQosh(h);
  fokusSiyosati();
}

// Tab only, and only while there is a row to show the ring on: a click opens a document and must not
// leave a focus ring behind, and an empty list is no stop.
void HujjatRoyxati::fokusSiyosati() { setFocusPolicy(model_->hujjatlar.empty() ? Qt::NoFocus : Qt::TabFocus); }

bool HujjatRoyxati::joriyQil(const std::string& id) {
  for (std::size_t i = 0; i < model_->hujjatlar.size(); ++i) {
    if (model_->hujjatlar[i].id != id) continue;
    const QModelIndex q = model_->index(int(i));
    selectionModel()->setCurrentIndex(q, QItemSelectionModel::NoUpdate);
    scrollTo(q);
    return true;
  }
  return false;
}

const Hujjat* HujjatRoyxati::joriyHujjat() const {
  const QModelIndex q = currentIndex();
  if (!q.isValid() || q.row() >= model_->rowCount()) return nullptr;
  return &model_->hujjatlar[std::size_t(q.row())];
}

void HujjatRoyxati::keyPressEvent(QKeyEvent* e) {
  const Hujjat* h = joriyHujjat();
  if (h && U::bosishTugmasi(*e)) {
    e->accept();
    // The callback may fill the list again: it gets its own copy.
    const Hujjat ochiladi = *h;
    if (onOch) onOch(ochiladi);
    return;
  }
  QListView::keyPressEvent(e);
}

void HujjatRoyxati::mousePressEvent(QMouseEvent* e) {
  const int q = qutidagiQator(*this, e->position().toPoint());
  if (e->button() != Qt::LeftButton || q < 0) {
    e->ignore();
    return;
  }
  e->accept();
  const Hujjat ochiladi = model_->hujjatlar[std::size_t(q)];
  if (onOch) onOch(ochiladi);
}

// The second press of a double click is a press like the first.
void HujjatRoyxati::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

bool HujjatRoyxati::viewportEvent(QEvent* e) {
  switch (e->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
      ustidaginiTop(static_cast<QHoverEvent*>(e)->position().toPoint());
      break;
    case QEvent::MouseMove:
      ustidaginiTop(static_cast<QMouseEvent*>(e)->position().toPoint());
      break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
      ustidaginiQoy(-1);
      break;
    default:
      break;
  }
  return QListView::viewportEvent(e);
}

// The rows move under a still pointer.
void HujjatRoyxati::scrollContentsBy(int dx, int dy) {
  QListView::scrollContentsBy(dx, dy);
  if (viewport()->underMouse()) ustidaginiTop(viewport()->mapFromGlobal(QCursor::pos()));
}

void HujjatRoyxati::ustidaginiTop(const QPoint& nuqta) { ustidaginiQoy(qutidagiQator(*this, nuqta)); }

void HujjatRoyxati::ustidaginiQoy(int qator) {
  if (qator == ustidagi_) return;
  if (ustidagi_ >= 0) {
    tarkEtilgan_.insert(ustidagi_);
    viewport()->update(visualRect(model_->index(ustidagi_)));
  }
  ustidagi_ = qator;
  if (qator >= 0) viewport()->update(visualRect(model_->index(qator)));
  viewport()->setCursor(qator >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

}  // namespace zarvo
