// The process's translation model behind TarjimaKoprigi: each call goes to the bridge's C interface
// (tarjima_bridge.h), which holds the one loaded model and its own lock.
#pragma once

#include <memory>

#include "translation/tarjima_koprigi.h"

namespace zarvo {

std::shared_ptr<TarjimaKoprigi> bridgeKoprigi();

}  // namespace zarvo
