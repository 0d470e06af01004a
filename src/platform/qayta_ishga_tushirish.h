// Starting a program after this process has ended: the relaunch after an update. A newer copy
// started while this one still runs would be sent away by the one-copy rule, so the new copy must
// wait for the old one to be gone.
//
// chiqqachIshgaTushir() forks a detached helper (its own session, no inherited descriptor beyond
// standard input, output and error) that waits until this process has ended and then executes
// `dastur` with `argumentlar` (argv[0] is the program's path). The error, with the system's words,
// when the helper could not be started; a program that cannot be executed is noticed only by its
// absence.
// Call from any thread; the helper runs only async-signal-safe code before its exec.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"

namespace zarvo {

enum class QaytaOchishXatosi {
  yordamchiYoq,  // the helper process could not be made
};

Result<void, QaytaOchishXatosi> chiqqachIshgaTushir(const std::filesystem::path& dastur,
                                                    const std::vector<std::string>& argumentlar);

}  // namespace zarvo
