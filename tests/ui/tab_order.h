// A window's Tab order against its reading order, offscreen: the stops Tab visits, and the first
// step that goes back up the page or leftwards along a row.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

namespace zarvo::test {

// The controls Tab visits, starting at `start` (given the focus first) until the focus comes back
// to it; at most maxStops stops. Each step is Tab sent to the focused control, or Ctrl+Tab where a
// text editor takes Tab as text.
std::vector<QWidget*> tabWalk(QWidget* start, int maxStops = 60);

// The first step of the walk (not counting the wrap from the last stop to the first) whose stop
// lies before the previous one in reading order (rows top to bottom, a row left to right), as
// "«a» → «b»"; places inside a scroll area are taken unscrolled. Empty when the walk follows the
// page.
std::string readingOrderBreak(const std::vector<QWidget*>& walk);

// The stops' names (accessible name, else text, else object name), for messages.
std::string stopNames(const std::vector<QWidget*>& walk);

}  // namespace zarvo::test
