#include "main/kirish.h"

#include <ggml-backend.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "core/bos_joylar.h"
#include "core/atomic_file.h"
#include "core/main_queue.h"
#include "core/vumra_log.h"
#include "core/yollar.h"
#include "main/allocator_policy.h"
#include "main/ilova.h"
#include "main/launcher.h"
#include "platform/qt/qt_platforma.h"
#include "platform/single_instance.h"
#include "platform/x11/x11_display.h"

namespace zarvo {
namespace {

constexpr const char* kXYoqUz =
    "Zarvo X11 sessiyasida ishlaydi: X displeyi topilmadi (DISPLAY boʻsh yoki X serveriga ulanib boʻlmadi).";
constexpr const char* kXYoqEn = "Zarvo needs an X11 session: no X display (DISPLAY is unset or the X server is unreachable).";

}  // namespace

std::vector<std::string> KirishQismlari::bosJoylar() const {
  return bosJoylariniTop(*this, joy("koprik", koprik), joy("nomzodlar", nomzodlar), joy("modelTayyormi", modelTayyormi),
                         ixtiyoriy(yangilanish), joy("tarmoqBormi", tarmoqBormi), ixtiyoriy(bosQism));
}

int kirish(int argc, char** argv, KirishQismlari k) {
  const BuyruqQatori qator = BuyruqQatori::tahlil(argc, argv);
  if (qator.toggle) return toggleniYubor();
  setAllocatorPolicy();
  // Qt would abort without an X server, leaving its own text and our lock behind. The connection
  // stays for the application's keymap look-ups and clipboard snapshots.
  const std::unique_ptr<X11Display> x11 = X11Display::open();
  if (!x11) {
    VumraLog::write(kXYoqUz);
    std::fprintf(stderr, "%s\n%s\n", kXYoqUz, kXYoqEn);
    return 1;
  }
  // Debian's ggml ships its compute backends as plug-ins that nothing loads by itself; speech and
  // translation both need them.
  ggml_backend_load_all();
  std::optional<YagonaNusxa> nusxa(std::in_place, Yollar::ishVaqti(), Yollar::ishVaqtiZaxira());
  if (nusxa->ortiqchaNusxaChiqsin(qator)) return 0;
  // Only the copy that runs may move the folder, and only before any part reads it.
  Yollar::eskiQollabniKochir();
  // Writes killed midway left their temporary copies; no other copy of ours writes now.
  for (const auto& fayl : {Yollar::diktovkaTarixi(), Yollar::sozlamalar(), Yollar::autostart()}) {
    removeStaleTemporaries(fayl);
  }

  // Before the application object, which loads the platform.
  QtBuyruqQatori qt(argc, argv, std::getenv("QT_QPA_PLATFORM"));
  VumraLog::write("Qt platformasi: " + qt.platforma());
  std::optional<Ilova> ilova;
  // What the process leaves through, in the order the end of this function takes it down.
  const auto yopil = [&](int rc) {
    ilova.reset();
    // The event loop is gone: what is posted from now on waits, unrun, until the process ends.
    installMainPoster(nullptr);
    VumraLog::write("Zarvo yopildi");
    nusxa.reset();
    return rc;
  };
  try {
    ilova.emplace(qt.argc(), qt.argv(), std::move(k), qator, *nusxa, *x11);
  } catch (const BosJoylar& e) {
    // A member refused its parts while Ilova was built; the members made before it are gone again.
    return yopil(bosJoylarniAyt(e.qismNomlari()));
  }
  // The X server gone: Ilova's quit ran where the main thread learnt it, inside the loop, and
  // nothing may return there; the process ends as main's return would end it.
  return yopil(ilova->ishla([&](int rc) { std::exit(yopil(rc)); }));
}

}  // namespace zarvo
