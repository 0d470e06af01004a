// VaqtFormat: every Uzbek text about time that the windows show: a recording's running clock, a
// history entry's time relative to today, a document's length and its day.
//
// Moments are wall-clock seconds since 1970. Calendar days and clock times follow the process's time
// zone (TZ), month names are the Uzbek (Latin) abbreviations, whatever the machine's locale is.
// Pure functions, safe on any thread.
#pragma once

#include <string>

namespace zarvo::VaqtFormat {

// "m:ss" with unbounded minutes; negative time reads as 0:00.
std::string taymer(double seconds);

// "bugun HH:mm", "kecha HH:mm", or "d MMM HH:mm".
std::string nisbiy(double moment, double hozir);

// "1 daqiqadan kam", "N daqiqa", "N soat" or "N soat M daqiqa"; left-over seconds are dropped.
std::string davomiylik(double seconds);

// "bugun", "kecha" or "d MMM".
std::string kun(double moment, double hozir);

}  // namespace zarvo::VaqtFormat
