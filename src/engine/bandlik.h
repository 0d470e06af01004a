// Bandlik: what holds the machine's speech and translation work right now, the one busy state the
// subsystems read before they start something that must not run alongside. The entry (src/main/)
// makes one and hands it to every holder and reader. Three holders:
//
// diktovka (DiktovkaBand): the dictation. mikrofon: the microphone is open or being opened.
//   transkripsiya: dictation recordings handed to the speech engine whose result has not come back
//   (never below 0). kiritish: dictated texts handed to the inserter that has not told how the
//   insertion ended; a paste holds it until the user's clipboard is back (never below 0).
//   oxirgiFaollik: the monotonic time (Clock::monotonic) of the last write to any of the three, also
//   when the value did not change; none before the first. faol: mikrofon, or transkripsiya or
//   kiritish above 0. Main thread only: the writer (the dictation cycle) and its readers (kept-audio
//   retry, updater, studio) all run there.
// studiya (StudiyaBand): a studio file job holds the speech engine. At most one holds it:
//   egalla() takes it and is refused while it is held; bosat() gives it back. Any thread.
// tarjima (TarjimaBand): a translation runs, from its hand-over to the translator's queue until it
//   ended. Any thread.
//
// Who may start while another runs: a dictation is refused while a studio job holds the engine; the
// studio takes no file while a job holds it or a dictation is busy; the automatic kept-audio retry
// waits for both; the speech model is not unloaded while a studio job holds it; an update installs
// only when all three are idle.
#pragma once

#include <atomic>
#include <optional>

#include "core/clock.h"

namespace zarvo {

class DiktovkaBand {
 public:
  explicit DiktovkaBand(const Clock& soat) : soat_(soat) {}
  DiktovkaBand(const DiktovkaBand&) = delete;
  DiktovkaBand& operator=(const DiktovkaBand&) = delete;

  bool mikrofon() const { return mikrofon_; }
  int transkripsiya() const { return transkripsiya_; }
  int kiritish() const { return kiritish_; }
  std::optional<double> oxirgiFaollik() const { return oxirgiFaollik_; }
  bool faol() const { return mikrofon_ || transkripsiya_ > 0 || kiritish_ > 0; }

  void setMikrofon(bool qiymat);
  // One recording handed to the engine / one result or failure back. Each stamps once.
  void transkripsiyaBoshlandi();
  void transkripsiyaTugadi();
  // One text handed to the inserter / its end told. Each stamps once.
  void kiritishBoshlandi();
  void kiritishTugadi();

 private:
  void belgila() { oxirgiFaollik_ = soat_.monotonic(); }

  const Clock& soat_;
  bool mikrofon_ = false;
  int transkripsiya_ = 0;
  int kiritish_ = 0;
  std::optional<double> oxirgiFaollik_;
};

class StudiyaBand {
 public:
  bool ishlayapti() const { return ishlayapti_.load(); }
  // Takes the engine for a job; false, changing nothing, while another job holds it.
  bool egalla() { return !ishlayapti_.exchange(true); }
  void bosat() { ishlayapti_.store(false); }

 private:
  std::atomic<bool> ishlayapti_{false};
};

class TarjimaBand {
 public:
  bool band() const { return band_.load(); }
  void set(bool qiymat) { band_.store(qiymat); }

 private:
  std::atomic<bool> band_{false};
};

class Bandlik {
 public:
  explicit Bandlik(const Clock& soat) : diktovka(soat) {}
  Bandlik(const Bandlik&) = delete;
  Bandlik& operator=(const Bandlik&) = delete;

  DiktovkaBand diktovka;
  StudiyaBand studiya;
  TarjimaBand tarjima;
};

}  // namespace zarvo
