// MicDevice: one input device the user can choose for dictation, as a plain value.
//
// uid is the device's persistent identifier (what Prefs::micUID stores; on PulseAudio the source
// name), name its human-readable name (the uid when it has none), kind how it is connected, and
// isDefault whether it is the sound server's default input. Each kind carries a badge for the
// device list and, for kinds that tend to give poor or no speech, a warning for the settings.
#pragma once

#include <string>
#include <string_view>

namespace zarvo {

struct MicDevice {
  enum class Kind { builtIn, usb, bluetooth, virtual_, aggregate, other };

  std::string uid;
  std::string name;
  Kind kind = Kind::other;
  bool isDefault = false;

  // name, then the kind's badge, then "   (standart)" for the default input.
  std::string listLabel() const;

  bool operator==(const MicDevice&) const = default;
};

// The short mark shown after a device's name; empty or starting with three blanks.
std::string_view badge(MicDevice::Kind kind);

// Why this kind is a poor choice for dictation; empty for kinds without a warning.
std::string_view warning(MicDevice::Kind kind);

}  // namespace zarvo
