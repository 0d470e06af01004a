// What the settings page (SozlamalarVC) asks of each of its parts: the general settings, the
// advanced block and the AI provider block inside it. A part is a widget made with its collaborators;
// the page lays it out and tells it when the sheet shows and hides. A part's own show and hide events
// cannot tell that: the advanced block stays hidden while the sheet shows, and must still re-read
// and save its values. The base cuts the children's connections to the part before they are
// deleted (CutsChildrenFirst). Main thread only.
#pragma once

#include <QWidget>
#include <functional>

#include "ui/vidjetlar/cuts_children_first.h"

namespace zarvo {

class SozlamalarSahifasi : public CutsChildrenFirst<QWidget> {
 public:
  using CutsChildrenFirst::CutsChildrenFirst;

  // The sheet is about to show: re-read what the part shows from its stores, start its polls.
  virtual void korsatiladi() = 0;
  // The sheet has gone: end what is in progress, save what was typed, stop polls and requests.
  virtual void yashirildi() = 0;

  // Called when the part's content height changes by itself (an answer arrived); set by the page.
  std::function<void()> onBalandlik;
};

}  // namespace zarvo
