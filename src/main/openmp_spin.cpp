#include "core/openmp_spin.h"

#include <unistd.h>

#include <cstdlib>

namespace zarvo {

void boundOpenMpSpinning(char** argv) {
  if (std::getenv("GOMP_SPINCOUNT") != nullptr || std::getenv("OMP_WAIT_POLICY") != nullptr) return;
  if (setenv("GOMP_SPINCOUNT", kOpenMpSpinCount, 1) != 0) return;
  execv("/proc/self/exe", argv);
  // The program stays as it started; libgomp has already read the environment.
}

}  // namespace zarvo
