// The published models as the running application fetches them and finds them: the addresses on
// the build's download host, the user's support folder, the sizes the model stores name, `fon` for
// the attempts' workers and `online`, the machine's network presence; the speech-model store over
// the application's folders. Plain values; any thread.
#pragma once

#include <functional>

#include "model/model_downloader.h"
#include "model/model_store.h"
#include "translation/tarjima_model_yuklash.h"

namespace zarvo {

ModelStore ilovaModelStore();
ModelDownloader::Qismlari nutqModeliQismlari(FonIsh fon, std::function<bool()> online);
TarjimaModelYuklash::Qismlari tarjimaModeliQismlari(FonIsh fon, std::function<bool()> online);

}  // namespace zarvo
