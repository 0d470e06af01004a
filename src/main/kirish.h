// The application's entry, shared by the zarvo executable and the test build that runs it with a
// stand-in speech bridge. With "--toggle" it only asks the running copy to toggle dictation and
// returns 0, or 1 with the reason on stderr when none runs or it does not answer. Otherwise it
// sets the allocator's policy (main/allocator_policy.h), opens the X connection the application's
// main thread shares (refusing to start without one), applies the second-copy rule (before any
// window), moves the support folder of a former version into place (before anything reads it),
// tidies what writes killed midway left behind, then builds the application (main/ilova.h) on Qt's
// X platform (platform/qt/qt_platforma.h) and runs it. Returns the process's exit status: 0 after
// a quit, 1 without a display or when the wiring left a part empty (the part is named on stderr and
// in the log, whether Ilova's check before the event loop finds it or a member's constructor
// refuses its parts while Ilova is built). When the X server goes away under the running application it does not return: once
// the application and the second-copy lock are taken down, as after a quit, it ends the process
// with std::exit(0) from the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/nutq_koprigi.h"
#include "engine/whisper.h"
#include "main/yangilash_qismlari.h"

namespace zarvo {

struct KirishQismlari {
  // The speech bridge the engine drives, and the model files it tries, in order.
  std::shared_ptr<NutqKoprigi> koprik;
  Whisper::Nomzodlar nomzodlar;
  // Whether the speech model is in place.
  std::function<bool()> modelTayyormi;
  // Where updates come from.
  YangilanishManbai yangilanish;
  // Whether the machine has a network (platform/network_presence.h): the model downloads wait for
  // one while it has none. Asked from workers.
  std::function<bool()> tarmoqBormi;
  // Empty in the program. The test of the start-up check names here one parts struct, as the check
  // names it ("Tarjimon::Qismlari"), that Ilova then hands over with every seam empty.
  std::string bosQism;

  // The names of the members left empty; none in a usable set.
  std::vector<std::string> bosJoylar() const;
};

int kirish(int argc, char** argv, KirishQismlari k);

}  // namespace zarvo
