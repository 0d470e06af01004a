// fuzzHome(): a temporary folder made at first use, set as HOME and every XDG base folder so that
// a reader that logs or moves a damaged file aside never touches the user's own files while
// fuzzing; removed when the process exits. Call it before the reader runs.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "fuzz_check.h"

inline const std::filesystem::path& fuzzHome() {
  static const std::filesystem::path home = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "zarvo-fuzz.XXXXXX").string();
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
    const std::filesystem::path p = pattern;
    setenv("HOME", p.c_str(), 1);
    for (const char* xdg : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
      setenv(xdg, (p / xdg).c_str(), 1);
    }
    std::atexit([] { std::filesystem::remove_all(fuzzHome()); });
    return p;
  }();
  return home;
}
