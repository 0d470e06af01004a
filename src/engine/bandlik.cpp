#include "engine/bandlik.h"

namespace zarvo {

void DiktovkaBand::setMikrofon(bool qiymat) {
  mikrofon_ = qiymat;
  belgila();
}

void DiktovkaBand::transkripsiyaBoshlandi() {
  ++transkripsiya_;
  belgila();
}

void DiktovkaBand::transkripsiyaTugadi() {
  // A result without a matching start must not make the count negative.
  if (transkripsiya_ > 0) --transkripsiya_;
  belgila();
}

bool StudiyaBand::ishlayapti() const {
  std::lock_guard lock(lock_);
  return ishlayapti_;
}

bool StudiyaBand::egalla() {
  std::lock_guard lock(lock_);
  if (ishlayapti_) return false;
  ishlayapti_ = true;
  return true;
}

void StudiyaBand::bosat() {
  std::lock_guard lock(lock_);
  ishlayapti_ = false;
}

}  // namespace zarvo
