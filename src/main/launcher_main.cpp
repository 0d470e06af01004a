// The zarvo executable: the launcher (main/launcher.h).
#include "main/launcher.h"
#include "platform/single_instance.h"

int main(int argc, char** argv) {
  zarvo::logFayliniBer();
  if (zarvo::BuyruqQatori::tahlil(argc, argv).toggle) return zarvo::toggleniYubor();
  return zarvo::ilovagaOt(argv);
}
