// pulseInputs: the question behind AudioDevices::inputs() on a connection the caller already has,
// so that the microphone asks it on the connection it records through.
//
// With u's lock held, on the caller's thread: the server's input devices and its default input;
// none when the server does not answer within muddat seconds (the state is then never noServer).
#pragma once

#include <optional>

#include "audio/audio_devices.h"
#include "audio/pulse_ulanish.h"

namespace zarvo {

std::optional<AudioDevices::Inputs> pulseInputs(PulseUlanish& u, double muddat);

}  // namespace zarvo
