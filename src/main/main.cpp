// The zarvo executable: the application with the real speech engine on the speech-model store's
// candidate files.
#include "core/openmp_spin.h"
#include "engine/whisper.h"
#include "main/kirish.h"
#include "model/model_store.h"

int main(int argc, char** argv) {
  zarvo::boundOpenMpSpinning(argv);
  using zarvo::Whisper;
  Whisper::ornat(std::make_unique<Whisper>(zarvo::NutqKoprigi::vumra(), [] { return zarvo::ModelStore::nomzodlar(); },
                                           Whisper::ipSoni(Whisper::faolProtsessorlar())));
  return zarvo::kirish(argc, argv, {zarvo::whisperDvigateli(Whisper::shared()), {}});
}
