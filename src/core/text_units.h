// Counting and splitting UTF-8 text the way a reader sees it, through ICU.
// Pure functions, safe on any thread. Invalid UTF-8 bytes count as one character each.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo {

// Number of user-perceived characters (extended grapheme clusters).
std::size_t graphemeCount(std::string_view utf8);

// The text cut into its grapheme clusters, each as UTF-8.
std::vector<std::string> graphemes(std::string_view utf8);

// The text without horizontal white space (Unicode space separators and the tab) at either end.
// Line ends stay. Invalid UTF-8 bytes become U+FFFD.
std::string trimHorizontal(std::string_view utf8);

// The text without white space or line ends (the Unicode White_Space property) at either end.
// Invalid UTF-8 bytes become U+FFFD.
std::string trimWhiteSpace(std::string_view utf8);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool validUtf8(std::string_view bytes);

// The bytes as well-formed UTF-8: each maximal ill-formed subsequence (counted as the Unicode
// standard recommends and the WHATWG decoder does) becomes one U+FFFD, as the functions above read
// them; well-formed UTF-8 comes back unchanged. Texts up to 2 GiB.
std::string wellFormedUtf8(std::string_view bytes);

// The text's code points; invalid UTF-8 bytes become U+FFFD, as wellFormedUtf8 reads them.
std::u32string codePoints(std::string_view utf8);

// Whether the character breaks a line of text or changes how the text around it reads: C0 and C1
// controls, DEL, the line and paragraph separators, and the direction marks, embeddings, overrides
// and isolates.
bool breaksTextLayout(char32_t c);

// The text with every run of spaces (U+0020) made one space; every other byte stays. Linear time.
std::string collapseSpaces(std::string_view utf8);

}  // namespace zarvo
