// The zarvo-ilova executable, which the zarvo launcher (main/launcher.h) becomes: the application
// with the real speech bridge over the speech-model store's candidate files, updating itself from
// the build's feed and servers.
#include "core/vumra_log.h"
#include "main/kirish.h"
#include "main/launcher.h"
#include "main/model_qismlari.h"
#include "main/openmp_spin.h"
#include "platform/network_presence.h"
#include "platform/single_instance.h"

int main(int argc, char** argv) {
  zarvo::logFayliniBer();
  // --toggle only speaks to the running copy and no speech work follows: starting the program a
  // second time for the bound would only double the time a desktop's shortcut waits.
  if (!zarvo::BuyruqQatori::tahlil(argc, argv).toggle)
    if (auto note = zarvo::boundOpenMpSpinning(argv)) zarvo::VumraLog::write(*note);
  const zarvo::ModelStore store = zarvo::ilovaModelStore();
  return zarvo::kirish(argc, argv,
                       {std::make_shared<zarvo::VumraKoprigi>(), [store] { return store.nomzodlar(); },
                        [store] { return store.isReady(); }, zarvo::YangilanishManbai::qurilishdan(),
                        [] { return zarvo::hasNetwork(); }});
}
