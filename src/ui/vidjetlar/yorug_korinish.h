// The application's fixed light look: the Fusion style and a light palette from the shared colours,
// for every window whatever the desktop's theme. Call once, after the QApplication is made and
// before the first window.
#pragma once

namespace zarvo {

void yorugKorinishniOrnat();

}  // namespace zarvo
