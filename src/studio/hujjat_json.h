// The JSON forms of a document folder: "hujjat.json" (the record) and "segmentlar.json" (the
// recognised segments). Pure functions, any thread.
//
// "hujjat.json" is one pretty-printed object with the members "id", "manbaNomi", "manbaYol",
// "davomiylik" (seconds) and "yaratilgan" ("YYYY-MM-DDTHH:MM:SSZ"), written in that order, every
// solidus escaped. Text that is not valid UTF-8 is written with U+FFFD in place of the bad bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/segment.h"
#include "studio/hujjat.h"

namespace zarvo {

// The bytes of "hujjat.json"; none when davomiylik is not a finite number.
std::optional<std::string> hujjatJson(const Hujjat& h);

// The record in a "hujjat.json" text: all five members present with their types ("davomiylik" a
// JSON number that is finite and not negative, "yaratilgan" exactly the date form above); other
// members and their order do not matter. None for anything else. Never throws.
std::optional<Hujjat> hujjatniOqi(std::string_view json);

// The bytes of "segmentlar.json": a compact array of {"t0","t1","matn"} in the given order; a time
// that is not finite is written as null.
std::string segmentlarJson(const std::vector<Segment>& segmentlar);

}  // namespace zarvo
