/*
 * Composes paths afresh on each call from environment variables, the password database, the
 * executable's location and fixed names, caching nothing. xdg() picks a base folder and leans on
 * uyPapkasi() when its variable is unusable; dataHome() and support() build on it for the data
 * getters. eskiQollabniKochir() starts from the same dataHome(), so the folder it moves lands
 * exactly where support() looks.
 */
#include "core/yollar.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

#include "build_info.h"

namespace zarvo::Yollar {
namespace {

// An XDG base folder: the variable when it holds an absolute path, else HOME/fallback.
Path xdg(const char* variable, const char* fallback) {
  const char* v = std::getenv(variable);
  // An empty variable fails this test just as a relative one does, so both end in the fallback.
  if (v && v[0] == '/') return Path(v);
  return uyPapkasi() / fallback;
}

Path dataHome() { return xdg("XDG_DATA_HOME", ".local/share"); }

Path support() { return dataHome() / papkaNomi; }

}  // namespace

Path uyPapkasi() {
  if (const char* h = std::getenv("HOME"); h && h[0] == '/') return Path(h);
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system names no limit, hence the fixed size instead.
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd pw{};
  passwd* result = nullptr;
  // A user without an entry gives return value 0 with a null result, so both are checked. pw_dir
  // points into buf; Path copies it before buf goes.
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir)
    return Path(result->pw_dir);
  // No home at all: a private folder under /tmp keeps the application orderly.
  return Path("/tmp") / ("zarvo-" + std::to_string(::getuid()));
}

Path qollab() { return support(); }
Path diktovkaTarixi() { return support() / "diktovka-tarixi.json"; }
Path saqlanmagan() { return support() / "saqlanmagan"; }
Path hujjatlar() { return support() / "hujjatlar"; }
Path tarjimaModeli() { return support() / "tarjima-model-33b"; }
Path eskiTarjimaModeli() { return support() / "tarjima-model"; }
Path model() { return support() / "models" / "ggml-rurizide.bin"; }
Path foydalanuvchiModellari() { return model().parent_path(); }
Path tizimModellari() { return Path("/usr/share/zarvo/models"); }
Path eskiModellar() { return uyPapkasi() / "vumra-stt" / "models"; }

Path log() {
  Path folder = xdg("XDG_STATE_HOME", ".local/state") / papkaNomi;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder / "Zarvo.log";
}

Path ishVaqti() {
  const char* v = std::getenv("XDG_RUNTIME_DIR");
  if (v && v[0] == '/') return Path(v);
  return ishVaqtiZaxira();
}

Path ishVaqtiZaxira() { return xdg("XDG_CACHE_HOME", ".cache") / papkaNomi / "run"; }

Path sozlamalar() { return xdg("XDG_CONFIG_HOME", ".config") / papkaNomi / "defaults.json"; }

Path autostart() {
  return xdg("XDG_CONFIG_HOME", ".config") / "autostart" / (std::string(build::kBundleId) + ".autostart.desktop");
}

Path resurslar() {
  std::error_code ec;
  Path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return Path("/usr/share/zarvo");
  // Two steps up drop the binary's name and its folder: /usr/bin/zarvo-ilova gives
  // /usr/share/zarvo.
  return exe.parent_path().parent_path() / "share" / "zarvo";
}

Path dastur(const Path& exe) {
  std::error_code ec;
  // canonical() follows links and fails on a path that does not exist, which becomes the empty
  // result.
  const Path yol = std::filesystem::canonical(exe, ec);
  if (ec) return {};
  return yol.filename() == kIlovaNomi ? yol.parent_path() / kDasturNomi : yol;
}

Path ilovaDasturi(const Path& exe) {
  std::error_code ec;
  const Path yol = std::filesystem::canonical(exe, ec);
  if (ec) return {};
  return yol.parent_path() / kIlovaNomi;
}

bool kochir(const Path& baza) {
  std::error_code ec;
  const Path eski = baza / eskiPapkaNomi;
  const Path yangi = baza / papkaNomi;
  if (!std::filesystem::exists(std::filesystem::symlink_status(eski, ec))) return false;
  // symlink_status does not follow links, so even a dangling link under the new name blocks the
  // move. Without this check, rename could replace an empty folder already there.
  if (std::filesystem::exists(std::filesystem::symlink_status(yangi, ec))) return false;
  std::filesystem::rename(eski, yangi, ec);
  return !ec;
}

bool eskiQollabniKochir() { return kochir(dataHome()); }

}  // namespace zarvo::Yollar
