// AudioDevices: the input devices of the sound server, asked afresh at every call.
//
// Each call connects to the sound server, asks, and disconnects, synchronously on the caller's
// thread; there is no cache and no watching for changes. A server that cannot be reached or does
// not answer within a few seconds gives the noServer answer rather than failing. The device's UID
// is the PulseAudio source name. A monitor source (what an output plays) is never an input device:
// it is not listed, not found by its name and never the default input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audio/mic_device.h"

namespace zarvo {

// What the sound server tells about a source that decides its kind (its property list).
struct SourceProperties {
  std::string api;          // device.api, e.g. "alsa", "bluez"
  std::string bus;          // device.bus, e.g. "usb", "pci", "bluetooth"
  std::string formFactor;   // device.form_factor, e.g. "internal", "headset"
  std::string deviceClass;  // device.class, e.g. "sound", "filter", "abstract"
};

// The kind of an input source: Bluetooth, USB, built-in by bus or form factor; a filter over
// another device is aggregate; an abstract (generated) source is virtual; anything else is other.
MicDevice::Kind sourceKind(const SourceProperties& x);

namespace AudioDevices {

// Whether dictation has something to record a voice from: noServer when the sound server cannot
// be reached or does not answer; else present when it has an input device, noDevice when its only
// sources are monitors (or it has none).
enum class MicState { noServer, noDevice, present };

// One answer of the sound server, so that the state, the list and the default always agree.
struct Inputs {
  MicState state = MicState::noServer;
  // The input devices with at least one channel, in the server's order.
  std::vector<MicDevice> devices;
  // What dictation records when no device is chosen: the server's default source, or the first
  // input device when that default is a monitor; none exactly when state is not present. It is
  // the entry of devices marked isDefault.
  std::optional<MicDevice> defaultInput;

  bool operator==(const Inputs&) const = default;
};

Inputs inputs();

// inputs().state: the question the windows poll.
MicState micState();

// The server's index of the input device named uid; none when there is no such device.
std::optional<std::uint32_t> deviceID(const std::string& uid);

}  // namespace AudioDevices

}  // namespace zarvo
