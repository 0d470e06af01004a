// The JSON of one event's data, read the quick way: a single pass that checks the whole
// text is a JSON object (as strictly as the general parser) and keeps only the values the two
// stream styles look at. Texts the quick reader does not settle (a repeated key on a path it keeps,
// a byte-order mark, an exponent or a very long number, a key written with escapes, deep nesting)
// are left to the general parser, so both ways always agree. A \u escape of a surrogate without its
// other half reads as U+FFFD in both.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ai/sse.h"

namespace zarvo::sse_json {

struct Qiymatlar {
  enum class Holat { obyekt, yaroqsiz, umumiy };  // read; not a JSON object; needs the general parser
  Holat holat = Holat::yaroqsiz;
  bool xatoBor = false;                  // a top-level "error" that is not null
  std::optional<std::string> xatoMatni;  // "error" as a text, or its "message" text
  std::optional<std::string> tur;        // "type", when a text
  std::optional<std::string> content;    // "choices"[0]."delta"."content", when a text
  std::optional<std::string> deltaTuri;  // "delta"."type", when a text
  std::optional<std::string> deltaMatni; // "delta"."text", when a text
};

Qiymatlar oqi(std::string_view json);

// openaiVeri and anthropicVeri through the general parser alone.
SSEHodisa openaiUmumiy(std::string_view veri);
SSEHodisa anthropicUmumiy(std::string_view veri);

}  // namespace zarvo::sse_json
