// PaintedList: the base of a list whose rows its delegate paints rather than being widgets (the
// dictation history, the studio's documents), so that only the visible rows cost anything. It holds
// what such a list does whatever its rows show:
// - its look: no frame, no selection (the current row is the keyboard's), no editing, no horizontal
//   scroll, per-pixel vertical scroll, and no background of its own;
// - the keyboard: one Tab stop while it has rows and none while it is empty, Tab only (a click
//   leaves no ring behind); the arrow keys move the current row, Return or Space press it;
// - the pointer: which row's box it is on (isHovered), followed as it moves, as the rows scroll under
//   it, and as rows are inserted or removed above it; the second press of a double click is a press
//   like the first;
// - refills: when its model is reset, the current row stays on its item (by rowId) while that is
//   listed, else on the row that took the item's place (or the last row), and the row under the
//   pointer is found again.
//
// Inputs: the height of a row's box (a row's cell may hold a gap below it, which is no row's); from
// the subclass, its model through setModel, once, each row's id, and what pressing a row does.
// Main thread only.
#pragma once

#include <QListView>

#include <string>
#include <string_view>

namespace zarvo {

class PaintedList : public QListView {
  Q_OBJECT

 public:
  // Watches the model's resets, insertions and removals; set once.
  void setModel(QAbstractItemModel* model) override;

  // The row whose box (not the gap below it) holds a point of the viewport; -1 for none.
  int rowAt(QPoint nuqta) const;
  // Whether the pointer is on the row's box, for the painter.
  bool isHovered(int qator) const { return qator == hovered_; }
  // The row of the item with this id, -1 when it is not listed; looked for outward from near, where
  // it mostly still is.
  int rowOf(std::string_view id, int near = 0) const;

 protected:
  PaintedList(int boxHeight, QWidget* parent);

  // The id of a valid row's item, which a refill keeps; an empty id is kept by nothing.
  virtual std::string_view rowId(int row) const = 0;
  // Return or Space on the current row.
  virtual void pressRow(int row) = 0;
  // The pointer has moved from one row to another (-1: none); both rows are repainted.
  virtual void hoverMoved(int from, int to);

  void repaintRow(int row);

  void keyPressEvent(QKeyEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  bool viewportEvent(QEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void setHovered(int row);
  void hoverUnderPointer();
  void updateFocusPolicy();

  const int boxHeight_;
  int hovered_ = -1;
  // The current row's item while the model is being reset.
  std::string keptId_;
  int keptRow_ = -1;
};

}  // namespace zarvo
