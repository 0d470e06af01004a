// The clean-up of recognised text: repeated phrases squeezed, apostrophes unified, sentence
// capitals. Pure functions over UTF-8 text, safe on any thread; none of them fails. "Character"
// below means a user-perceived character (an extended grapheme cluster). Bytes that are not
// well-formed UTF-8 (the engine may split a character between tokens) are read as
// wellFormedUtf8 (core/text_units.h) reads them, each ill-formed sequence one U+FFFD, and every
// result is well-formed UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

#include "core/apostrof.h"

namespace zarvo {

// The longest repeated phrase, in words, that is squeezed, and the fewest copies squeezed.
inline constexpr int kTakrorIboraMax = 6;
inline constexpr int kTakrorMin = 4;

// The seven characters treated as apostrophes: ' ‘ ’ ` ´ ʻ ʼ (as UTF-8).
const std::unordered_set<std::string>& apostrofVariantlari();

// The dictation clean-up: apostrofniBirxillashtir(takrorniQisqartir(text), apostrof).
std::string matnniTayyorla(std::string_view text, Apostrof apostrof);

// Runs of kTakrorMin or more copies of a phrase of 1..kTakrorIboraMax words (split at U+0020 only,
// compared scalar by scalar) become one copy, shortest phrase first. When anything was squeezed the
// words come back joined by single blanks; otherwise the text comes back as wellFormedUtf8 gives
// it. The result is never longer than wellFormedUtf8(text) (a U+FFFD takes 3 bytes where one bad
// byte stood, so it may be longer than text itself).
std::string takrorniQisqartir(std::string_view text);

// Every apostrophe look-alike becomes the style's apostrophe: for `standart` ʻ when the previous
// input character is o, O, g or G, else ʼ; for `oddiy` the ASCII apostrophe.
std::string apostrofniBirxillashtir(std::string_view text, Apostrof apostrof);

// The first letter (Unicode Alphabetic) of the text and after each ".", "!", "?" or line feed is
// upper-cased with the locale-independent full case mapping; what lies between is left alone.
std::string jumlaBoshiniKattalashtir(std::string_view text);

}  // namespace zarvo
