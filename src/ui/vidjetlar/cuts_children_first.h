// disconnectChildren(owner) cuts every connection from a signal of a widget inside owner to owner
// itself (the lambdas connected with owner as their context). Call it first in the destructor of a
// widget that a child reports a finished edit to: Qt deletes the children only after that
// destructor has run, and the child that has the keyboard then loses it and finishes its edit
// (QLineEdit::editingFinished) into an object that is gone. CutsChildrenFirst<QWidget> (or another
// widget class) is a base that does it in its destructor, which runs after the derived class's and
// before Qt deletes the children: the sections' and settings parts' bases derive from it, so that
// none can forget. Main thread only.
#pragma once

class QObject;

namespace zarvo {

void disconnectChildren(QObject* owner);

template <class Widget>
class CutsChildrenFirst : public Widget {
 public:
  using Widget::Widget;
  ~CutsChildrenFirst() override { disconnectChildren(this); }
};

}  // namespace zarvo
