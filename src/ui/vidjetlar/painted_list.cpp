#include "ui/vidjetlar/painted_list.h"

#include <QCursor>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <utility>

#include "ui/vidjetlar/zarvo_uslub.h"

namespace zarvo {

PaintedList::PaintedList(int boxHeight, QWidget* parent) : QListView(parent), boxHeight_(boxHeight) {
  setUniformItemSizes(true);
  setSelectionMode(NoSelection);
  setEditTriggers(NoEditTriggers);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(ScrollPerPixel);
  setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_Hover);
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  updateFocusPolicy();
}

void PaintedList::setModel(QAbstractItemModel* m) {
  QListView::setModel(m);
  // Connected after the view's own handlers, so these see the view already reset or moved.
  connect(m, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
    const QModelIndex joriy = currentIndex();
    keptRow_ = joriy.isValid() ? joriy.row() : -1;
    keptId_ = joriy.isValid() ? std::string(rowId(joriy.row())) : std::string();
    hovered_ = -1;
  });
  connect(m, &QAbstractItemModel::modelReset, this, [this] {
    updateFocusPolicy();
    // An item no longer listed (deleted) leaves the keyboard where it was: on the row that took
    // its place, or on the last one.
    int qator = -1;
    if (!keptId_.empty()) {
      qator = rowOf(keptId_, keptRow_);
      if (qator < 0) qator = std::min(keptRow_, model()->rowCount() - 1);
    }
    if (qator >= 0) selectionModel()->setCurrentIndex(model()->index(qator, 0), QItemSelectionModel::NoUpdate);
    keptId_.clear();
    hoverUnderPointer();
  });
  // The rows below move: the pointer's row moves with them.
  connect(m, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
    if (hovered_ >= first) hovered_ += last - first + 1;
    updateFocusPolicy();
  });
  connect(m, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
    if (hovered_ > last)
      hovered_ -= last - first + 1;
    else if (hovered_ >= first)
      hovered_ = -1;
    updateFocusPolicy();
  });
  updateFocusPolicy();
}

// Tab only, and only while there is a row to show the ring on: a click must not leave a focus ring
// behind, and an empty list is no stop.
void PaintedList::updateFocusPolicy() {
  setFocusPolicy(model() && model()->rowCount() > 0 ? Qt::TabFocus : Qt::NoFocus);
}

int PaintedList::rowAt(QPoint nuqta) const {
  const QModelIndex q = indexAt(nuqta);
  if (!q.isValid() || nuqta.y() >= visualRect(q).top() + boxHeight_) return -1;
  return q.row();
}

int PaintedList::rowOf(std::string_view id, int near) const {
  const int n = model() ? model()->rowCount() : 0;
  near = std::clamp(near, 0, std::max(0, n - 1));
  for (int d = 0; near - d >= 0 || near + d < n; ++d) {
    if (near + d < n && rowId(near + d) == id) return near + d;
    if (d > 0 && near - d >= 0 && rowId(near - d) == id) return near - d;
  }
  return -1;
}

void PaintedList::repaintRow(int row) {
  if (row >= 0 && row < model()->rowCount()) viewport()->update(visualRect(model()->index(row, 0)));
}

void PaintedList::hoverMoved(int, int) {}

void PaintedList::setHovered(int row) {
  if (row == hovered_) return;
  const int was = std::exchange(hovered_, row);
  hoverMoved(was, row);
  repaintRow(was);
  repaintRow(row);
}

void PaintedList::hoverUnderPointer() {
  if (viewport()->underMouse()) setHovered(rowAt(viewport()->mapFromGlobal(QCursor::pos())));
}

void PaintedList::keyPressEvent(QKeyEvent* e) {
  const QModelIndex joriy = currentIndex();
  if (joriy.isValid() && U::bosishTugmasi(*e)) {
    e->accept();
    pressRow(joriy.row());
    return;
  }
  QListView::keyPressEvent(e);
}

// The second press of a double click is a press like the first.
void PaintedList::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

bool PaintedList::viewportEvent(QEvent* e) {
  switch (e->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
      setHovered(rowAt(static_cast<QHoverEvent*>(e)->position().toPoint()));
      break;
    case QEvent::MouseMove:
      setHovered(rowAt(static_cast<QMouseEvent*>(e)->position().toPoint()));
      break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
      setHovered(-1);
      break;
    default:
      break;
  }
  return QListView::viewportEvent(e);
}

// The rows move under a still pointer.
void PaintedList::scrollContentsBy(int dx, int dy) {
  QListView::scrollContentsBy(dx, dy);
  hoverUnderPointer();
}

}  // namespace zarvo
