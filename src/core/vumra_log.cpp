#include "core/vumra_log.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/utf8.h>

#include "core/text_units.h"

namespace zarvo {
namespace {

void writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
}

// Moves the generations one step; true when the log's name is free for a new file.
bool rotate(const std::filesystem::path& file) {
  bool moved = false;
  for (const auto& [from, to] : LogSiyosati::aylantirishRejasi(file)) {
    ::unlink(to.c_str());
    moved = ::rename(from.c_str(), to.c_str()) == 0;
  }
  return moved;
}

void appendHex(std::string& out, const char* prefix, unsigned value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += prefix;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

// The message as one line of valid UTF-8 (see write()).
std::string oneLine(std::string_view msg) {
  std::string out;
  out.reserve(msg.size());
  const auto* p = reinterpret_cast<const uint8_t*>(msg.data());
  const auto n = static_cast<int32_t>(std::min<std::size_t>(msg.size(), INT32_MAX));
  for (int32_t i = 0; i < n;) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(p, i, n, c);
    if (c < 0) {
      for (int32_t k = start; k < i; ++k) appendHex(out, "\\x", p[k], 2);
    } else if (!breaksTextLayout(static_cast<char32_t>(c))) {
      out.append(msg.data() + start, static_cast<std::size_t>(i - start));
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x80) {
      appendHex(out, "\\x", static_cast<unsigned>(c), 2);
    } else {
      appendHex(out, "\\u", static_cast<unsigned>(c), 4);
    }
  }
  return out;
}

std::mutex& fileLock() {
  static std::mutex mu;
  return mu;
}

// Guarded by fileLock().
std::filesystem::path& logFile() {
  static std::filesystem::path file;
  return file;
}

}  // namespace

std::string VumraLog::isoVaqt(double seconds) {
  double whole = std::floor(seconds);
  auto ms = static_cast<int>((seconds - whole) * 1000.0);
  if (ms > 999) ms = 999;
  std::time_t t = static_cast<std::time_t>(whole);
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
  return buf;
}

void VumraLog::faylniBer(std::filesystem::path fayl) {
  std::lock_guard lock(fileLock());
  logFile() = std::move(fayl);
}

std::filesystem::path VumraLog::fayl() {
  std::lock_guard lock(fileLock());
  return logFile();
}

void VumraLog::write(std::string_view raw) {
  const std::string msg = oneLine(raw);
  std::string line = "[vumra] ";
  line.append(msg);
  line.push_back('\n');
  writeAll(STDERR_FILENO, line);

  std::lock_guard lock(fileLock());
  const std::filesystem::path& file = logFile();
  if (file.empty()) return;
  auto now = std::chrono::system_clock::now();
  std::string entry = isoVaqt(std::chrono::duration<double>(now.time_since_epoch()).count());
  entry.push_back(' ');
  entry.append(msg);
  entry.push_back('\n');

  // Other processes (a second copy starting, a helper) append to the same log. Each entry holds an
  // flock on the file it appends to, and only the holder of the lock on the file at the log's name
  // rotates it, so two writers never rotate one generation twice. A file renamed away while we
  // waited for its lock is not ours to write: open the name again.
  for (int tries = 0; tries < 8; ++tries) {
    int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 && errno == ENOENT) {
      // The folder was removed while we run (a cleaner, someone tidying): make it again, as the
      // start-up did.
      std::error_code ec;
      std::filesystem::create_directories(file.parent_path(), ec);
      fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    }
    if (fd < 0) return;
    struct stat opened{}, named{};
    const bool locked = ::flock(fd, LOCK_EX) == 0;
    if (!locked || ::fstat(fd, &opened) != 0 || ::stat(file.c_str(), &named) != 0 || opened.st_ino != named.st_ino ||
        opened.st_dev != named.st_dev) {
      ::close(fd);
      if (!locked) return;
      continue;
    }
    if (opened.st_size > LogSiyosati::chegaraBayt && rotate(file)) {
      ::close(fd);
      continue;
    }
    writeAll(fd, entry);
    ::close(fd);
    return;
  }
}

bool LogSiyosati::diagnostikaFaolmi(std::optional<double> tugash, double hozir) {
  if (!tugash) return false;
  double qoldi = *tugash - hozir;
  return qoldi > 0 && qoldi <= diagnostikaMuddati;
}

std::string LogSiyosati::matnYozuvi(std::string_view matn, bool diagnostika) {
  const std::string count = std::to_string(graphemeCount(matn));
  if (diagnostika) return "'" + std::string(matn) + "' len=" + count;
  return "len=" + count + " (matn yozilmaydi)";
}

std::vector<std::pair<std::filesystem::path, std::filesystem::path>> LogSiyosati::aylantirishRejasi(
    const std::filesystem::path& url) {
  const auto folder = url.parent_path();
  const std::string stem = url.stem().string();
  const std::string ext = url.extension().string();  // with its dot, or empty
  auto copy = [&](int n) { return folder / (stem + "." + std::to_string(n) + ext); };
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> plan;
  for (int n = eskiNusxalar; n >= 1; --n) plan.emplace_back(n == 1 ? url : copy(n - 1), copy(n));
  return plan;
}

}  // namespace zarvo
