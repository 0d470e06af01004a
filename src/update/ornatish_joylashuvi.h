// OrnatishJoylashuvi: the per-user install layout that makes a copy updatable.
//
//   <ildiz>/<versiya>/bin/zarvo, bin/zarvo-ilova, share/zarvo/…   versions side by side
//   <ildiz>/current -> <versiya>                                    the version that runs
//   <ishgaTushiruvchi> -> <ildiz>/current/bin/zarvo                  what the user starts
// with ildiz = ~/.local/lib/zarvo and ishgaTushiruvchi = ~/.local/bin/zarvo as `cmake --install`
// makes them. A new version is unpacked beside the others (sahnala) and becomes current by one
// atomic rename of the link (almashtir), so a running copy and a crash at any moment leave a
// working installation. Version names are checked version texts, so they are plain folder names.
// A step that fails answers with a JoylashuvXatosi whose text gives the reason in Uzbek, for the
// update window and the log. Blocking file work; any thread, one operation at a time per layout.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/result.h"

namespace zarvo {

// One kind: every caller reports the reason and goes on the same way, whatever failed.
enum class JoylashuvXatosi { bajarilmadi };

class OrnatishJoylashuvi {
 public:
  using Path = std::filesystem::path;
  using Natija = Result<void, JoylashuvXatosi>;

  OrnatishJoylashuvi(Path ildiz, Path ishgaTushiruvchi)
      : ildiz_(std::move(ildiz)), ishgaTushiruvchi_(std::move(ishgaTushiruvchi)) {}

  // The layout the executable at `dastur` (symbolic links resolved) was started from:
  // <…>/lib/zarvo/<versiya>/bin/zarvo with a `current` link beside the versions; none for any other
  // copy (the build tree, a system package).
  static std::optional<OrnatishJoylashuvi> dasturdan(const Path& dastur);

  const Path& ildiz() const { return ildiz_; }
  const Path& ishgaTushiruvchi() const { return ishgaTushiruvchi_; }
  Path versiyaPapkasi(const std::string& versiya) const { return ildiz_ / versiya; }
  // The program started through the current link.
  Path dastur() const { return ildiz_ / "current" / "bin" / "zarvo"; }
  // Where the archive of `versiya` is downloaded to, and resumed from.
  Path partFile(const std::string& versiya) const {
    return ildiz_ / ".yuklash" / ("zarvo-" + versiya + ".tar.gz.part");
  }
  // The version the current link names; none when there is no link.
  std::optional<std::string> joriy() const;

  // Unpacks the verified gzip tar archive open as `arxiv` (the descriptor its bytes were verified
  // through) as `versiya` beside the others. The archive must hold bin/zarvo (the launcher) and
  // bin/zarvo-ilova (the application it executes) as executable files and share/zarvo/versiya
  // naming `versiya` itself. An earlier unpacking of the same version that
  // is not current is replaced. On disk when it succeeds; on an error nothing is left behind.
  Natija sahnala(int arxiv, const std::string& versiya, const std::function<void(double)>& jarayon = {}) const;
  // Makes a staged `versiya` current, points the launcher link through `current`, and removes the
  // versions other than the new one and the one that was current. Each link is on disk before the
  // next step.
  Natija almashtir(const std::string& versiya) const;
  // Removes what earlier attempts of any version left: every ".<version>.qisman" unpacking
  // folder and everything in the download folder but partFile(versiya), kept to be resumed.
  // The error carries the first failure's reason; the others are still removed.
  Natija qoldiqlarniTozala(const std::string& versiya) const;

 private:
  Path ildiz_;
  Path ishgaTushiruvchi_;
};

}  // namespace zarvo
