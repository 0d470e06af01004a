// Media decoding: any bytes, under any of the extensions the studio meets, are measured and read
// without a crash or a hang, and a read either gives samples or one of the media errors.
// The first byte picks the name and which of the three calls runs: each call opens and probes the
// file, which is most of a run's time, so a run makes one of them.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "fuzz_check.h"
#include "fuzz_home.h"
#include "studio/media.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  static const char* const kengaytmalar[] = {"wav", "mp3", "m4a", "flac", "ogg", "mkv", "mp4", "aac"};
  if (size == 0) return 0;
  const fs::path fayl = fuzzHome() / (std::string("media.") + kengaytmalar[data[0] % 8]);
  std::ofstream(fayl, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));

  switch (data[0] / 8 % 3) {
    case 0:
      (void)zarvo::mediaMalumot(fayl);
      break;
    case 1: {
      double oxirgi = 0;
      auto progress = [&](double x) {
        FUZZ_CHECK(x > oxirgi && x <= 1.0);
        oxirgi = x;
      };
      auto n = zarvo::namunalarniOqi(fayl, 0, std::numeric_limits<double>::infinity(), progress,
                                     [] { return false; });
      if (n) {
        FUZZ_CHECK(!n->empty());
        FUZZ_CHECK(oxirgi == 1.0);
      }
      break;
    }
    default:
      (void)zarvo::namunalarniOqi(fayl, 0.05, 0.1, nullptr, nullptr);
  }
  fs::remove(fayl);
  return 0;
}
