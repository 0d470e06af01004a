/*
 * Installs a process-wide FFmpeg log callback that filters by severity, formats the message and
 * passes it to VumraLog as one line.
 */
#include "studio/ffmpeg_log.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "core/vumra_log.h"

namespace zarvo {
namespace {

void yozuvchi(void* avcl, int daraja, const char* fmt, va_list args) {
  // FFmpeg's level numbers grow as severity falls, so a larger number is a less important message.
  if (daraja > AV_LOG_WARNING) return;
  char satr[1024];
  std::vsnprintf(satr, sizeof satr, fmt, args);
  // vsnprintf cuts a message at 1023 bytes and still terminates it.
  std::string matn(satr);
  while (!matn.empty() && (matn.back() == '\n' || matn.back() == '\r')) matn.pop_back();
  if (matn.empty()) return;
  // The part's name ("mp3float", "matroska,webm") without the object address FFmpeg would add.
  const AVClass* sinf = avcl ? *static_cast<const AVClass* const*>(avcl) : nullptr;
  const std::string qism = sinf && sinf->item_name ? std::string(sinf->item_name(avcl)) + ": " : "";
  VumraLog::write("media_decode: " + qism + matn);
}

}  // namespace

void ffmpegLoginiUla() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_callback(yozuvchi); });
}

}  // namespace zarvo
