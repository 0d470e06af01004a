/*
 * Makes and decodes media by running ffmpeg through the shell, so the program must be on the PATH;
 * a failed command marks the test failed but doesn't stop it.
 */
#include "studio/media_fayllari.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace zarvo::test {

std::filesystem::path ffmpegBilan(const std::filesystem::path& fayl, const std::string& kirish) {
  // kirish holds several arguments and stays unquoted; the path is quoted for its spaces.
  const std::string buyruq = "ffmpeg -nostdin -v error -y " + kirish + " '" + fayl.string() + "'";
  EXPECT_EQ(std::system(buyruq.c_str()), 0) << buyruq;
  return fayl;
}

std::filesystem::path ohang(const std::filesystem::path& fayl, double sekund, int tezlik, int kanal,
                            const std::string& kodek) {
  // An empty kodek leaves the codec to ffmpeg.
  return ffmpegBilan(fayl, "-f lavfi -i sine=f=440:d=" + std::to_string(sekund) +
                               ":sample_rate=" + std::to_string(tezlik) + " -ac " + std::to_string(kanal) +
                               (kodek.empty() ? "" : " -c:a " + kodek));
}

std::vector<float> ffmpegNamunalari(const std::filesystem::path& fayl) {
  // Scratch output beside the input: a.mp3 gives a.mp3.f32.
  const std::filesystem::path chiqish = fayl.string() + ".f32";
  const std::string buyruq =
      "ffmpeg -nostdin -v error -y -i '" + fayl.string() + "' -ac 1 -ar 16000 -f f32le '" + chiqish.string() + "'";
  EXPECT_EQ(std::system(buyruq.c_str()), 0) << buyruq;
  std::ifstream in(chiqish, std::ios::binary);
  std::vector<float> s;
  // Bytes are read straight into a float, which needs a little-endian machine.
  float x;
  while (in.read(reinterpret_cast<char*>(&x), sizeof x)) s.push_back(x);
  return s;
}

std::filesystem::path baytlar(const std::filesystem::path& fayl, const std::string& data) {
  std::ofstream(fayl, std::ios::binary) << data;
  return fayl;
}

}  // namespace zarvo::test
