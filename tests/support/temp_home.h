// TempHome: a fresh temporary folder that stands in as HOME and every XDG base folder for the
// life of the object; the previous variables come back and the folder is removed afterwards.
// ScopedEnv sets or unsets one variable for a scope.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zarvo::test {

class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// A temporary folder removed with its contents (however deep) at the end of scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Makes `top` and below it a chain of `depth` nested folders named "d", each holding an empty file
// "f", through descriptors (no path longer than a name is used): as deep as a hostile archive
// makes one.
void deepFolders(const std::filesystem::path& top, int depth);

// Lowers this process's soft limit of open files for the scope, so that a tree deeper than it is
// deeper than the limit.
class OpenFileLimit {
 public:
  explicit OpenFileLimit(unsigned long limit);
  ~OpenFileLimit();
  OpenFileLimit(const OpenFileLimit&) = delete;
  OpenFileLimit& operator=(const OpenFileLimit&) = delete;

 private:
  unsigned long old_ = 0;
};

// The program log (VumraLog) writes into the home's state folder for the object's life.
class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;
  const std::filesystem::path& path() const { return dir_.path(); }
  std::filesystem::path data() const { return path() / "data"; }
  std::filesystem::path config() const { return path() / "config"; }
  std::filesystem::path state() const { return path() / "state"; }

 private:
  TempDir dir_;
  std::vector<std::unique_ptr<ScopedEnv>> env_;
  std::filesystem::path oldLog_;
};

}  // namespace zarvo::test
