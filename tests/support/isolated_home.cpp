// Linked into every test executable: the whole process runs with a temporary HOME and XDG folders,
// so no test can touch the real user's files, however the binary is started.
#include "support/temp_home.h"

namespace {
const zarvo::test::TempHome processHome;
}  // namespace
