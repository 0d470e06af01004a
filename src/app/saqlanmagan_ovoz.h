// SaqlanmaganOvoz: kept audio of dictations whose recognition failed, one WAV file per recording in
// Yollar::saqlanmagan(), so it can be turned into text later.
//
// A file's name is its recording time in local time, "yyyy-MM-dd_HH-mm-ss-SSS.wav"; ascending name
// order is chronological. Files are 16 kHz mono 16-bit PCM WAV with the canonical 44-byte header;
// no other layout is read. The folder is private (0700), the files 0600: they hold the user's voice.
// At most `chegara` files are kept, none older than `muddat` seconds; saqla() and tozala() prune.
// Dates are wall-clock seconds since 1970. Nothing throws; failures give an absent or empty result,
// saqla() its reason.
// Every function may run on any thread, at the same time as the others: files appear whole
// (atomic creation) and a file that vanishes between listing and reading just fails to read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/result.h"
#include "core/yollar.h"

namespace zarvo::SaqlanmaganOvoz {

using Path = std::filesystem::path;

inline constexpr std::size_t chegara = 20;
inline constexpr double muddat = 604'800;
inline constexpr int chastota = 16'000;
// The most samples the header's 32-bit sizes can describe.
inline constexpr std::size_t kEngKopNamuna = 2'147'483'629;

// The file's bytes: header, then each sample × 32768 (the standard scale of 16-bit PCM), rounded
// half away from zero and clamped to [-32768, 32767]; NaN and ±infinity become 0. Needs samples.size() <= kEngKopNamuna.
std::string wav(const std::vector<float>& samples, int chastota = SaqlanmaganOvoz::chastota);

// The samples of a canonical WAV at that rate (value / 32768), or none; files written with the
// earlier × 32767 scale read the same way, a ten-thousandth quieter. A data size beyond the file
// is cut to the file; a trailing odd byte is ignored.
std::optional<std::vector<float>> namunalar(std::string_view data, int chastota = SaqlanmaganOvoz::chastota);

// The file name for a date (local time, milliseconds).
std::string nom(double sana);
// The date of a valid file name, or none.
std::optional<double> sana(std::string_view nomdan);

enum class SaqlashXatosi {
  judaUzun,    // more samples than a WAV header can describe
  papka,       // the folder could not be made
  yozish,      // the file could not be written (the system's words)
  nomlarBand,  // every name from hozir on, for a while, is taken
};

// Writes a new file named after hozir (a later millisecond when that name is taken; an existing
// file is never replaced), then prunes. The new file's location, or why nothing was written (a text
// for the log).
Result<Path, SaqlashXatosi> saqla(const std::vector<float>& samples, const Path& papka, double hozir);

// Files with valid names, oldest first; empty when the folder cannot be listed.
std::vector<Path> royxat(const Path& papka);

// Which of the given files pruning removes, newest first: from position `chegara` on when sorted
// newest first, and any older than `muddat`. Files with invalid names are never chosen.
std::vector<Path> ortiqcha(const std::vector<Path>& urls, double hozir);

// Removes what ortiqcha() chooses; a file that cannot be removed is left for next time.
void tozala(const Path& papka, double hozir);

}  // namespace zarvo::SaqlanmaganOvoz
