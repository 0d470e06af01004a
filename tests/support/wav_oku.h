// Reads a 16-bit PCM mono WAV file into float samples in [-1, 1). Empty on any other format or
// on a read error. For tests and the bench.
#pragma once

#include <filesystem>
#include <vector>

namespace zarvo::test {

std::vector<float> wavOku(const std::filesystem::path& path);

}  // namespace zarvo::test
