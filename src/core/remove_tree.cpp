/*
 * Walks the tree depth first with a stack of open directory streams instead of recursion. run()
 * reads from the folder at the back of the stack: files are unlinked, folders are pushed, and a
 * folder read to its end is popped and removed through its parent's descriptor. When the stack is
 * full, a subfolder is renamed into the top folder instead, and the top folder is read again until
 * a pass moves nothing. The first failure ends the walk with its text in error_.
 */
#include "core/remove_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace zarvo {

namespace {

// Folders held open at once, the top one included.
constexpr std::size_t kOpenFolders = 16;

struct CloseDir {
  void operator()(DIR* d) const { ::closedir(d); }
};

struct OpenFolder {
  std::unique_ptr<DIR, CloseDir> dir;
  std::string name;  // in the folder above
};

class Remover {
 public:
  explicit Remover(const std::filesystem::path& top) : top_(top) {}

  // Why run() failed.
  const std::string& error() const { return error_; }

  bool run() {
    struct stat st {};
    // lstat looks at a link itself, so a link to a folder is unlinked below instead of being
    // walked.
    if (::lstat(top_.c_str(), &st) != 0) return errno == ENOENT || fail("");
    if (!S_ISDIR(st.st_mode)) return ::unlink(top_.c_str()) == 0 || errno == ENOENT || fail("");
    if (!openFolder(AT_FDCWD, top_.c_str(), "")) return false;
    // Valid for the whole loop, since the bottom of the stack is not popped inside it.
    const int topFd = ::dirfd(stack_.front().dir.get());
    bool moved = false;
    while (!stack_.empty()) {
      DIR* d = stack_.back().dir.get();
      // readdir returns null both at the end and on an error; only errno, cleared first, tells
      // them apart.
      errno = 0;
      const dirent* e = ::readdir(d);
      if (e == nullptr) {
        if (errno != 0) return fail(stack_.back().name);
        if (stack_.size() == 1) {
          // Folders moved up during this pass may lie behind the position already read.
          if (!std::exchange(moved, false)) break;
          ::rewinddir(d);
          continue;
        }
        // Taken out before the pop destroys it; after the pop, back() is the parent that unlinkat
        // needs.
        const std::string name = std::move(stack_.back().name);
        stack_.pop_back();
        if (::unlinkat(::dirfd(stack_.back().dir.get()), name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
          return fail(name);
        }
        continue;
      }
      const std::string_view name = e->d_name;
      if (name == "." || name == "..") continue;
      const int fd = ::dirfd(d);
      if (!isFolder(fd, e)) {
        if (::unlinkat(fd, e->d_name, 0) != 0 && errno != ENOENT) return fail(e->d_name);
      } else if (stack_.size() >= kOpenFolders) {
        if (!moveUp(fd, e->d_name, topFd)) return false;
        moved = true;
      } else if (!openFolder(fd, e->d_name, e->d_name)) {
        return false;
      }
    }
    stack_.clear();
    return ::rmdir(top_.c_str()) == 0 || errno == ENOENT || fail("");
  }

 private:
  static bool isFolder(int parent, const dirent* e) {
    // Some file systems give no type, and then the entry is examined itself. One that has vanished
    // counts as a file, and unlinkat accepts its ENOENT.
    if (e->d_type != DT_UNKNOWN) return e->d_type == DT_DIR;
    struct stat st {};
    return ::fstatat(parent, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
  }

  bool openFolder(int parent, const char* path, std::string name) {
    const int fd = ::openat(parent, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* d = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (d == nullptr) {
      // fdopendir takes over fd only on success, so it is closed here on failure; close may change
      // errno, which fail() still has to report.
      const int saved = errno;
      if (fd >= 0) ::close(fd);
      errno = saved;
      return fail(name);
    }
    stack_.push_back({std::unique_ptr<DIR, CloseDir>(d), std::move(name)});
    return true;
  }

  // A fresh name in the top folder; renaming over an existing entry fails unless that entry is an
  // empty folder, which is to go anyway.
  bool moveUp(int parent, const char* name, int topFd) {
    for (;;) {
      // The counter only grows, so when .removing-0 is taken the next try is .removing-1.
      const std::string fresh = ".removing-" + std::to_string(moves_++);
      if (::renameat(parent, name, topFd, fresh.c_str()) == 0) return true;
      if (errno != EEXIST && errno != ENOTEMPTY && errno != ENOTDIR) return fail(name);
    }
  }

  bool fail(const std::string& name) {
    // Reads errno, so call it right after the failed system call. An entry b under /a gives "/a
    // (b): " and the reason.
    error_ = top_.string() + (name.empty() ? "" : " (" + name + ")") + ": " + std::strerror(errno);
    return false;
  }

  // A reference: the path must outlive the Remover.
  const std::filesystem::path& top_;
  std::string error_;
  std::vector<OpenFolder> stack_;
  std::uint64_t moves_ = 0;
};

}  // namespace

WriteResult removeTree(const std::filesystem::path& path) {
  Remover remover(path);
  if (remover.run()) return {};
  return Error<WriteError>{WriteError::system, remover.error()};
}

}  // namespace zarvo
