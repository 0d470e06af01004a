#include "translation/tarjimon.h"

namespace zarvo {

Tarjimon& Tarjimon::shared() {
  static Tarjimon tarjimon;
  return tarjimon;
}

}  // namespace zarvo
