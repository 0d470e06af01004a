/*
 * Scoped changes to process-wide state: constructors save the old value or create a folder, and
 * destructors restore or remove it. TempHome combines them, with one ScopedEnv per variable over a
 * TempDir. Objects that change the same variable or limit must end in reverse order of creation,
 * or an outdated value comes back.
 */
#include "support/temp_home.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/remove_tree.h"
#include "core/vumra_log.h"
#include "core/yollar.h"
#include "core/unique_fd.h"

namespace zarvo::test {

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
  // old_ stays empty for an unset variable, so the destructor can tell that from one set to an
  // empty string.
  if (const char* v = std::getenv(name_.c_str())) old_ = v;
  if (value) ::setenv(name_.c_str(), value->c_str(), 1);
  else ::unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
  if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
  else ::unsetenv(name_.c_str());
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "zarvo-test-XXXXXX").string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  // mkdtemp() replaces the X's in place, so it needs a writable buffer ending in NUL.
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() { removeTree(path_); }

void deepFolders(const std::filesystem::path& top, int depth) {
  std::filesystem::create_directories(top);
  UniqueFd fd(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (int i = 0; i < depth && fd.get() >= 0; ++i) {
    UniqueFd(::openat(fd.get(), "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    if (::mkdirat(fd.get(), "d", 0755) != 0) throw std::runtime_error("mkdirat failed");
    // The child is opened relative to its parent before fd is replaced. A failed open ends the
    // loop and is reported below it.
    fd = UniqueFd(::openat(fd.get(), "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  if (fd.get() < 0) throw std::runtime_error("openat failed");
}

OpenFileLimit::OpenFileLimit(unsigned long limit) {
  rlimit r{};
  if (::getrlimit(RLIMIT_NOFILE, &r) != 0) throw std::runtime_error("getrlimit failed");
  old_ = r.rlim_cur;
  // The hard limit is left alone, so the destructor can raise the soft one again without
  // privileges.
  r.rlim_cur = limit;
  if (::setrlimit(RLIMIT_NOFILE, &r) != 0) throw std::runtime_error("setrlimit failed");
}

OpenFileLimit::~OpenFileLimit() {
  rlimit r{};
  ::getrlimit(RLIMIT_NOFILE, &r);
  r.rlim_cur = old_;
  ::setrlimit(RLIMIT_NOFILE, &r);
}

TempHome::TempHome() {
  env_.push_back(std::make_unique<ScopedEnv>("HOME", path().string()));
  env_.push_back(std::make_unique<ScopedEnv>("XDG_DATA_HOME", data().string()));
  env_.push_back(std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", config().string()));
  env_.push_back(std::make_unique<ScopedEnv>("XDG_STATE_HOME", state().string()));
  oldLog_ = VumraLog::fayl();
  VumraLog::faylniBer(Yollar::log());
}

// Runs before the members are destroyed, so the log has left the folder by the time it is removed.
TempHome::~TempHome() { VumraLog::faylniBer(oldLog_); }

}  // namespace zarvo::test
