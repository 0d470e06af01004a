// Media files made at test time with the ffmpeg program, so nothing large is kept in the repository.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zarvo::test {

// Runs "ffmpeg -v error -y <kirish> <fayl>" and returns fayl; the test fails when ffmpeg does.
std::filesystem::path ffmpegBilan(const std::filesystem::path& fayl, const std::string& kirish);

// A tone of sekund seconds at tezlik Hz with kanal channels, in the format fayl's extension names.
std::filesystem::path ohang(const std::filesystem::path& fayl, double sekund, int tezlik = 44100, int kanal = 2,
                            const std::string& kodek = "");

// The file decoded by the ffmpeg program to 16 kHz mono float ("-ac 1 -ar 16000 -f f32le").
std::vector<float> ffmpegNamunalari(const std::filesystem::path& fayl);

// Bytes written to a new file.
std::filesystem::path baytlar(const std::filesystem::path& fayl, const std::string& data);

}  // namespace zarvo::test
