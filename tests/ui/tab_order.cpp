#include "tab_order.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QTest>

namespace zarvo::test {
namespace {

std::string nameOf(const QWidget* w) {
  QString n = w->accessibleName();
  if (n.isEmpty()) n = w->property("text").toString();
  if (n.isEmpty()) n = w->objectName();
  if (n.isEmpty()) n = w->metaObject()->className();
  return "«" + n.toStdString() + "»";
}

// The scroll areas whose content holds w, outermost first.
std::vector<const QAbstractScrollArea*> scrollAreasOf(const QWidget* w) {
  std::vector<const QAbstractScrollArea*> r;
  for (const QWidget* x = w->parentWidget(); x && !x->isWindow(); x = x->parentWidget())
    if (const auto* s = qobject_cast<const QAbstractScrollArea*>(x->parentWidget()); s && s->viewport() == x)
      r.insert(r.begin(), s);
  return r;
}

// w's rectangle relative to `in` (an ancestor: the window, or a scroll area's viewport), with the
// content of a scroll area taken unscrolled.
QRect placeIn(const QWidget* w, const QWidget* in) {
  QPoint p;
  for (const QWidget* x = w; x && x != in && !x->isWindow(); x = x->parentWidget()) {
    const QWidget* parent = x->parentWidget();
    const auto* scroll = parent ? qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) : nullptr;
    if (!scroll || scroll->viewport() != parent) p += x->pos();
  }
  return {p, w->size()};
}

// b comes before a when it lies wholly above a, or in a's row (their heights overlap) to its left.
// Two controls in different scroll areas are compared by where those areas lie in the area (or
// window) that holds both.
bool comesBefore(const QWidget* a, const QWidget* b) {
  const auto sa = scrollAreasOf(a), sb = scrollAreasOf(b);
  std::size_t common = 0;
  while (common < sa.size() && common < sb.size() && sa[common] == sb[common]) ++common;
  const QWidget* in = common ? sa[common - 1]->viewport() : a->window();
  const QWidget* ra = common < sa.size() ? sa[common] : a;
  const QWidget* rb = common < sb.size() ? sb[common] : b;
  const QRect pa = placeIn(ra, in), pb = placeIn(rb, in);
  if (pb.bottom() < pa.top()) return true;
  const bool sameRow = pb.top() <= pa.bottom() && pa.top() <= pb.bottom();
  return sameRow && pb.right() < pa.left();
}

}  // namespace

std::vector<QWidget*> tabWalk(QWidget* start, int maxStops) {
  std::vector<QWidget*> walk;
  start->setFocus(Qt::TabFocusReason);
  if (QApplication::focusWidget() != start) return walk;
  walk.push_back(start);
  while (int(walk.size()) < maxStops) {
    QWidget* before = QApplication::focusWidget();
    QTest::keyClick(before, Qt::Key_Tab);
    if (QApplication::focusWidget() == before) QTest::keyClick(before, Qt::Key_Tab, Qt::ControlModifier);
    QWidget* after = QApplication::focusWidget();
    if (!after || after == before || after == start) break;
    walk.push_back(after);
  }
  return walk;
}

std::string readingOrderBreak(const std::vector<QWidget*>& walk) {
  for (std::size_t i = 1; i < walk.size(); ++i)
    if (comesBefore(walk[i - 1], walk[i])) return nameOf(walk[i - 1]) + " → " + nameOf(walk[i]);
  return {};
}

std::string stopNames(const std::vector<QWidget*>& walk) {
  std::string s;
  for (const QWidget* w : walk) s += (s.empty() ? "" : " ") + nameOf(w);
  return s;
}

}  // namespace zarvo::test
