/*
 * Runs the layer check on the project's real source tree, which must give no violation, and then
 * on small trees written to a temporary folder. Each small tree is a common base with one case's
 * files laid over it, so a case shows just what differs from a tree that passes. Places are
 * compared as "file:line" in the order reported, and the wording of a violation is printed when a
 * comparison fails.
 */
#include "layers/layer_rule.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "support/temp_home.h"

namespace zarvo::test {
namespace {

// Splits at whitespace; a run of spaces gives no empty names, and a blank list gives an empty
// vector.
std::vector<std::string> split(const std::string& list) {
  std::vector<std::string> out;
  std::istringstream s(list);
  std::string item;
  while (s >> item) out.push_back(item);
  return out;
}

TEST(LayerRule, SourceTreeKeepsTheOrderAndDeclaresItsLinks) {
  const auto layers = split(ZARVO_LAYERS);
  // With no layers, every source file would be reported as held by none, so the test stops here
  // with the real cause.
  ASSERT_FALSE(layers.empty());
  const auto violations = checkLayers(ZARVO_SOURCE_DIR "/src", layers);
  EXPECT_TRUE(violations.empty()) << describe(violations);
}

// A small tree with three layers; each case adds files to it and names the violations expected,
// as "file:line".
const std::map<std::string, std::string> kBase = {
    {"core/CMakeLists.txt", "add_library(zarvo_core STATIC log.cpp)\n"},
    {"core/log.h", "#pragma once\n"},
    {"core/log.cpp", "#include \"core/log.h\"\n"},
    {"net/CMakeLists.txt",
     "# HTTP\nadd_library(zarvo_net STATIC http.cpp)\ntarget_link_libraries(zarvo_net PUBLIC\n  zarvo_core)\n"
     "add_library(zarvo_net_ui STATIC window.cpp)\ntarget_link_libraries(zarvo_net_ui PUBLIC zarvo_net)\n"},
    {"net/http.h", "#pragma once\n#include \"core/log.h\"\n"},
    {"net/http.cpp", "#include \"net/http.h\"\n#include \"build_info.h\"\n#include \"parts/part.h\"\n"},
    {"net/parts/part.h", "#pragma once\n"},
    {"net/window.h", "#pragma once\n#include \"http.h\"\n"},
    {"net/window.cpp", "#include \"net/window.h\"\n"},
    {"main/CMakeLists.txt",
     "add_library(zarvo_main STATIC main.cpp)\nforeach(l IN LISTS ZARVO_LAYERS)\n"
     "  target_link_libraries(zarvo_main PUBLIC ${l})\nendforeach()\n"},
    {"main/main.cpp", "#include \"net/window.h\"\n#include \"core/log.h\"\n"},
};

TEST(LayerRule, NamesEachViolationByFileAndLine) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    // The whole list is compared, so an extra violation fails the case as well as a missing one.
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"a clean tree", {}, {}},
      {"an include of a later layer",
       {{"core/log.cpp", "#include \"core/log.h\"\n\n  #  include \"net/http.h\"\n"}},
       {"src/core/log.cpp:3"}},
      {"a header of a later layer, included from a header",
       {{"core/log.h", "#pragma once\n#include \"main/app.h\"\n"}, {"main/app.h", ""}},
       {"src/core/log.h:2"}},
      {"an include of a layer the library does not link",
       {{"net/CMakeLists.txt", "add_library(zarvo_net STATIC http.cpp)\n"}},
       {"src/net/http.h:2"}},
      {"a second library in the folder that links too little",
       {{"net/window.cpp", "#include \"net/window.h\"\n#include \"core/log.h\"\n"}},
       {"src/net/window.cpp:2"}},
      {"a link to a later layer",
       {{"core/CMakeLists.txt", "add_library(zarvo_core STATIC log.cpp)\n\ntarget_link_libraries(zarvo_core PRIVATE zarvo_net)\n"}},
       {"src/core/CMakeLists.txt:3"}},
      {"a folder no layer holds", {{"extra/x.cpp", "\n"}}, {"src/extra/x.cpp:0"}},
      {"a generated header named by a later layer's folder",
       {{"core/log.cpp", "#include \"main/generated.h\"\n"}},
       {"src/core/log.cpp:1"}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    auto files = kBase;
    // Replaces the base file of the same path, or adds a new one.
    for (const auto& [path, text] : c.files) files[path] = text;
    for (const auto& [path, text] : files) {
      const auto p = dir.path() / "src" / path;
      std::filesystem::create_directories(p.parent_path());
      // The unnamed stream closes at the end of this statement, so the text is on disk before the
      // tree is read.
      std::ofstream(p) << text;
    }
    std::vector<std::string> found;
    // net/parts is not listed, so its header counts as part of net.
    const auto violations = checkLayers(dir.path() / "src", {"core", "net", "main"});
    for (const auto& v : violations) found.push_back(v.file + ":" + std::to_string(v.line));
    EXPECT_EQ(found, c.expected) << c.what << "\n" << describe(violations);
  }
}

}  // namespace
}  // namespace zarvo::test
