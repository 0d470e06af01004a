#include "support/temp_home.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

namespace zarvo::test {

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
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
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

TempHome::TempHome() {
  env_.push_back(std::make_unique<ScopedEnv>("HOME", path().string()));
  env_.push_back(std::make_unique<ScopedEnv>("XDG_DATA_HOME", data().string()));
  env_.push_back(std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", config().string()));
  env_.push_back(std::make_unique<ScopedEnv>("XDG_STATE_HOME", state().string()));
}

}  // namespace zarvo::test
