/*
 * Walks a source tree on disk and returns the places where it breaks the order of its layers.
 * checkLayers sorts the paths it finds, builds a map of libraries from the CMake commands that
 * commands() parses, then judges the links and last the quoted includes. Both checks compare
 * ranks, where a larger number is a later layer. The map has to be complete before an include is
 * judged, because libraries are looked up by the sources they list. Paths are compared as text, so
 * those found in the tree go through generic() first.
 */
#include "layers/layer_rule.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

namespace zarvo::test {
namespace {

namespace fs = std::filesystem;

// Filled in piece by piece, since another command may name a target before its add_library does.
// An empty layer means that no add_library inside a layer's folder was seen.
struct Library {
  std::string layer;
  std::string cmakeFile;
  std::set<std::string> sources;  // src-relative paths
  std::set<std::string> links;    // zarvo_ names
  // Keeps each mention with its line for the report, while links holds the bare names for lookup.
  std::vector<std::pair<std::string, int>> linkLines;
  bool linksEverything = false;
};

struct Command {
  std::string name;
  int line = 0;
  std::vector<std::string> args;
};

// A file that cannot be opened gives an empty string, so it adds no commands and no includes.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string generic(const fs::path& p) { return p.lexically_normal().generic_string(); }

// The layer holding a src-relative path: the longest listed folder that is a prefix of it.
std::optional<std::string> layerOf(const std::string& rel, const std::vector<std::string>& layers) {
  std::optional<std::string> best;
  for (const auto& l : layers) {
    // The slash test keeps network/x.cpp out of a layer named net, and the size test before it
    // keeps that index inside the path. With ui and ui/oyna both listed, ui/oyna/x.cpp goes to the
    // second.
    if (rel.size() > l.size() && rel.compare(0, l.size(), l) == 0 && rel[l.size()] == '/' &&
        (!best || l.size() > best->size()))
      best = l;
  }
  return best;
}

// The commands of one CMakeLists.txt that name libraries, with their arguments split as CMake
// does for unquoted and quoted words (enough for this project's files).
std::vector<Command> commands(const std::string& text) {
  std::string clean;
  clean.reserve(text.size());
  bool quoted = false, comment = false;
  for (char c : text) {
    if (c == '\n') comment = false;
    if (comment) continue;
    if (c == '"') quoted = !quoted;
    if (c == '#' && !quoted) {
      comment = true;
      continue;
    }
    clean += c;
  }
  static const std::regex start(R"(\b(add_library|target_sources|target_link_libraries)\s*\()",
                                std::regex::icase);
  std::vector<Command> out;
  for (auto it = std::sregex_iterator(clean.begin(), clean.end(), start); it != std::sregex_iterator();
       ++it) {
    Command cmd;
    cmd.name = (*it)[1].str();
    std::transform(cmd.name.begin(), cmd.name.end(), cmd.name.begin(), ::tolower);
    const auto open = static_cast<size_t>(it->position() + it->length());
    cmd.line = 1 + static_cast<int>(std::count(clean.begin(), clean.begin() + it->position(), '\n'));
    int depth = 1;
    size_t i = open;
    // Stops one past the closing parenthesis, and the word loop leaves that character out. For a
    // text of just add_library(a b), open is 12 and i ends at 16, so words are read from 12 to 14.
    for (; i < clean.size() && depth > 0; ++i) {
      if (clean[i] == '(') ++depth;
      if (clean[i] == ')') --depth;
    }
    std::string word;
    bool inQuote = false;
    for (size_t k = open; k + 1 < i; ++k) {
      const char c = clean[k];
      if (c == '"') {
        inQuote = !inQuote;
        continue;
      }
      if (!inQuote && (std::isspace(static_cast<unsigned char>(c)) || c == '(' || c == ')')) {
        if (!word.empty()) cmd.args.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
    if (!word.empty()) cmd.args.push_back(word);
    // A command without arguments is dropped, which lets checkLayers read args[0] without a test.
    if (!cmd.args.empty()) out.push_back(std::move(cmd));
  }
  return out;
}

// Also tells sources from keywords in an argument list: STATIC has no extension and is passed
// over.
bool isSourceFile(const fs::path& p) {
  static const std::set<std::string> ext{".h", ".hpp", ".cpp", ".cc", ".c", ".inl"};
  return ext.count(p.extension().string()) != 0;
}

}  // namespace

std::vector<LayerViolation> checkLayers(const fs::path& srcDir, const std::vector<std::string>& layers) {
  std::vector<LayerViolation> out;
  std::map<std::string, size_t> rank;
  for (size_t i = 0; i < layers.size(); ++i) rank[layers[i]] = i;
  const std::string srcName = srcDir.filename().string();
  auto shown = [&](const std::string& rel) { return srcName + "/" + rel; };

  std::vector<std::string> files, cmakeFiles;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(srcDir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string rel = generic(fs::relative(it->path(), srcDir, ec));
    if (it->path().filename() == "CMakeLists.txt") cmakeFiles.push_back(rel);
    else if (isSourceFile(it->path())) files.push_back(rel);
  }
  // Directory order is unspecified, so sorting is what gives the same report for the same tree.
  std::sort(files.begin(), files.end());
  std::sort(cmakeFiles.begin(), cmakeFiles.end());

  // Libraries, their sources and their links.
  std::map<std::string, Library> libs;
  for (const auto& rel : cmakeFiles) {
    const auto layer = layerOf(rel, layers);
    if (!layer) continue;
    const std::string dir = generic(fs::path(rel).parent_path());
    for (const auto& cmd : commands(slurp(srcDir / rel))) {
      const std::string& target = cmd.args[0];
      if (cmd.name == "add_library") {
        auto& lib = libs[target];
        lib.layer = *layer;
        lib.cmakeFile = rel;
      }
      if (cmd.name == "add_library" || cmd.name == "target_sources") {
        // Starts at 1, after the target. Names are relative to the CMakeLists.txt, so
        // ../core/a.cpp listed in net becomes core/a.cpp. A name holding a variable cannot be
        // resolved here and is left out.
        for (size_t i = 1; i < cmd.args.size(); ++i)
          if (isSourceFile(cmd.args[i]) && cmd.args[i].find("${") == std::string::npos)
            libs[target].sources.insert(generic(fs::path(dir) / cmd.args[i]));
      }
      if (cmd.name == "target_link_libraries") {
        auto& lib = libs[target];
        for (size_t i = 1; i < cmd.args.size(); ++i) {
          const auto& a = cmd.args[i];
          if (a.find("${") != std::string::npos) lib.linksEverything = true;
          else if (a.rfind("zarvo_", 0) == 0) {
            lib.links.insert(a);
            // The line is that of the command's name, even where the argument stands lower down.
            lib.linkLines.emplace_back(a, cmd.line);
          }
        }
        if (lib.cmakeFile.empty()) lib.cmakeFile = rel;
      }
    }
  }

  for (const auto& [name, lib] : libs) {
    // A library without a layer has no rank, and rank[""] would insert a zero and count it as the
    // lowest layer.
    if (lib.layer.empty()) continue;
    for (const auto& [other, line] : lib.linkLines) {
      const auto o = libs.find(other);
      if (o == libs.end() || o->second.layer.empty()) continue;
      if (rank[o->second.layer] > rank[lib.layer])
        out.push_back({shown(lib.cmakeFile), line,
                       name + " (layer " + lib.layer + ") links " + other + " of the later layer " +
                           o->second.layer});
    }
  }

  // The library a file builds into.
  auto libraryOf = [&](const std::string& rel, const std::string& layer) -> const Library* {
    fs::path p(rel);
    // Folder and name without extension: net/http.h and net/http.cpp both give net/http, so an
    // unlisted header finds its library.
    const std::string stem = generic(p.parent_path() / p.stem());
    for (const auto& [name, lib] : libs)
      for (const auto& s : lib.sources)
        if (s == rel || generic(fs::path(s).parent_path() / fs::path(s).stem()) == stem) return &lib;
    // The layer ui/oyna looks for zarvo_ui_oyna. Without such a library the result is null, and
    // the link check is skipped for the file.
    std::string def = "zarvo_" + layer;
    std::replace(def.begin(), def.end(), '/', '_');
    const auto d = libs.find(def);
    return d == libs.end() ? nullptr : &d->second;
  };
  auto linksLayer = [&](const Library& lib, const std::string& layer) {
    if (lib.linksEverything) return true;
    // What a linked library links in turn does not count.
    for (const auto& l : lib.links) {
      const auto o = libs.find(l);
      if (o != libs.end() && o->second.layer == layer) return true;
    }
    return false;
  };

  static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  for (const auto& rel : files) {
    const auto layer = layerOf(rel, layers);
    if (!layer) {
      out.push_back({shown(rel), 0, "is in a folder that no layer of ZARVO_LAYERS holds"});
      continue;
    }
    const Library* lib = libraryOf(rel, *layer);
    std::istringstream text(slurp(srcDir / rel));
    std::string lineText;
    int line = 0;
    while (std::getline(text, lineText)) {
      ++line;
      std::smatch m;
      if (!std::regex_search(lineText, m, include)) continue;
      const std::string named = m[1].str();
      std::optional<std::string> target;
      // The including file's own folder is tried before src, and the first existing file decides.
      // From core/log.cpp, core/log.h is first sought as core/core/log.h.
      for (const auto& candidate : {fs::path(rel).parent_path() / named, fs::path(named)}) {
        const std::string c = generic(candidate);
        if (c.rfind("..", 0) != 0 && fs::is_regular_file(srcDir / c, ec)) {
          target = layerOf(c, layers);
          if (!target)
            out.push_back({shown(rel), line, "includes \"" + named + "\", which no layer holds"});
          break;
        }
      }
      // A missing main/generated.h is judged as main, while a missing build_info.h names no folder
      // and is passed over below.
      if (!target && named.find('/') != std::string::npos) target = layerOf(named, layers);
      if (!target || *target == *layer) continue;
      if (rank[*target] > rank[*layer]) {
        out.push_back({shown(rel), line,
                       "includes \"" + named + "\" of the later layer " + *target + " (own layer " + *layer + ")"});
      } else if (lib && !linksLayer(*lib, *target)) {
        std::string libName;
        // Found by address, as Library does not hold its own name. The pointer stays good because
        // libs no longer changes here.
        for (const auto& [n, l] : libs)
          if (&l == lib) libName = n;
        out.push_back({shown(rel), line,
                       "includes \"" + named + "\" of layer " + *target + ", but " + libName +
                           " does not link a library of that layer (" + shown(lib->cmakeFile) + ")"});
      }
    }
  }
  return out;
}

std::string describe(const std::vector<LayerViolation>& violations) {
  std::string s;
  for (const auto& v : violations) s += v.file + ":" + std::to_string(v.line) + ": " + v.what + "\n";
  return s;
}

}  // namespace zarvo::test
