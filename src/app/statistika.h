// Statistika: anonymous usage reports to the statistics server, sent as JSON posts without waiting
// for or reading the answer (a post ends at the answer's first body byte): a launch ping describing the machine (at most once every
// `kPingOraligi` seconds) and one record per finished operation (dictation, studio job, translation).
//
// Posts go out one after another on the sender's own worker, each limited to 10 s; the callers
// never wait for the network, and failures are silently dropped (no retry, no log). Destroying the
// sender ends a post in flight and drops the unsent ones. The install id ("ornatmaID", 32 lower-case
// hex digits) and the last ping time ("oxirgiTekshiruv", seconds since 1970) live in the defaults
// store. All members may be called from any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "core/clock.h"
#include "core/defaults.h"
#include "core/serial_queue.h"
#include "net/http_client.h"

namespace zarvo {

class Statistika {
 public:
  static constexpr double kPingOraligi = 72'000;
  static constexpr double kSoroqMuddati = 10;
  static constexpr const char* sttBackend = "cpu";
  static constexpr const char* oxirgiTekshiruvKaliti = "oxirgiTekshiruv";
  static constexpr const char* ornatmaIdKaliti = "ornatmaID";

  // manzil: the server's base address, e.g. "https://stats.example.org"; reports go to
  // manzil + "/v1/ping" and manzil + "/v1/amal". An empty manzil sends nothing. arxitektura and os:
  // the machine's and its system's, as the ping names them (Tizim::arxitektura(), Tizim::osMatni()).
  Statistika(std::string manzil, Defaults& sozlamalar, const Clock& soat, std::string arxitektura, std::string os);
  ~Statistika();
  Statistika(const Statistika&) = delete;
  Statistika& operator=(const Statistika&) = delete;

  // The version text of this build; "0.0.0" when the build has none.
  static std::string joriyVersiya();
  // Bytes as whole GiB, halves rounded away from zero.
  static std::int64_t gigabayt(double bayt);

  // The launch ping, unless one was sent less than or exactly kPingOraligi seconds ago. The time is
  // stored before the post, so a failed ping is not repeated within the interval.
  void pingYubor();
  // One operation record; absent values leave their keys out.
  void amalYubor(const std::string& tur, std::optional<double> ovoz_s, std::optional<std::int64_t> belgi,
                 double ishlov_s, std::optional<std::string> backend, const std::string& natija = "ok");

 private:
  std::string ornatmaID();
  void yubor(const std::string& yol, std::string tana);

  const std::string manzil_;
  Defaults& sozlamalar_;
  const Clock& soat_;
  const std::string arxitektura_;
  const std::string os_;
  std::mutex idMu_;
  HttpCancel bekor_;
  SerialQueue navbat_;  // last: it goes first, while the rest still stands
};

}  // namespace zarvo
