/*
 * Walks the RIFF chunks after the 12-byte header, skipping unknown ones, and converts the first
 * data chunk. The format chunk has to come before it, otherwise the result is empty.
 */
#include "support/wav_oku.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace zarvo::test {
namespace {

// The top byte is cast first because 128 or more shifted by 24 does not fit in an int.
uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

std::vector<float> wavOku(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) return {};
  bool pcm16mono = false;
  for (std::size_t at = 12; at + 8 <= b.size();) {
    uint32_t size = le32(&b[at + 4]);
    const unsigned char* body = &b[at + 8];
    // A chunk claiming more bytes than the file holds is cut to what remains.
    if (at + 8 + size > b.size()) size = static_cast<uint32_t>(b.size() - at - 8);
    if (std::memcmp(&b[at], "fmt ", 4) == 0 && size >= 16) {
      pcm16mono = le16(body) == 1 && le16(body + 2) == 1 && le16(body + 14) == 16;
    } else if (std::memcmp(&b[at], "data", 4) == 0) {
      if (!pcm16mono) return {};
      std::vector<float> out(size / 2);
      // Dividing by 32768 maps -32768 to exactly -1.
      for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int16_t>(le16(body + 2 * i)) / 32768.0f;
      return out;
    }
    // Chunks are padded to even length: size 5 advances 14 bytes.
    at += 8 + size + (size & 1);
  }
  return {};
}

}  // namespace zarvo::test
