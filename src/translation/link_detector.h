// The sentence splitter's detector of what is kept as written: web addresses with a scheme
// (http, https, ftp) or starting "www.", e-mail addresses, and "@" or "#" followed by at least two
// letters, digits or underscores (handles and hashtags).
//
// himoyalar(s) gives their ranges [bosh, oxir) in UTF-16 units of s, in text order and not
// overlapping: links and e-mail addresses are found first, and a range starting inside an earlier
// one is dropped; a range that does not start and end on a user-perceived character boundary is
// left out. No address starts right after a letter or a digit; its trailing punctuation
// (. , : ; ! ? ' ’) belongs to the sentence, and so does a closing bracket it has more of than of
// the opening one.
// Pure; any thread. Time and memory grow linearly with the text, whatever its shape.
#pragma once

#include <unicode/unistr.h>

#include <cstdint>
#include <vector>

namespace zarvo::LinkDetector {

// A range of UTF-16 units of one text.
struct Qism {
  int32_t bosh;
  int32_t oxir;
};

std::vector<Qism> himoyalar(const icu::UnicodeString& s);

}  // namespace zarvo::LinkDetector
