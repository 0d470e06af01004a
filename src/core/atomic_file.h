// Whole-file writes by atomic replacement.
//
// writeFileAtomically() writes data to a temporary file ".<name>.XXXXXX" (mode 0600) in the
// target's folder, flushes it to disk, gives it `mode`, and renames it over the target, so a reader
// sees either the old file or the new one, never a mix, even after a crash. A writer killed midway
// leaves its temporary file; removeStaleTemporaries() clears them. The folder must exist (see
// makeFolders). On any failure the old file stays untouched and the error is `system` with the step
// and the system's words ("rename <path>: No space left on device").
// Safe to call from any thread; concurrent writers of one path leave one of the writes whole.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "core/result.h"
#include "core/unique_fd.h"

namespace zarvo {

enum class WriteError {
  system,      // a system call failed
  notRegular,  // writeUserFileAtomically: the target is a pipe, a device or a folder
  exists,      // writeNewFileAtomically: the target already exists
};

using WriteResult = Result<void, WriteError>;

WriteResult writeFileAtomically(const std::filesystem::path& target, std::string_view data, mode_t mode = 0644);

// For a file the user named (an export): symbolic links on the way to it are followed, so a link
// the user chose stays a link and its target is replaced; an existing file keeps its mode, a new
// one gets `newFileMode`. An existing target that is not a regular file (a named pipe, a device, a
// folder) is refused, untouched, as notRegular with an Uzbek sentence for the user. Otherwise as
// writeFileAtomically() (the temporary is made beside the link's target).
WriteResult writeUserFileAtomically(const std::filesystem::path& target, std::string_view data,
                                    mode_t newFileMode = 0644);

// Like writeFileAtomically(), but never replaces: when target already exists the error is `exists`
// and the existing file is untouched. A reader sees no file or the whole new one.
WriteResult writeNewFileAtomically(const std::filesystem::path& target, std::string_view data, mode_t mode = 0644);

// Removes the temporary files that killed writers of `target` left beside it. Call it only while
// no one else writes `target` (at start under the one-copy lock, or under the file's own lock): a
// write in progress would lose its file. Returns how many it removed.
int removeStaleTemporaries(const std::filesystem::path& target);

// Creates a folder with its parents. True when it exists afterwards.
bool makeFolders(const std::filesystem::path& folder);

enum class OpenError {
  missing,     // nothing there, or a file where a folder on the way belongs
  notRegular,  // a named pipe, a device or a folder
  system,      // the system refused
};

// Opens a file of the person's data for reading: a regular file only (symbolic links followed), and
// never waiting in open() (a named pipe with no writer would hold the caller for good, the main
// thread included). The error's text is the path and the system's words, or for notRegular the path
// and "oddiy fayl emas (quvur, qurilma yoki papka)". Any thread.
Result<UniqueFd, OpenError> openRegularFile(const std::filesystem::path& path);

// Reads a whole regular file (opened as openRegularFile does); none when it cannot be opened or read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

// Moves a file that could not be read aside, in its folder, as
// "<stem>.buzuq-<its modification time, UTC, YYYYMMDDTHHMMSSZ>[-n]<extension>", never replacing an
// earlier one; a named pipe, a device or a folder in the file's place moves the same way. The new
// path, or none when it could not be moved (the file then stays).
std::optional<std::filesystem::path> moveDamagedAside(const std::filesystem::path& fayl);

}  // namespace zarvo
