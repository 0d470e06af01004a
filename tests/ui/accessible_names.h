// What a screen reader meets in a window's controls, offscreen: controls with no name of their own in
// words, names made of signs, two controls with one name, and the keyboard left on a container.
#pragma once

#include <QWidget>
#include <string>

namespace zarvo::test {

// One line per fault found under root, empty when there is none:
// - a control (shown or hidden) that Tab can reach or a click presses whose spoken name is empty or
//   its object name, as "<class> «<object name>»", or holds a sign (✕, ⌄, ○, ✓, ‹; a symbol character),
//   as "<class> «<name>»: a sign in the name";
// - the editor of an editable combo box without a name of its own, as "<class> «<object name>»: a
//   combo box's editor" (the keyboard types there, and a screen reader meets it as a text field);
// - two shown controls with one spoken name, which a screen reader cannot tell apart, as
//   "<class> «<name>»: also the name of <class> «<name>»";
// - any other widget whose name is signs alone (a state mark), as "<class> «<name>»: signs only";
// - the widget that has the keyboard in root's window, when it is inside root, is no control and
//   has no name, as "<class> «<object name>»: has the keyboard and no name".
// The spoken name is the accessible name; for a combo box, whose accessible name on Linux is the
// value it shows, it is the text of the label it is labelled by (a QLabel whose buddy it is). A
// combo box's own parts (its editor, its list) count as the combo box, but for the editor's name.
std::string unnamedControls(const QWidget* root);

}  // namespace zarvo::test
