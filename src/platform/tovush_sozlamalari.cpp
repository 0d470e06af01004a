/*
 * Picks the command that opens the sound settings from a fixed table, in two passes: first the
 * tools of the running desktop, then those for any desktop. Within a pass the table's order is the
 * preference, and the first program that topilsa finds in the folders of yol wins.
 */
#include "platform/tovush_sozlamalari.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>

namespace zarvo {
namespace {

struct Nomzod {
  std::string_view ishStoli;  // the XDG_CURRENT_DESKTOP word this tool belongs to; empty: any desktop
  std::vector<std::string> buyruq;
};

std::optional<std::string> topilsa(std::string_view yol, const std::string& dastur) {
  while (!yol.empty()) {
    const auto ikki = yol.find(':');
    const std::string_view papka = yol.substr(0, ikki);
    yol = ikki == std::string_view::npos ? std::string_view{} : yol.substr(ikki + 1);
    if (papka.empty()) continue;
    const std::string toliq = std::string(papka) + "/" + dastur;
    struct stat st {};
    // Folders usually carry the execute bit too, so access alone would accept a folder of that
    // name.
    if (::stat(toliq.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(toliq.c_str(), X_OK) == 0) return toliq;
  }
  return std::nullopt;
}

// Compares whole words, case included: "ubuntu:GNOME" names "GNOME", but "GNOME-Classic" alone
// does not.
bool ishStoliniAytadi(std::string_view royxat, std::string_view nom) {
  while (!royxat.empty()) {
    const auto ikki = royxat.find(':');
    if (royxat.substr(0, ikki) == nom) return true;
    royxat = ikki == std::string_view::npos ? std::string_view{} : royxat.substr(ikki + 1);
  }
  return false;
}

}  // namespace

std::optional<std::vector<std::string>> tovushSozlamalariBuyrugi(std::string_view yol, std::string_view ishStoli) {
  const std::array<Nomzod, 8> nomzodlar = {{
      {"GNOME", {"gnome-control-center", "sound"}},
      {"KDE", {"kcmshell6", "kcm_pulseaudio"}},
      {"KDE", {"kcmshell5", "kcm_pulseaudio"}},
      {"MATE", {"mate-volume-control"}},
      {"X-Cinnamon", {"cinnamon-settings", "sound"}},
      {"", {"pavucontrol", "--tab=4"}},
      {"", {"pavucontrol-qt", "--tab=4"}},
      {"", {"gnome-control-center", "sound"}},
  }};
  // With "KDE" and only kcmshell5 and pavucontrol in /usr/bin, the first pass already returns
  // /usr/bin/kcmshell5 with kcm_pulseaudio.
  for (bool oziniki : {true, false}) {
    for (const Nomzod& n : nomzodlar) {
      if (oziniki != !n.ishStoli.empty()) continue;
      if (oziniki && !ishStoliniAytadi(ishStoli, n.ishStoli)) continue;
      if (auto toliq = topilsa(yol, n.buyruq.front())) {
        std::vector<std::string> b = n.buyruq;
        // The full path replaces the bare name, so the caller starts the very file that was
        // checked.
        b.front() = *toliq;
        return b;
      }
    }
  }
  return std::nullopt;
}

}  // namespace zarvo
