/*
 * Fixes the frame and alignment once, at construction; scrolling stays QScrollArea's own.
 */
#include "ui/vidjetlar/tepaga_tekislovchi.h"

namespace zarvo {

TepagaTekislovchiKlipView::TepagaTekislovchiKlipView(QWidget* ota) : QScrollArea(ota) {
  setFrameShape(QFrame::NoFrame);
  setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

}  // namespace zarvo
