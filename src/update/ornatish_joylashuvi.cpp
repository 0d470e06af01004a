/*
 * Puts a new version on disk and makes it the current one. sahnala unpacks into a hidden folder
 * under the root, checks the tree and renames it to its version name; almashtir then accepts that
 * folder and moves the links to it. New trees and links are made under a temporary name and
 * published by one rename, after which the parent folder is flushed. The object holds only two
 * paths, so each call reads the present state from the disk. qoldiqlarniTozala finds leftovers by
 * the names the other steps give them.
 */
#include "update/ornatish_joylashuvi.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "archive/tar_arxiv.h"
#include "core/atomic_file.h"
#include "core/remove_tree.h"
#include "core/yollar.h"
#include "update/yangilanish_siyosati.h"

namespace zarvo {

namespace fs = std::filesystem;

namespace {

using Natija = OrnatishJoylashuvi::Natija;

Error<JoylashuvXatosi> xatolik(std::string sabab) { return {JoylashuvXatosi::bajarilmadi, std::move(sabab)}; }

// Flushes a folder's entries (a rename or a new link in it) to disk.
Natija papkaniSaqla(const fs::path& papka) {
  int fd = ::open(papka.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool ok = fd >= 0 && ::fsync(fd) == 0;
  // Copied before close, which may overwrite errno and so hide the real reason.
  const int sabab = errno;
  if (fd >= 0) ::close(fd);
  if (!ok) return xatolik("diskka yozilmadi: " + papka.string() + " (" + std::strerror(sabab) + ")");
  return {};
}

// Replaces (or makes) `yol` by a symbolic link to `nishon` with one rename, on disk when it succeeds.
Natija havolaQoy(const fs::path& yol, const fs::path& nishon) {
  // The temporary link lies in the same folder because rename works only within one file system.
  // For "current" and process 4321 it is ".current-4321". A leftover of that name is unlinked
  // first, as symlink fails on an existing path.
  fs::path vaqtincha = yol.parent_path() / ("." + yol.filename().string() + "-" + std::to_string(::getpid()));
  ::unlink(vaqtincha.c_str());
  if (::symlink(nishon.c_str(), vaqtincha.c_str()) != 0 || ::rename(vaqtincha.c_str(), yol.c_str()) != 0) {
    // The text is built before the unlink below, which could change errno.
    Natija xato = xatolik("havola qoʻyilmadi: " + yol.string() + " (" + std::strerror(errno) + ")");
    ::unlink(vaqtincha.c_str());
    return xato;
  }
  return papkaniSaqla(yol.parent_path());
}

// The version the unpacked tree says it is: share/zarvo/versiya, written by the build. The feed's
// version label is not signed, the archive is: only this binds a label to the signed bytes.
std::optional<std::string> ichkiVersiya(const fs::path& papka) {
  // With O_NOFOLLOW the open fails when "versiya" itself is a symbolic link.
  int fd = ::open((papka / "share" / "zarvo" / "versiya").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buf[64];
  ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  // A read that fills all 64 bytes may have been cut short, so it counts as no version; at most 63
  // bytes, line ends included, are accepted.
  if (n <= 0 || n == static_cast<ssize_t>(sizeof buf)) return std::nullopt;
  std::string v(buf, static_cast<std::size_t>(n));
  while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
  return v;
}

}  // namespace

std::optional<OrnatishJoylashuvi> OrnatishJoylashuvi::dasturdan(const Path& dastur) {
  std::error_code ec;
  Path yol = fs::canonical(dastur, ec);
  if (ec) return std::nullopt;
  Path versiya = yol.parent_path().parent_path();
  Path ildiz = versiya.parent_path();
  if (yol.filename() != "zarvo" || yol.parent_path().filename() != "bin" || ildiz.filename() != "zarvo" ||
      ildiz.parent_path().filename() != "lib" || !fs::is_symlink(ildiz / "current", ec)) {
    return std::nullopt;
  }
  // For /x/lib/zarvo/1.4.0/bin/zarvo the root is /x/lib/zarvo and the launcher link is
  // /x/bin/zarvo.
  return OrnatishJoylashuvi(ildiz, ildiz.parent_path().parent_path() / "bin" / "zarvo");
}

std::optional<std::string> OrnatishJoylashuvi::joriy() const {
  std::error_code ec;
  Path nishon = fs::read_symlink(ildiz_ / "current", ec);
  if (ec) return std::nullopt;
  return nishon.filename().string();
}

Natija OrnatishJoylashuvi::sahnala(int arxiv, const std::string& versiya,
                                   const std::function<void(double)>& jarayon) const {
  if (!YangilanishSiyosati::versiyaFormatimi(versiya)) return xatolik("versiya nomi notoʻgʻri");
  // The current version must be refused here, because a later step removes the folder of
  // `versiya`, which would delete the running installation. Without a current link joriy() is
  // empty and equals no version.
  if (joriy() == versiya) return xatolik(versiya + " allaqachon oʻrnatilgan");
  Path qisman = ildiz_ / ("." + versiya + ".qisman");
  if (const WriteResult ochirildi = removeTree(qisman); !ochirildi)
    return xatolik("papka oʻchirilmadi: " + ochirildi.error().text);
  if (!makeFolders(ildiz_)) return xatolik("papka yaratilmadi: " + ildiz_.string());
  if (const ArxivNatijasi ochildi = tarGzOch(arxiv, qisman, jarayon); !ochildi) return xatolik(ochildi.error().text);
  // From here on a failure removes the unpacked tree.
  auto tashla = [&](std::string sabab) {
    removeTree(qisman);
    return xatolik(std::move(sabab));
  };
  // The launcher alone would start nothing: it executes the application's binary beside it.
  for (const char* nom : {Yollar::kDasturNomi, Yollar::kIlovaNomi}) {
    struct stat st {};
    const Path dastur = qisman / "bin" / nom;
    // lstat does not follow links, so a symbolic link in place of the program is refused.
    if (::lstat(dastur.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & S_IXUSR))
      return tashla("arxivda bin/" + std::string(nom) + " yoʻq");
  }
  // An empty optional differs from any string, so a missing or unreadable version file fails here
  // too.
  if (std::optional<std::string> ichki = ichkiVersiya(qisman); ichki != versiya)
    return tashla("arxiv " + versiya + " emas (ichida: " + ichki.value_or("versiya yoʻq") + ")");
  Path manzil = versiyaPapkasi(versiya);
  // rename cannot replace a folder that has entries, so an earlier unpacking goes first.
  if (const WriteResult ochirildi = removeTree(manzil); !ochirildi)
    return tashla("papka oʻchirilmadi: " + ochirildi.error().text);
  if (::rename(qisman.c_str(), manzil.c_str()) != 0)
    return tashla("papka koʻchirilmadi: " + manzil.string() + " (" + std::strerror(errno) + ")");
  return papkaniSaqla(ildiz_);
}

Natija OrnatishJoylashuvi::almashtir(const std::string& versiya) const {
  std::error_code ec;
  if (!YangilanishSiyosati::versiyaFormatimi(versiya) || !fs::is_directory(versiyaPapkasi(versiya), ec))
    return xatolik(versiya + " tayyorlanmagan");
  // Read before the link moves: afterwards joriy() would name the new version, and the clean-up
  // below would remove the previous one, which may still be running.
  std::optional<std::string> oldingi = joriy();
  // `current` is set before the launcher link, whose target leads through it.
  if (Natija qoyildi = havolaQoy(ildiz_ / "current", versiya); !qoyildi) return qoyildi;
  if (!makeFolders(ishgaTushiruvchi_.parent_path()))
    return xatolik("papka yaratilmadi: " + ishgaTushiruvchi_.parent_path().string());
  if (Natija qoyildi = havolaQoy(ishgaTushiruvchi_, dastur()); !qoyildi) return qoyildi;
  for (const fs::directory_entry& e : fs::directory_iterator(ildiz_, ec)) {
    std::string nom = e.path().filename().string();
    // Entries whose names are not version texts are left alone.
    if (nom == versiya || nom == oldingi || nom == "current" || !YangilanishSiyosati::versiyaFormatimi(nom)) continue;
    // The result is not checked: the new version is already current, so a folder that stays does
    // not turn the switch into a failure.
    removeTree(e.path());
  }
  return {};
}

Natija OrnatishJoylashuvi::qoldiqlarniTozala(const std::string& versiya) const {
  // Paths are collected first and removed later, so the folders do not change while they are
  // listed.
  std::vector<Path> qoldiqlar;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(ildiz_, ec)) {
    const std::string nom = e.path().filename().string();
    // The dot and ".qisman" take 8 characters, so a longer name leaves at least one for the
    // version: ".1.4.0.qisman" has 13, and substr(1, 5) gives "1.4.0".
    if (nom.size() > 8 && nom.front() == '.' && nom.ends_with(".qisman") &&
        YangilanishSiyosati::versiyaFormatimi(nom.substr(1, nom.size() - 8)))
      qoldiqlar.push_back(e.path());
  }
  const Path saqlanadi = partFile(versiya);
  for (const fs::directory_entry& e : fs::directory_iterator(saqlanadi.parent_path(), ec)) {
    if (e.path() != saqlanadi) qoldiqlar.push_back(e.path());
  }
  Natija natija;
  for (const Path& p : qoldiqlar) {
    const WriteResult ochirildi = removeTree(p);
    if (!ochirildi && natija) natija = xatolik(ochirildi.error().text);
  }
  return natija;
}

}  // namespace zarvo
