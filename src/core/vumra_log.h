// VumraLog: the one program log. LogSiyosati: its size limit, rotation plan and privacy rule.
//
// write() sends "[vumra] " + msg to standard error and appends "<UTC time with ms> msg\n" to the
// log's file (created with mode 0600), which the start-up gives once through faylniBer(); until
// then entries go to standard error only. A folder of the file's removed meanwhile is made again
// (as create_directories makes it) at the next entry. Before an entry, a file larger than chegaraBayt is rotated
// into Zarvo.1.log and Zarvo.2.log. Callable from any thread; the file part of each entry runs under
// one process-wide lock and an flock on the log file shared with other processes, so entries never
// interleave and a generation is rotated once. It never fails towards the caller. The message is
// literal text, never a format string, and one entry is always one line: messages carry outside
// text (file names, a provider's words), so every character that breaks or reorders a line is
// written escaped (\n, \r, \t, \xNN for other C0 controls and DEL, \uNNNN for C1 controls, the
// line separators and the direction marks), and so is each byte that is not UTF-8 (\xNN).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarvo {

namespace VumraLog {
void write(std::string_view msg);
// The file later entries are appended to; called once at start-up, before other threads write.
void faylniBer(std::filesystem::path fayl);
// The file given, or empty.
std::filesystem::path fayl();
// The entry's time stamp, e.g. "2026-03-01T08:15:30.250Z", for wall-clock seconds since 1970.
std::string isoVaqt(double seconds);
}  // namespace VumraLog

namespace LogSiyosati {
inline constexpr std::int64_t chegaraBayt = 1'048'576;
inline constexpr int eskiNusxalar = 2;
inline constexpr double diagnostikaMuddati = 86'400;

// On when tugash lies ahead of hozir by at most diagnostikaMuddati (seconds since 1970).
bool diagnostikaFaolmi(std::optional<double> tugash, double hozir);

// How recognised text appears in the log: quoted with its length in diagnostic mode, else only the
// length. The length counts user-perceived characters.
std::string matnYozuvi(std::string_view matn, bool diagnostika);

// The (from, to) moves of one rotation of url, in the order they are carried out.
std::vector<std::pair<std::filesystem::path, std::filesystem::path>> aylantirishRejasi(
    const std::filesystem::path& url);
}  // namespace LogSiyosati

}  // namespace zarvo
