// The settings sheet of the running application, as the entry builds it: the real collaborators of
// its pages (the sound server's devices, the autostart entry, the update controller, the key store,
// xdg-open, the terminal, the installed resources) are gathered once at start-up, so that an empty
// seam stops the start; the sheet itself is made from them the first time it opens. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ai/llm_mijoz.h"
#include "core/fon_ish.h"
#include "core/worker_group.h"
#include "ui/oyna/bolim_vc.h"
#include "ui/sozlamalar/sozlamalar_asosiy.h"
#include "ui/sozlamalar/sozlamalar_llm.h"
#include "ui/sozlamalar/sozlamalar_qoshimcha.h"

namespace zarvo {

class Ruxsatlar;
class X11Display;
class Yangilovchi;

struct SozlamalarTizimi {
  AsosiySozlamalar::Qismlari asosiy;
  QoshimchaSozlamalar::Qismlari qoshimcha;
  LlmSozlamalari::Qismlari llm;

  // The empty seams of the three pages, each named with its page ("LlmSozlamalari.mijoz").
  std::vector<std::string> bosJoylar() const;
};

// The pages' parts on this desktop; fon runs their short blocking work and ishchilar the provider's
// requests (stopped at quit); x11 is the main thread's X connection, for the hot key's keymap
// look-ups; ruxsatlar, yangilovchi, ishchilar, sozlamalar and x11 outlive every sheet made from the
// result.
SozlamalarTizimi sozlamalarTizimi(FonIsh fon, WorkerGroup& ishchilar, Ruxsatlar& ruxsatlar, Yangilovchi& yangilovchi,
                                  std::shared_ptr<const LLMMijoz> mijoz, Defaults& sozlamalar, X11Display& x11);

// The main window's maker of the settings sheet: the three pages over t, the page and the sheet.
std::function<SozlamalarOynasi*(QWidget* ota, SozlamalarUlanishi ulanish)> sozlamalarYasovchisi(SozlamalarTizimi t);

}  // namespace zarvo
