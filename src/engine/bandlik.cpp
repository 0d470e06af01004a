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

void DiktovkaBand::kiritishBoshlandi() {
  ++kiritish_;
  belgila();
}

void DiktovkaBand::kiritishTugadi() {
  if (kiritish_ > 0) --kiritish_;
  belgila();
}

}  // namespace zarvo
