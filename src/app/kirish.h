// The application's entry, shared by the zarvo executable and the test build that runs it with a
// stand-in speech engine: the second-copy rule first (before any window or X connection), then the
// Qt application, the main queue, the application delegate with its parts, the main-window wiring
// and the event loop. Returns the process's exit status.
#pragma once

#include <functional>
#include <memory>

#include "app/diktovka_qismlari.h"

namespace zarvo {

struct KirishQismlari {
  std::shared_ptr<NutqDvigateli> dvigatel;
  // Whether the speech model is in place; ModelStore::isReady when empty.
  std::function<bool()> modelTayyormi;
};

int kirish(int argc, char** argv, KirishQismlari k);

}  // namespace zarvo
