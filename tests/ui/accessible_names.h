// What a screen reader announces for a window's controls, offscreen: the controls that take the
// keyboard and have no name of their own in words.
#pragma once

#include <QWidget>
#include <string>

namespace zarvo::test {

// Every control under root (shown or hidden) that Tab can reach or a click presses, whose spoken
// name is empty or is its object name; as "<class> «<object name>»" lines. The spoken name is the
// accessible name; for a combo box, whose accessible name on Linux is the value it shows, it is the
// text of the label it is labelled by (a QLabel whose buddy it is). A combo box's own parts (its
// editor, its list) count as the combo box. Empty when every control has a name.
std::string unnamedControls(const QWidget* root);

}  // namespace zarvo::test
