#include "studio/transkripsiya_ishi.h"

namespace zarvo {

std::mutex TranskripsiyaIshi::holatLock;
bool TranskripsiyaIshi::ishlayapti_ = false;

bool TranskripsiyaIshi::ishlayapti() {
  std::lock_guard lock(holatLock);
  return ishlayapti_;
}

void TranskripsiyaIshi::setIshlayapti(bool qiymat) {
  std::lock_guard lock(holatLock);
  ishlayapti_ = qiymat;
}

}  // namespace zarvo
