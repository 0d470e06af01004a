#include "app/saqlanmagan_ovoz.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/atomic_file.h"

namespace zarvo::SaqlanmaganOvoz {
namespace {

constexpr std::size_t sarlavha = 44;
constexpr std::string_view kKengaytma = ".wav";
// "yyyy-MM-dd_HH-mm-ss-SSS": 'd' marks a digit, anything else must match as it stands.
constexpr std::string_view kAndoza = "dddd-dd-dd_dd-dd-dd-ddd";
// Attempts at a free name when saves fall into the same millisecond.
constexpr int kUrinishlar = 1000;

void put16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

std::uint16_t get16(std::string_view d, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(d[at]) |
                                    (static_cast<unsigned char>(d[at + 1]) << 8));
}

std::uint32_t get32(std::string_view d, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(d[at + static_cast<std::size_t>(i)]);
  return v;
}

std::int16_t namuna16(float s) {
  if (!std::isfinite(s)) return 0;
  return static_cast<std::int16_t>(std::min(std::lround(std::clamp(s, -1.0f, 1.0f) * 32768.0f), 32767L));
}

// Whole milliseconds of a date. The nearest double to a whole millisecond can lie just below it,
// so a microsecond of slack keeps nom(sana(x)) == x.
// The whole millisecond at or before sana. A date read from a name is exactly ms / 1000.0, which
// times 1000 can fall a little short of ms far from 1970 (year 6420: by 0.03): the nearest whole
// millisecond is taken when it does not lie after sana.
std::int64_t millisekund(double sana) {
  const auto yaqin = static_cast<std::int64_t>(std::llround(sana * 1000.0));
  return static_cast<double>(yaqin) / 1000.0 <= sana ? yaqin : yaqin - 1;
}

std::string nomMs(std::int64_t ms) {
  std::int64_t soniya = ms / 1000;
  std::int64_t qoldiq = ms % 1000;
  if (qoldiq < 0) {
    qoldiq += 1000;
    --soniya;
  }
  const std::time_t t = static_cast<std::time_t>(soniya);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d_%02d-%02d-%02d-%03d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(qoldiq));
  return std::string(buf) + std::string(kKengaytma);
}

int raqamlar(std::string_view s, std::size_t at, std::size_t n) {
  int v = 0;
  for (std::size_t i = 0; i < n; ++i) v = v * 10 + (s[at + i] - '0');
  return v;
}

// The private folder, made with its parents when missing.
Result<void, SaqlashXatosi> papkaniTayyorla(const Path& papka) {
  std::error_code ec;
  if (std::filesystem::is_directory(papka, ec)) return {};
  if (papka.has_parent_path() && !makeFolders(papka.parent_path()))
    return Error<SaqlashXatosi>{SaqlashXatosi::papka, "papka yaratilmadi: " + papka.parent_path().string()};
  if (::mkdir(papka.c_str(), 0700) != 0 && errno != EEXIST)
    return Error<SaqlashXatosi>{SaqlashXatosi::papka, "mkdir " + papka.string() + ": " + std::strerror(errno)};
  if (!std::filesystem::is_directory(papka, ec))
    return Error<SaqlashXatosi>{SaqlashXatosi::papka, papka.string() + ": papka emas"};
  return {};
}

}  // namespace

std::string wav(const std::vector<float>& samples, int r) {
  const auto n = static_cast<std::uint32_t>(samples.size());
  std::string out;
  out.reserve(sarlavha + 2 * samples.size());
  out += "RIFF";
  put32(out, 36 + 2 * n);
  out += "WAVEfmt ";
  put32(out, 16);
  put16(out, 1);
  put16(out, 1);
  put32(out, static_cast<std::uint32_t>(r));
  put32(out, static_cast<std::uint32_t>(2 * r));
  put16(out, 2);
  put16(out, 16);
  out += "data";
  put32(out, 2 * n);
  for (float s : samples) put16(out, static_cast<std::uint16_t>(namuna16(s)));
  return out;
}

std::optional<std::vector<float>> namunalar(std::string_view d, int r) {
  if (d.size() < sarlavha) return std::nullopt;
  if (d.substr(0, 4) != "RIFF" || d.substr(8, 4) != "WAVE" || d.substr(12, 4) != "fmt ") return std::nullopt;
  if (get32(d, 16) != 16 || get16(d, 20) != 1 || get16(d, 22) != 1) return std::nullopt;
  if (r < 0 || get32(d, 24) != static_cast<std::uint32_t>(r) || get16(d, 34) != 16) return std::nullopt;
  if (d.substr(36, 4) != "data") return std::nullopt;
  const std::size_t bayt = std::min<std::size_t>(d.size() - sarlavha, get32(d, 40));
  std::vector<float> out(bayt / 2);
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<float>(static_cast<std::int16_t>(get16(d, sarlavha + 2 * i))) / 32768.0f;
  return out;
}

std::string nom(double sana) { return nomMs(millisekund(sana)); }

std::optional<double> sana(std::string_view n) {
  if (n.size() != kAndoza.size() + kKengaytma.size() || n.substr(kAndoza.size()) != kKengaytma) return std::nullopt;
  for (std::size_t i = 0; i < kAndoza.size(); ++i) {
    const bool raqam = n[i] >= '0' && n[i] <= '9';
    if (kAndoza[i] == 'd' ? !raqam : n[i] != kAndoza[i]) return std::nullopt;
  }
  std::tm tm{};
  tm.tm_year = raqamlar(n, 0, 4) - 1900;
  tm.tm_mon = raqamlar(n, 5, 2) - 1;
  tm.tm_mday = raqamlar(n, 8, 2);
  tm.tm_hour = raqamlar(n, 11, 2);
  tm.tm_min = raqamlar(n, 14, 2);
  tm.tm_sec = raqamlar(n, 17, 2);
  tm.tm_isdst = -1;
  const int ms = raqamlar(n, 20, 3);
  const std::tm kiritilgan = tm;
  const std::time_t t = std::mktime(&tm);
  // mktime() normalises impossible fields (month 13, 31 April, an hour skipped by daylight saving);
  // such a name is not a date.
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  if (tm.tm_year != kiritilgan.tm_year || tm.tm_mon != kiritilgan.tm_mon || tm.tm_mday != kiritilgan.tm_mday ||
      tm.tm_hour != kiritilgan.tm_hour || tm.tm_min != kiritilgan.tm_min || tm.tm_sec != kiritilgan.tm_sec)
    return std::nullopt;
  return static_cast<double>(static_cast<std::int64_t>(t) * 1000 + ms) / 1000.0;
}

namespace {

// Pruning that never takes `qoldir`: after the clock was set back, older recordings carry later
// dates than the one just saved, and ranking by date alone would delete the newest voice at once.
void tozalaQoldirib(const Path& papka, double hozir, const Path* qoldir) {
  for (const auto& u : ortiqcha(royxat(papka), hozir)) {
    if (qoldir && u == *qoldir) continue;
    std::error_code ec;
    std::filesystem::remove(u, ec);
  }
}

}  // namespace

Result<Path, SaqlashXatosi> saqla(const std::vector<float>& samples, const Path& papka, double hozir) {
  if (samples.size() > kEngKopNamuna)
    return Error<SaqlashXatosi>{SaqlashXatosi::judaUzun, "yozuv juda uzun: " + std::to_string(samples.size()) + " namuna"};
  if (auto p = papkaniTayyorla(papka); !p) return p.error();
  const std::string bayt = wav(samples);
  std::int64_t ms = millisekund(hozir);
  for (int i = 0; i < kUrinishlar; ++i, ++ms) {
    const Path nishon = papka / nomMs(ms);
    const WriteResult yozildi = writeNewFileAtomically(nishon, bayt, 0600);
    if (yozildi) {
      tozalaQoldirib(papka, hozir, &nishon);
      return nishon;
    }
    if (yozildi.error().kind != WriteError::exists) return Error<SaqlashXatosi>{SaqlashXatosi::yozish, yozildi.error().text};
  }
  return Error<SaqlashXatosi>{SaqlashXatosi::nomlarBand, std::to_string(kUrinishlar) + " ta fayl nomi band"};
}

std::vector<Path> royxat(const Path& papka) {
  std::vector<Path> out;
  std::error_code ec;
  std::filesystem::directory_iterator it(papka, ec);
  if (ec) return out;
  for (const auto& e : it)
    if (sana(e.path().filename().string())) out.push_back(e.path());
  std::sort(out.begin(), out.end(),
            [](const Path& a, const Path& b) { return a.filename().string() < b.filename().string(); });
  return out;
}

std::vector<Path> ortiqcha(const std::vector<Path>& urls, double hozir) {
  std::vector<std::pair<Path, double>> juftlar;
  for (const auto& u : urls)
    if (auto s = sana(u.filename().string())) juftlar.emplace_back(u, *s);
  std::stable_sort(juftlar.begin(), juftlar.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<Path> out;
  for (std::size_t i = 0; i < juftlar.size(); ++i)
    if (i >= chegara || hozir - juftlar[i].second > muddat) out.push_back(juftlar[i].first);
  return out;
}

void tozala(const Path& papka, double hozir) { tozalaQoldirib(papka, hozir, nullptr); }

}  // namespace zarvo::SaqlanmaganOvoz
