// Helpers for tests against the private sound server that scripts/services/pulseaudio.sh starts:
// its address, pactl, sources loaded for one test, the new part of the program log, and a
// stand-in server socket that accepts and answers only when told to; and a sound server of a
// test's own, for a machine unlike the suite's (no input device).
#pragma once

#include "support/log_oku.h"
#include "support/temp_home.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sys/types.h>
#include <string>
#include <thread>
#include <vector>

namespace zarvo::test {

// The test server's socket path (from PULSE_SERVER); fails the test when it is not running.
std::string pulseSoketi();

// Runs pactl with args against the test server and returns its standard output.
std::string pactl(const std::string& args);

// A sine source loaded for one test under a name of its own; unloaded at the end of scope.
class SinusManba {
 public:
  explicit SinusManba(int chastota);
  ~SinusManba();
  SinusManba(const SinusManba&) = delete;
  SinusManba& operator=(const SinusManba&) = delete;
  const std::string& nom() const { return nom_; }
  // Unloads it now, as when a device is unplugged.
  void olibTashla();

 private:
  std::string nom_;
  std::string modul_;
};

// A Unix socket that accepts one client and holds it without a word until ulash() is called;
// then it passes bytes both ways between that client and the real test server.
class UshlabTuruvchiSoket {
 public:
  UshlabTuruvchiSoket();
  ~UshlabTuruvchiSoket();
  UshlabTuruvchiSoket(const UshlabTuruvchiSoket&) = delete;
  UshlabTuruvchiSoket& operator=(const UshlabTuruvchiSoket&) = delete;
  // The address for PULSE_SERVER.
  std::string manzil() const { return "unix:" + yol_.string(); }
  // A client configuration for PULSE_CLIENTCONFIG without shared memory: file descriptors sent
  // beside the bytes do not pass this socket.
  std::string mijozSozlamasi() const { return (papka_ / "client.conf").string(); }
  void ulash() { ulansin_ = true; }

 private:
  void ishla();

  std::filesystem::path papka_;
  std::filesystem::path yol_;
  std::string haqiqiy_;
  int tinglovchi_ = -1;
  std::atomic<bool> ulansin_{false};
  std::atomic<bool> toxta_{false};
  std::thread ip_;
};

// A PulseAudio daemon of the test's own in a temporary folder, as the suite's is started, with only
// the given lines of its start script (e.g. "load-module module-null-sink sink_name=nul"); ended
// with the object, its log written to standard error when the test has failed. Fails the test when
// it does not answer within 20 s.
class PrivatePulse {
 public:
  explicit PrivatePulse(const std::vector<std::string>& lines);
  ~PrivatePulse();
  PrivatePulse(const PrivatePulse&) = delete;
  PrivatePulse& operator=(const PrivatePulse&) = delete;
  // The address for PULSE_SERVER.
  std::string address() const { return "unix:" + (dir_.path() / "native").string(); }

 private:
  TempDir dir_;
  pid_t pid_ = -1;
};

// Counts the zero crossings of s per second at 16 kHz divided by two: the frequency of a sine.
double chastotasi(const std::vector<float>& s);

}  // namespace zarvo::test
