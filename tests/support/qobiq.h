// Runs a command line through sh, as the tests that drive installed scripts and cmake need.
// Result: what the command printed on standard output, and its exit status (-1 when it could not
// be started or did not exit normally). Blocks until the command ends; any thread.
#pragma once

#include <string>
#include <utility>

namespace zarvo::test {

std::pair<std::string, int> qobiq(const std::string& buyruq);

}  // namespace zarvo::test
