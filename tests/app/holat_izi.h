// For the test application's loggers: looks at the application's windows five times a second, once
// the application object is whole, and writes to the application log each state `holat` reads that
// differs from the last one written, so that end-to-end tests can wait for a window's state from
// outside the process. `holat` runs on the main thread; nullopt means nothing to read yet.
// Call from a Q_COREAPP_STARTUP_FUNCTION.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace zarvo::test {

void holatniKuzat(std::function<std::optional<std::string>()> holat);

}  // namespace zarvo::test
