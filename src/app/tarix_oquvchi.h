// Reads the dictation history file (its format: app/diktovka_tarixi.h) row by row, so that damage
// costs only what it touches and no file, whatever its size or content, costs more than the bounds.
//
// The array is split into its elements by their brackets, braces and string quotes alone; each
// element is then read on its own by the format's strict rules. An element that breaks them (a
// missing key, a value of the wrong type, a syntax error inside it, a NUL byte anywhere, text that
// is not UTF-8) is left out and the rows around it are kept. Quotes or brackets that do not pair (an
// unterminated string) hide the element boundaries after them: that element swallows what follows,
// up to a bound.
//
// Bounds: reading stops at the end of element `maxRows` (damaged ones count), whatever follows; an
// element longer than kTarixQatorBayt, as it stands in the file or as the store would write it back
// (tarixQatoriMatni), is damage, skipped without being kept; no more than kTarixFaylBayt are read,
// and a file longer than that is damaged there. So a read keeps at most kTarixFaylBayt of text and
// costs time and memory that do not grow with the file, and every row read can be written back.
//
// Any thread; reads only from `f`.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/diktovka_tarixi.h"

namespace zarvo {

// 128 KiB: a row of this size holds about two hours of speech; the store writes no longer row.
inline constexpr std::size_t kTarixQatorBayt = std::size_t{128} << 10;
// 32 MiB: more than 200 rows of the longest kind; scanning it takes tens of milliseconds.
inline constexpr std::size_t kTarixFaylBayt = std::size_t{32} << 20;

// What in a history file could not be read.
enum class TarixBuzilishi {
  oddiyFaylEmas,    // a pipe, a device or a folder in the file's place (the store's open tells it)
  tashqarida,       // the text around the array
  qator,            // an element that is not a row of the format
  qatorChegarasi,   // an element past kTarixQatorBayt
  faylChegarasi,    // the file goes on past kTarixFaylBayt
  oqishXatosi,      // the system refused to read on
};

struct OqilganTarix {
  std::vector<DiktovkaYozuvi> yozuvlar;  // newest first, the good rows in file order
  // The first damage met, with words for the log ("3-element: …"); rewriting the file would drop
  // what it touched.
  std::optional<Error<TarixBuzilishi>> buzuq;
};

// One row as the store writes it: compact JSON, keys in the format's order, "/" as "\/", whole
// lengths without a fraction, bytes that are not UTF-8 as U+FFFD. None for a length that is not
// finite, which JSON cannot hold.
std::optional<std::string> tarixQatoriMatni(const DiktovkaYozuvi& yozuv);

// Reads from the current position of `f` to the end of the array. An empty file is an empty history.
OqilganTarix tarixniOqi(std::FILE* f, std::size_t maxRows);

}  // namespace zarvo
