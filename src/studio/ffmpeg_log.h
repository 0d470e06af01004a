// Routes FFmpeg's own log (warnings and worse) into VumraLog, prefixed "media_decode: " and the
// name of the FFmpeg part that wrote it; less severe lines are dropped. Idempotent, any thread.
#pragma once

namespace zarvo {

void ffmpegLoginiUla();

}  // namespace zarvo
