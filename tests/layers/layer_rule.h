// The layer rule, read from the source tree itself: every `#include "..."` of every file under src/
// and every `add_library` / `target_sources` / `target_link_libraries` of every CMakeLists.txt there.
//
// `layers` is ZARVO_LAYERS, bottom to top. A file belongs to the deepest listed folder that holds it
// (src/ui/oyna/x.cpp is in ui). A violation is:
//   - a file in a folder no layer holds;
//   - an include of a file in a later layer;
//   - an include of another layer that the file's library does not link directly;
//   - a library linking a zarvo_ library of a later layer.
// A file's library is the one listing it as a source; a header goes with the source of the same
// name, else with zarvo_<layer>. A link through a variable (main's loop over ZARVO_LAYERS) counts as
// linking every layer. An include that names no existing file (generated headers) is judged by its
// leading folders, or not at all.
//
// The tree is read at call time, so files may move between runs. Unreadable files are skipped.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zarvo::test {

struct LayerViolation {
  std::string file;  // relative to the folder holding src/, e.g. "src/ui/x.cpp"
  int line = 0;
  std::string what;
};

std::vector<LayerViolation> checkLayers(const std::filesystem::path& srcDir,
                                        const std::vector<std::string>& layers);

// "src/ui/x.cpp:12: what", one line per violation.
std::string describe(const std::vector<LayerViolation>& violations);

}  // namespace zarvo::test
