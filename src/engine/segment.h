// Segment: one recognised piece of speech, timed in seconds from the start of the audio.
//
// Two segments are equal when both times are equal as floating-point numbers (a NaN time is never
// equal, not even to itself) and the texts are canonically equivalent Unicode.
#pragma once

#include <string>

namespace zarvo {

struct Segment {
  double t0 = 0;
  double t1 = 0;
  std::string matn;
};

bool operator==(const Segment& a, const Segment& b);

}  // namespace zarvo
