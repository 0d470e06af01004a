// Where the keyboard goes when the control that has it is about to be disabled, hidden or removed.
// Left alone, Qt hands it to the next control in Tab order, an unrelated one (a section switch, a
// combo box), where the next Space acts on something the person never chose.
//
// firstTabStop(w) is the first control inside w that Tab stops at (shown within w, enabled, taking
// Tab), in Tab order; null when there is none. A page or a section that is shown gives it the
// keyboard, so that a screen reader starts on a control rather than on the page itself.
//
// handOver(leaving, target) gives the keyboard to target when leaving or a widget inside it has it;
// call it before disabling or hiding leaving. target may be a control Tab does not stop at (a
// result label): it takes the keyboard all the same and Tab goes on from it. scrollIntoView(w)
// scrolls the scroll areas around w so that it shows, once the layout pending now has run. Main
// thread only.
//
// disconnectChildren(owner) cuts every connection from a signal of a widget inside owner to owner
// itself (the lambdas connected with owner as their context). Call it first in the destructor of a
// widget that a child reports a finished edit to: Qt deletes the children only after that
// destructor has run, and the child that has the keyboard then loses it and finishes its edit
// (QLineEdit::editingFinished) into an object that is gone. CutsChildrenFirst<QWidget> (or another
// widget class) is a base that does it in its destructor, which runs after the derived class's and
// before Qt deletes the children: the sections' and settings parts' bases derive from it, so that
// none can forget.
#pragma once

class QObject;
class QWidget;

namespace zarvo {

void disconnectChildren(QObject* owner);

template <class Widget>
class CutsChildrenFirst : public Widget {
 public:
  using Widget::Widget;
  ~CutsChildrenFirst() override { disconnectChildren(this); }
};

// Whether w or a widget inside it has the keyboard.
bool hasFocusWithin(const QWidget* w);
QWidget* firstTabStop(QWidget* w);
void handOver(QWidget* leaving, QWidget* target);
void scrollIntoView(QWidget* w);

}  // namespace zarvo
