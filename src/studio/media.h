// Media decoding for the studio, over FFmpeg: the duration of an audio or video file, and its audio
// over a time span as 16 kHz mono 32-bit float samples. Every container and codec the installed
// FFmpeg reads is accepted; of a file with several audio streams the first in file order is used.
//
// Decoded audio is converted in pieces of at most about 65,536 samples, so memory follows the span
// read, never a frame's length times the rate ratio.
// Both calls block the calling thread (the studio job's worker, never the main thread); progress and
// bekor are called on it. bekor is asked before every packet read and while a file is opened, so a
// cancel stops at once. Only regular files are opened. FFmpeg's own log goes to VumraLog (warnings
// and worse), never to standard error.
//
// Failures (MediaXato, each with its message, studio/media_xato.h):
//   the file cannot be opened as media    -> oqishXatosi for the types the studio offers (mp4, mov, m4a,
//                                            mp3, wav, flac: such a file is damaged), else
//                                            ochilmadi(extension), or audioYoliYoq without extension
//   it holds no audio stream              -> ochilmadi(extension) for mkv, webm, ogg, opus, wma, amr,
//                                            else audioYoliYoq
//   duration not a positive finite number -> bosh
//   the decoder cannot be started, or the
//   container cannot be read further      -> oqishXatosi
//   a sample rate below 1 kHz or above
//   10 MHz, or a decoded sample that is
//   not finite or beyond ±1000             -> oqishXatosi (a damaged file, not a recording)
//   bekor() answered true                 -> bekorQilindi
//   the span held no sample               -> bosh
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "studio/media_xato.h"

namespace zarvo {

struct MediaMalumot {
  double davomiylik = 0;  // seconds
};

// The file's duration. When the container only estimates it (from the bit rate, as with a VBR mp3
// without a header or raw ADTS AAC) or gives none, the audio stream's packets are scanned to the end
// to measure it.
MediaNatija<MediaMalumot> mediaMalumot(const std::filesystem::path& fayl, const std::function<bool()>& bekor = {});

// The samples of [boshi, oxiri) in seconds from the start of the audio: the decoder seeks near boshi
// and the samples before it are dropped, so the first sample lies within one sample of boshi. An
// infinite oxiri reads to the end of the stream; a span of 0.001 s or less reads 0.001 s.
// progress gets fractions of the span in (0, 1], each more than 0.02 above the one before, and
// exactly 1.0 on success (against the container's duration when oxiri is infinite).
MediaNatija<std::vector<float>> namunalarniOqi(const std::filesystem::path& fayl, double boshi, double oxiri,
                                               const std::function<void(double)>& progress,
                                               const std::function<bool()>& bekor);

// What tells one state of a file from another: which file a path names, its size and the time it
// was last written. A file truncated, written to, replaced or deleted while it is read has another.
struct FaylIzi {
  std::uint64_t qurilma = 0, inode = 0, hajm = 0;
  std::int64_t ozgarganSoniya = 0, ozgarganNs = 0;
  bool operator==(const FaylIzi&) const = default;
};

// The state of the file a path names now; none when nothing is there or it cannot be looked at.
// Any thread.
std::optional<FaylIzi> faylIzi(const std::filesystem::path& fayl);

}  // namespace zarvo
