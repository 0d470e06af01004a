// DiktovkaBand: whether dictation is busy, the one dictation state other subsystems read.
//
// mikrofon: the microphone is open or being opened. transkripsiya: dictation recordings handed to
// the speech engine whose result has not come back (never below 0). oxirgiFaollik: the monotonic
// time (Clock::monotonic) of the last write to either, also when the value did not change; none
// before the first. faol: mikrofon, or transkripsiya above 0. Readers measure idle time with it.
// Main thread only: writers (the dictation cycle) and readers (kept-audio retry, updater, studio)
// all run there, so there is no lock.
#pragma once

#include <optional>

#include "core/clock.h"

namespace zarvo {

class DiktovkaBand {
 public:
  explicit DiktovkaBand(const Clock& soat = Clock::system()) : soat_(soat) {}
  DiktovkaBand(const DiktovkaBand&) = delete;
  DiktovkaBand& operator=(const DiktovkaBand&) = delete;

  // The process's state, at its initial values until the dictation cycle writes it.
  static DiktovkaBand& birgalik();

  bool mikrofon() const { return mikrofon_; }
  int transkripsiya() const { return transkripsiya_; }
  std::optional<double> oxirgiFaollik() const { return oxirgiFaollik_; }
  bool faol() const { return mikrofon_ || transkripsiya_ > 0; }

  void setMikrofon(bool qiymat);
  // One recording handed to the engine / one result or failure back. Each stamps once.
  void transkripsiyaBoshlandi();
  void transkripsiyaTugadi();

 private:
  void belgila() { oxirgiFaollik_ = soat_.monotonic(); }

  const Clock& soat_;
  bool mikrofon_ = false;
  int transkripsiya_ = 0;
  std::optional<double> oxirgiFaollik_;
};

}  // namespace zarvo
