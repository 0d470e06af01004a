// The application's entry and composition root, shared by the zarvo executable and the test build
// that runs it with a stand-in speech engine. The only place that builds the real parts of every
// layer and joins them: the second-copy rule first (before any window or X connection), then the
// Qt application, the main queue, the update controller, the application delegate with its parts,
// the main-window wiring and the event loop. Returns the process's exit status; an incomplete set
// of parts is a wiring fault reported at start-up with status 1.
#pragma once

#include <functional>
#include <memory>

#include "app/diktovka_qismlari.h"
#include "studio/transkripsiya_ishi.h"

namespace zarvo {

struct KirishQismlari {
  std::shared_ptr<NutqDvigateli> dvigatel;
  // Whether the speech model is in place; ModelStore::isReady when empty.
  std::function<bool()> modelTayyormi;
  // The studio job's recognition and engine mark; Whisper::shared()'s when empty.
  TranskripsiyaIshi::Tani studiyaTani;
  std::function<void(bool)> studiyaBand;
};

int kirish(int argc, char** argv, KirishQismlari k);

}  // namespace zarvo
