#include "core/atomic_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/unique_fd.h"

namespace zarvo {
namespace {

Error<WriteError> fail(const std::string& what, WriteError kind = WriteError::system) {
  return {kind, what + ": " + std::strerror(errno)};
}

// Writes data into a new temporary file beside target, with mode, flushed to disk. Gives the
// temporary file's name; on failure nothing is left behind.
Result<std::string, WriteError> writeTemporary(const std::filesystem::path& target, std::string_view data,
                                               mode_t mode) {
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  std::string tmpl = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  UniqueFd fd(::mkstemp(name.data()));
  if (fd.get() < 0) return fail("mkstemp " + tmpl);
  const std::string tmp(name.data());
  auto cleanup = [&] { ::unlink(tmp.c_str()); };

  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd.get(), p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      auto error = fail("write " + tmp);
      cleanup();
      return error;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // mkstemp made the file 0600: the bytes (dictated text, for the history) stay private while the
  // file has a temporary name, and it gets its mode only at the last moment before it is renamed.
  if (::fsync(fd.get()) != 0 || ::fchmod(fd.get(), mode) != 0) {
    auto error = fail("sync " + tmp);
    cleanup();
    return error;
  }
  if (::close(fd.release()) != 0) {
    auto error = fail("close " + tmp);
    cleanup();
    return error;
  }
  return tmp;
}

// Makes a rename or link in the target's folder durable.
void syncFolderOf(const std::filesystem::path& target) {
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

}  // namespace

WriteResult writeFileAtomically(const std::filesystem::path& target, std::string_view data, mode_t mode) {
  auto tmp = writeTemporary(target, data, mode);
  if (!tmp) return tmp.error();
  if (::rename(tmp->c_str(), target.c_str()) != 0) {
    auto error = fail("rename " + target.string());
    ::unlink(tmp->c_str());
    return error;
  }
  syncFolderOf(target);
  return {};
}

WriteResult writeUserFileAtomically(const std::filesystem::path& target, std::string_view data, mode_t newFileMode) {
  std::filesystem::path fayl = target;
  std::error_code ec;
  // The kernel's own limit on links followed in one lookup.
  for (int i = 0; i < 40 && std::filesystem::is_symlink(fayl, ec); ++i) {
    const std::filesystem::path nishon = std::filesystem::read_symlink(fayl, ec);
    if (ec) break;
    fayl = nishon.is_absolute() ? nishon : fayl.parent_path() / nishon;
  }
  struct stat st{};
  const bool bor = ::stat(fayl.c_str(), &st) == 0;
  // A rename would put a regular file in the place of a named pipe, a device or a folder.
  if (bor && !S_ISREG(st.st_mode))
    return Error<WriteError>{WriteError::notRegular,
                             "«" + target.filename().string() +
                                 "» oddiy fayl emas (quvur, qurilma yoki papka), uning oʻrniga yozilmaydi. Boshqa nom tanlang."};
  return writeFileAtomically(fayl, data, bor ? (st.st_mode & 07777) : newFileMode);
}

WriteResult writeNewFileAtomically(const std::filesystem::path& target, std::string_view data, mode_t mode) {
  auto tmp = writeTemporary(target, data, mode);
  if (!tmp) return tmp.error();
  // link() never replaces an existing name, which makes the creation exclusive.
  const bool linked = ::link(tmp->c_str(), target.c_str()) == 0;
  const int linkErrno = errno;
  ::unlink(tmp->c_str());
  if (!linked) {
    errno = linkErrno;
    return fail("link " + target.string(), linkErrno == EEXIST ? WriteError::exists : WriteError::system);
  }
  syncFolderOf(target);
  return {};
}

int removeStaleTemporaries(const std::filesystem::path& target) {
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  const std::string prefix = "." + target.filename().string() + ".";
  int removed = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) continue;
    const bool random = std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                                    [](unsigned char c) { return std::isalnum(c); });
    if (random && entry.is_regular_file(ec) && ::unlink(entry.path().c_str()) == 0) ++removed;
  }
  return removed;
}

bool makeFolders(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return std::filesystem::is_directory(folder, ec);
}

std::optional<std::filesystem::path> moveDamagedAside(const std::filesystem::path& fayl) {
  struct stat st{};
  const std::time_t vaqt = ::stat(fayl.c_str(), &st) == 0 ? st.st_mtim.tv_sec : 0;
  std::tm tm{};
  gmtime_r(&vaqt, &tm);
  char tamga[32];
  std::strftime(tamga, sizeof tamga, "%Y%m%dT%H%M%SZ", &tm);
  const std::string asos = fayl.stem().string() + ".buzuq-" + tamga;
  // Neither way replaces, so an earlier damaged copy is never lost either. A rename moves a folder
  // too; link() is for file systems that cannot rename without replacing.
  for (int i = 0; i < 100; ++i) {
    const auto nishon = fayl.parent_path() / (asos + (i ? "-" + std::to_string(i) : "") + fayl.extension().string());
    if (::renameat2(AT_FDCWD, fayl.c_str(), AT_FDCWD, nishon.c_str(), RENAME_NOREPLACE) == 0) return nishon;
    if (errno == EINVAL || errno == ENOSYS) {
      if (::link(fayl.c_str(), nishon.c_str()) == 0) {
        ::unlink(fayl.c_str());
        return nishon;
      }
    }
    if (errno != EEXIST) break;
  }
  return std::nullopt;
}

Result<UniqueFd, OpenError> openRegularFile(const std::filesystem::path& path) {
  // O_NONBLOCK makes opening a named pipe return at once; fstat then tells what was opened.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    const int e = errno;
    return Error<OpenError>{e == ENOENT || e == ENOTDIR ? OpenError::missing : OpenError::system,
                            path.string() + ": " + std::strerror(e)};
  }
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0) return Error<OpenError>{OpenError::system, path.string() + ": " + std::strerror(errno)};
  if (!S_ISREG(st.st_mode))
    return Error<OpenError>{OpenError::notRegular, path.string() + ": oddiy fayl emas (quvur, qurilma yoki papka)"};
  // A regular file never makes a read wait; the flag goes all the same, so the descriptor reads as
  // any other.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
  auto fd = openRegularFile(path);
  if (!fd) return std::nullopt;
  std::string out;
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd->get(), buf, sizeof buf);
    if (n == 0) return out;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace zarvo
