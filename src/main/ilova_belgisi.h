// The application's icon: the sized drawings of share/icons/hicolor, compiled into the program so
// that the windows, the tray and the download window show it wherever the program runs from.
// Main thread only (Qt's GUI types).
#pragma once

#include <QIcon>

namespace zarvo {

QIcon ilovaBelgisi();

}  // namespace zarvo
