// The launcher: the `zarvo` program a person, the menu entry, the login entry and a desktop's
// shortcut start. Its own code needs only the C and C++ libraries (the program log's UTF-8 check
// aside), so "zarvo --toggle", which a shortcut runs at every press, answers without loading Qt,
// FFmpeg or ggml; every other start becomes the application's own binary (Yollar::kIlovaNomi, in
// the launcher's folder) with the command line as it came.
#pragma once

namespace zarvo {

// Gives the program log its file (Yollar::log()). Each executable's main calls it first, before
// anything is logged or another thread starts.
void logFayliniBer();

// zarvo --toggle: asks the running copy to start or stop dictation. 0 once it confirmed; 1 with the
// reason on stderr (in Uzbek and English) and in the log when no copy runs or it did not answer.
int toggleniYubor();

// Executes the application's binary beside this program (Yollar::ilovaDasturi()) with argv
// unchanged, argv[0] included, and the same environment. Returns only when that fails: 1, with the
// binary's path and the system's words on stderr and in the log.
int ilovagaOt(char** argv);

}  // namespace zarvo
