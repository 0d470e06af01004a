// The published models as the running application fetches them: the addresses on the build's
// download host, the user's support folder, the sizes the model stores name, and `fon` for the
// attempts' workers. Plain values; any thread.
#pragma once

#include "model/model_downloader.h"
#include "translation/tarjima_model_yuklash.h"

namespace zarvo {

ModelDownloader::Manba nutqModeliManbasi(FonIsh fon);
TarjimaModelYuklash::Sozlama tarjimaModeliSozlamasi(FonIsh fon);

}  // namespace zarvo
