// The zarvo executable: the application with the real speech bridge over the speech-model store's
// candidate files, updating itself from the build's feed and servers.
#include "core/openmp_spin.h"
#include "main/kirish.h"
#include "model/model_store.h"

int main(int argc, char** argv) {
  zarvo::boundOpenMpSpinning(argv);
  return zarvo::kirish(argc, argv,
                       {zarvo::NutqKoprigi::vumra(), zarvo::ModelStore::nomzodlar, zarvo::ModelStore::isReady,
                        zarvo::YangilanishManbai::qurilishdan()});
}
