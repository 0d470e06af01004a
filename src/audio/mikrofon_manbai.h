// MikrofonManbai: the sound server as the Recorder sees it: it finds a device by its UID and opens
// a record stream of 16 kHz mono 32-bit float samples. The Recorder calls both on its own queue,
// one call at a time; either may block until the server answers or its own time limit passes.
// pulseMikrofon() gives the PulseAudio implementation; tests put their own in its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/result.h"

namespace zarvo {

// Receives the samples of an open stream, block by block, on the stream's own thread.
using NamunaBloki = std::function<void(std::span<const float>)>;

// An open record stream. Destroying it stops the capture: once the destructor returns, the block
// callback is never called again. Never destroyed from inside its own block callback.
class OchiqOqim {
 public:
  virtual ~OchiqOqim() = default;
};

// Why a stream did not open: the kind, and the sound server's error number where it gave one. The
// Error's text: for oqimYoq the format, for serverYoq and ulanmadi the server's reason (may be
// empty), else empty.
struct OqimXatosi {
  enum class Tur {
    ruxsatYoq,   // the server refused access
    serverYoq,   // the sound server cannot be reached (kod)
    qurilmaYoq,  // the named device cannot be recorded from (kod says why)
    formatYoq,   // there is no input device to record from (only monitors, or nothing)
    oqimYoq,     // the stream could not be made for this format
    ulanmadi,    // the server or the stream failed to start (kod)
  };
  Tur tur;
  int kod = 0;

  bool operator==(const OqimXatosi&) const = default;
};

using OchiqOqimNatija = Result<std::unique_ptr<OchiqOqim>, OqimXatosi>;

class MikrofonManbai {
 public:
  virtual ~MikrofonManbai() = default;

  // The identifier of the device whose UID is uid; none when no device has it.
  virtual std::optional<std::uint32_t> qurilmaID(const std::string& uid) = 0;

  // Opens a stream on the device with the given UID (none: the default input, never a monitor of
  // an output) and starts delivering blocks of up to 4,096 frames to blok. The stream stays on
  // that device: when it goes, the stream ends rather than moving to another source.
  virtual OchiqOqimNatija och(const std::optional<std::string>& uid, NamunaBloki blok) = 0;
};

// The PulseAudio implementation.
std::shared_ptr<MikrofonManbai> pulseMikrofon();

}  // namespace zarvo
