// YagonaNusxa: keeps one running copy of the application per user session.
//
// The copy that holds an flock() on "<papka>/<application id>.lock" is the older one; the kernel drops the
// lock when that process ends in any way, so a crash leaves no stale lock. The holder listens on the
// Unix socket "<papka>/<application id>.sock" (mode 0600, in a folder that must be the user's own with
// mode 0700) and accepts only peers of its own user. A newer copy, which cannot take the lock,
// sends the older one a request (come forward, or open these files) and exits.
//
// Requests reach the callback given to tingla() on the main queue (core/main_queue.h), in arrival
// order; a callback that arrives after the object is gone is dropped. The object itself belongs to
// the main thread; its listener runs on a thread of its own and stops when the object is destroyed.
// Nothing here fails towards the caller: problems are logged and the copy goes on as the first.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>
#include <vector>

#include "core/result.h"
#include "core/yollar.h"

namespace zarvo {

// What a newer copy asks of the older one: files to open (absolute paths), or, with none, to come
// forward; or, with toggle (and no files), to start or stop dictation as the hot key does.
struct NusxaSorovi {
  std::vector<std::string> fayllar;
  bool toggle = false;
  bool operator==(const NusxaSorovi&) const = default;
};

// The request on the wire: "oldinga\n", "toggle\n", or "fayllar\n" and each path followed by NUL.
std::string sorovniYoz(const NusxaSorovi& sorov);
// A request read from a peer's bytes (the listener reads at most 1 MiB): relative paths are
// dropped with a log line; none for anything else, for a path list without its last NUL and for
// a list left empty.
std::optional<NusxaSorovi> sorovniOqi(std::string_view data);

// The command line as the application reads it: "--autostart", "--toggle", and paths of files to
// open (every argument that does not start with '-'), made absolute against the working folder.
struct BuyruqQatori {
  bool autostart = false;
  bool toggle = false;
  std::vector<std::string> fayllar;

  static BuyruqQatori tahlil(int argc, const char* const* argv);
};

class YagonaNusxa {
 public:
  // Takes the lock in papka (created with mode 0700 when missing) at once. A papka that is not the
  // user's own private folder ($XDG_RUNTIME_DIR set to /tmp, or to another user's folder after su)
  // is passed over for zaxira, so that the copy still keeps the one-copy rule.
  YagonaNusxa(const std::filesystem::path& papka, const std::filesystem::path& zaxira);
  ~YagonaNusxa();
  YagonaNusxa(const YagonaNusxa&) = delete;
  YagonaNusxa& operator=(const YagonaNusxa&) = delete;

  // True when this copy holds the lock, or when the lock could not be used at all, in neither
  // folder (the copy then runs alone, without a listener).
  bool birinchimi() const { return birinchi_; }

  // The older copy's process id as it wrote it into the lock file; 0 when unknown or when this
  // copy is the first.
  pid_t eskiPid() const { return eskiPid_; }

  // First copy: starts listening; each request is handed to qabul on the main queue. Call once.
  // Does nothing in a newer copy.
  void tingla(std::function<void(NusxaSorovi)> qabul);

  // Newer copy: sends sorov to the older copy and waits up to a few seconds for its receipt.
  // True when the older copy confirmed it.
  bool yubor(const NusxaSorovi& sorov) const;

  // zarvo --toggle: hands the running copy a toggle without ever becoming the first copy (nor
  // holding the lock longer than a look). kelmadi: no copy runs (none holds the lock, or the lock
  // cannot be used at all); javobsiz: one holds it but did not confirm within a few seconds.
  enum class ToggleXatosi { kelmadi, javobsiz };
  static Result<void, ToggleXatosi> toggleYubor(const std::filesystem::path& papka, const std::filesystem::path& zaxira);

  // The second-copy rule at start-up. In the first copy: false, nothing else. In a newer copy: logs
  // "ikkinchi nusxa — chiqamiz (ishlab turgani: pid=N)", hands the older copy the files of the
  // command line, or asks it to come forward when there are none and the launch is not
  // "--autostart", and returns true: the caller then exits before it builds any window.
  bool ortiqchaNusxaChiqsin(const BuyruqQatori& qator) const;

 private:
  void eshit(std::stop_token stop);
  void ulanishniOqi(int fd);

  std::filesystem::path soket_;
  bool birinchi_ = true;
  pid_t eskiPid_ = 0;
  int qulfFd_ = -1;
  int tinglashFd_ = -1;
  int toxtatishFd_ = -1;
  // Shared with jobs posted to the main queue, so that a late job finds the callback gone.
  std::shared_ptr<std::function<void(NusxaSorovi)>> qabul_;
  std::jthread eshituvchi_;
};

}  // namespace zarvo
