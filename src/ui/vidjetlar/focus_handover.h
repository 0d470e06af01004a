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
#pragma once

class QWidget;

namespace zarvo {

// Whether w or a widget inside it has the keyboard.
bool hasFocusWithin(const QWidget* w);
QWidget* firstTabStop(QWidget* w);
void handOver(QWidget* leaving, QWidget* target);
void scrollIntoView(QWidget* w);

}  // namespace zarvo
