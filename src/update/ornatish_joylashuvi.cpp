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
#include "update/yangilanish_siyosati.h"

namespace zarvo {

namespace fs = std::filesystem;

namespace {

// Flushes a folder's entries (a rename or a new link in it) to disk.
bool papkaniSaqla(const fs::path& papka, std::string& xato) {
  int fd = ::open(papka.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool ok = fd >= 0 && ::fsync(fd) == 0;
  if (!ok) xato = "diskka yozilmadi: " + papka.string() + " (" + std::strerror(errno) + ")";
  if (fd >= 0) ::close(fd);
  return ok;
}

// Replaces (or makes) `yol` by a symbolic link to `nishon` with one rename, on disk when it returns.
bool havolaQoy(const fs::path& yol, const fs::path& nishon, std::string& xato) {
  fs::path vaqtincha = yol.parent_path() / ("." + yol.filename().string() + "-" + std::to_string(::getpid()));
  ::unlink(vaqtincha.c_str());
  if (::symlink(nishon.c_str(), vaqtincha.c_str()) != 0 || ::rename(vaqtincha.c_str(), yol.c_str()) != 0) {
    xato = "havola qoʻyilmadi: " + yol.string() + " (" + std::strerror(errno) + ")";
    ::unlink(vaqtincha.c_str());
    return false;
  }
  return papkaniSaqla(yol.parent_path(), xato);
}

// The version the unpacked tree says it is: share/zarvo/versiya, written by the build. The feed's
// version label is not signed, the archive is: only this binds a label to the signed bytes.
std::optional<std::string> ichkiVersiya(const fs::path& papka) {
  int fd = ::open((papka / "share" / "zarvo" / "versiya").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buf[64];
  ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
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
  return OrnatishJoylashuvi(ildiz, ildiz.parent_path().parent_path() / "bin" / "zarvo");
}

std::optional<std::string> OrnatishJoylashuvi::joriy() const {
  std::error_code ec;
  Path nishon = fs::read_symlink(ildiz_ / "current", ec);
  if (ec) return std::nullopt;
  return nishon.filename().string();
}

bool OrnatishJoylashuvi::sahnala(int arxiv, const std::string& versiya, std::string& xato,
                                 const std::function<void(double)>& jarayon) const {
  if (!YangilanishSiyosati::versiyaFormatimi(versiya)) {
    xato = "versiya nomi notoʻgʻri";
    return false;
  }
  if (joriy() == versiya) {
    xato = versiya + " allaqachon oʻrnatilgan";
    return false;
  }
  Path qisman = ildiz_ / ("." + versiya + ".qisman");
  if (const WriteResult ochirildi = removeTree(qisman); !ochirildi) {
    xato = "papka oʻchirilmadi: " + ochirildi.error().text;
    return false;
  }
  if (!makeFolders(ildiz_)) {
    xato = "papka yaratilmadi: " + ildiz_.string();
    return false;
  }
  if (!tarGzOch(arxiv, qisman, xato, jarayon)) return false;
  struct stat st {};
  Path dastur = qisman / "bin" / "zarvo";
  if (::lstat(dastur.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & S_IXUSR)) {
    xato = "arxivda bin/zarvo yoʻq";
    removeTree(qisman);
    return false;
  }
  if (std::optional<std::string> ichki = ichkiVersiya(qisman); ichki != versiya) {
    xato = "arxiv " + versiya + " emas (ichida: " + ichki.value_or("versiya yoʻq") + ")";
    removeTree(qisman);
    return false;
  }
  Path manzil = versiyaPapkasi(versiya);
  if (const WriteResult ochirildi = removeTree(manzil); !ochirildi) {
    xato = "papka oʻchirilmadi: " + ochirildi.error().text;
    removeTree(qisman);
    return false;
  }
  if (::rename(qisman.c_str(), manzil.c_str()) != 0) {
    xato = "papka koʻchirilmadi: " + manzil.string() + " (" + std::strerror(errno) + ")";
    removeTree(qisman);
    return false;
  }
  return papkaniSaqla(ildiz_, xato);
}

bool OrnatishJoylashuvi::almashtir(const std::string& versiya, std::string& xato) const {
  std::error_code ec;
  if (!YangilanishSiyosati::versiyaFormatimi(versiya) || !fs::is_directory(versiyaPapkasi(versiya), ec)) {
    xato = versiya + " tayyorlanmagan";
    return false;
  }
  std::optional<std::string> oldingi = joriy();
  if (!havolaQoy(ildiz_ / "current", versiya, xato)) return false;
  if (!makeFolders(ishgaTushiruvchi_.parent_path()) || !havolaQoy(ishgaTushiruvchi_, dastur(), xato)) return false;
  for (const fs::directory_entry& e : fs::directory_iterator(ildiz_, ec)) {
    std::string nom = e.path().filename().string();
    if (nom == versiya || nom == oldingi || nom == "current" || !YangilanishSiyosati::versiyaFormatimi(nom)) continue;
    removeTree(e.path());
  }
  return true;
}

bool OrnatishJoylashuvi::sweepLeftovers(const std::string& versiya, std::string& xato) const {
  std::vector<Path> qoldiqlar;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(ildiz_, ec)) {
    const std::string nom = e.path().filename().string();
    if (nom.size() > 8 && nom.front() == '.' && nom.ends_with(".qisman") &&
        YangilanishSiyosati::versiyaFormatimi(nom.substr(1, nom.size() - 8)))
      qoldiqlar.push_back(e.path());
  }
  const Path saqlanadi = partFile(versiya);
  for (const fs::directory_entry& e : fs::directory_iterator(saqlanadi.parent_path(), ec)) {
    if (e.path() != saqlanadi) qoldiqlar.push_back(e.path());
  }
  bool hammasi = true;
  for (const Path& p : qoldiqlar) {
    const WriteResult ochirildi = removeTree(p);
    if (!ochirildi && std::exchange(hammasi, false)) xato = ochirildi.error().text;
  }
  return hammasi;
}

}  // namespace zarvo
