// AudioDevices: the input devices of the sound server, asked afresh at every call.
//
// Each call connects to the sound server, asks, and disconnects, synchronously on the caller's
// thread; there is no cache and no watching for changes. A server that cannot be reached or does
// not answer within a few seconds shrinks the answer (an empty list, none) rather than failing.
// The device's UID is the PulseAudio source name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audio/mic_device.h"

namespace zarvo {

// What the sound server tells about a source that decides its kind (its property list).
struct ManbaXossalari {
  std::string api;         // device.api, e.g. "alsa", "bluez"
  std::string bus;         // device.bus, e.g. "usb", "pci", "bluetooth"
  std::string formFactor;  // device.form_factor, e.g. "internal", "headset"
  std::string sinf;        // device.class, e.g. "sound", "monitor", "filter", "abstract"
  bool monitor = false;    // the source records what an output plays
};

// The kind of a source: a monitor of an output is virtual whatever it is connected to; then
// Bluetooth, USB, built-in by bus or form factor; a filter over another device is aggregate; an
// abstract (generated) source is virtual; anything else is other.
MicDevice::Kind manbaTuri(const ManbaXossalari& x);

namespace AudioDevices {

// Every source with at least one channel, in the server's order.
std::vector<MicDevice> inputDevices();

// The server's index of the source named uid; none when there is no such source.
std::optional<std::uint32_t> deviceID(const std::string& uid);

// The entry of inputDevices() that is the default input; none when there is none.
std::optional<MicDevice> defaultInput();

// Whether something dictation can record a voice from is there: noServer when the sound server
// cannot be reached or does not answer; else present when it has a source that is not the monitor
// of an output, noDevice when it has none.
enum class MicState { noServer, noDevice, present };
MicState micState();

}  // namespace AudioDevices

}  // namespace zarvo
