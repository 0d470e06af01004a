// A documents root filled with many stored documents at once, for the tests and the bench that need
// a large library. Each folder holds only its record ("hujjat.json", all the list reads), written
// plainly without flushing to disk, so ten thousand take seconds even on a busy disk; opened, such a
// document shows that its text cannot be read. The documents are "hujjat-<i>.mp3", made a minute
// apart in that order, so the list shows the last one first.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/secure_random.h"
#include "studio/hujjat.h"
#include "studio/hujjat_json.h"

namespace zarvo::test {

inline void kutubxonaYasa(const std::filesystem::path& ildiz, int n) {
  for (int i = 0; i < n; ++i) {
    const std::string nom = "hujjat-" + std::to_string(i) + ".mp3";
    const Hujjat h{secureRandomUuid(), nom, "/tmp/" + nom, 60.0 + i % 3600, 1735689600.0 + 60.0 * i};
    std::filesystem::create_directories(ildiz / h.id);
    std::ofstream(ildiz / h.id / "hujjat.json") << *hujjatJson(h);
  }
}

}  // namespace zarvo::test
