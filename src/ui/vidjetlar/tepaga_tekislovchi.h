// TepagaTekislovchiKlipView: a frameless scroll area whose document starts at the top when it is
// shorter than the view and is centred when it is narrower (a 300 px document in a 500 px view
// lies 100 px from the left). The settings page scrolls in it. Main thread only.
#pragma once

#include <QScrollArea>

namespace zarvo {

class TepagaTekislovchiKlipView final : public QScrollArea {
 public:
  explicit TepagaTekislovchiKlipView(QWidget* ota = nullptr);
};

}  // namespace zarvo
