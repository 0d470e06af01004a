#include "studio/hujjat_ombori.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "core/atomic_file.h"
#include "core/clock.h"
#include "core/text_units.h"
#include "core/vumra_log.h"
#include "core/yollar.h"
#include "engine/hujjat_matni.h"
#include "platform/secure_random.h"
#include "studio/hujjat_json.h"

namespace zarvo::HujjatOmbori {
namespace {

std::mutex yozuvchiMu;
Yozuvchi yozuvchi;

bool yoz(const Path& fayl, std::string_view data, std::string* xato) {
  Yozuvchi y;
  {
    std::lock_guard lock(yozuvchiMu);
    y = yozuvchi;
  }
  if (y) return y(fayl, data, xato);
  return writeFileAtomically(fayl, data, 0600, xato);
}

OmborXatosi posixXato(int kod, std::string xabar) {
  return {"posix", kod != 0 ? kod : EIO, std::move(xabar)};
}

OmborXatosi nomXatosi(std::string_view nom) { return {domen, -1, "Xato nomi: " + std::string(nom)}; }

// Writes one file of a document; the error carries errno and the writer's description.
std::optional<OmborXatosi> faylYoz(const Path& fayl, std::string_view data) {
  std::string xato;
  errno = 0;
  if (yoz(fayl, data, &xato)) return std::nullopt;
  return posixXato(errno, xato.empty() ? "yozib boʻlmadi: " + fayl.string() : xato);
}

// Creates the folder and its missing parents as 0700 whatever the umask; existing ones keep their
// mode.
std::optional<OmborXatosi> papkaYasa(const Path& papka) {
  std::error_code ec;
  if (std::filesystem::is_directory(papka, ec)) return std::nullopt;
  if (papka.has_parent_path() && papka.parent_path() != papka) {
    if (auto x = papkaYasa(papka.parent_path())) return x;
  }
  if (::mkdir(papka.c_str(), 0700) == 0 || std::filesystem::is_directory(papka, ec)) return std::nullopt;
  return posixXato(errno, papka.string() + ": " + std::strerror(errno));
}

// ".<name>.XXXXXX": a temporary of writeFileAtomically left by a killed writer; the target's name.
std::optional<std::string> vaqtinchaNishon(const std::string& nom) {
  if (nom.size() < 9 || nom[0] != '.' || nom[nom.size() - 7] != '.') return std::nullopt;
  return nom.substr(1, nom.size() - 8);
}

bool utf8mi(std::string_view s) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const int32_t n = static_cast<int32_t>(s.size());
  for (int32_t i = 0; i < n;) {
    UChar32 c;
    U8_NEXT(p, i, n, c);
    if (c < 0) return false;
  }
  return true;
}

std::optional<std::string> utf8Oqi(const Path& fayl) {
  auto matn = readWholeFile(fayl);
  if (!matn || !utf8mi(*matn)) return std::nullopt;
  return matn;
}

void papkaniSinxla(const Path& papka) {
  const int fd = ::open(papka.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

Path ildiz() { return Yollar::hujjatlar(); }

bool isValidComponentName(std::string_view name) {
  if (name.empty() || name.size() > 255 || !utf8mi(name)) return false;
  for (const std::string& belgi : graphemes(name)) {
    const auto* p = reinterpret_cast<const uint8_t*>(belgi.data());
    const int32_t n = static_cast<int32_t>(belgi.size());
    bool birinchi = true;
    for (int32_t i = 0; i < n;) {
      UChar32 c;
      U8_NEXT(p, i, n, c);
      const uint32_t tur = U_GET_GC_MASK(c);
      const bool maqbul = birinchi ? (c == '-' || c == '_' || (tur & (U_GC_L_MASK | U_GC_N_MASK)) != 0)
                                   : (tur & U_GC_M_MASK) != 0;
      if (!maqbul) return false;
      birinchi = false;
    }
  }
  return true;
}

std::optional<Path> papka(std::string_view id) {
  if (!isValidComponentName(id)) return std::nullopt;
  return ildiz() / std::string(id);
}

std::variant<Hujjat, OmborXatosi> saqla(const Path& manba, double davomiylik, const std::vector<Segment>& segmentlar,
                                        Apostrof apostrof) {
  Hujjat h{secureRandomUuid(), manba.filename().string(), manba.string(), davomiylik, Clock::system().wall()};
  auto json = hujjatJson(h);
  if (!json) return posixXato(EINVAL, "davomiylik son emas");

  const Path root = ildiz();
  if (auto x = papkaYasa(root)) return *x;
  // Filled under a hidden name and renamed when whole, so a failure or a crash never leaves a
  // document folder half made.
  std::string andoza = (root / ".yangi-XXXXXX").string();
  if (!::mkdtemp(andoza.data())) return posixXato(errno, andoza + ": " + std::strerror(errno));
  const Path vaqtincha = andoza;

  auto yigish = [&]() -> std::optional<OmborXatosi> {
    if (auto x = papkaYasa(vaqtincha / "natijalar")) return x;
    if (auto x = faylYoz(vaqtincha / "segmentlar.json", segmentlarJson(segmentlar))) return x;
    if (auto x = faylYoz(vaqtincha / "xom.txt", xomMatn(segmentlar))) return x;
    if (auto x = faylYoz(vaqtincha / "matn.txt", chiroyliMatn(segmentlar, apostrof))) return x;
    if (auto x = faylYoz(vaqtincha / "hujjat.json", *json)) return x;
    if (::rename(vaqtincha.c_str(), (root / h.id).c_str()) != 0)
      return posixXato(errno, (root / h.id).string() + ": " + std::strerror(errno));
    return std::nullopt;
  };
  if (auto x = yigish()) {
    std::error_code ec;
    std::filesystem::remove_all(vaqtincha, ec);
    return *x;
  }
  papkaniSinxla(root);
  return h;
}

std::optional<Path> matnFayl(std::string_view id, MatnTuri tur) {
  auto p = papka(id);
  if (!p) return std::nullopt;
  return *p / (std::string(matnTuriQiymati(tur)) + ".txt");
}

std::optional<OmborXatosi> matnSaqla(std::string_view id, MatnTuri tur, std::string_view matn) {
  auto fayl = matnFayl(id, tur);
  if (!fayl) return nomXatosi(id);
  return faylYoz(*fayl, matn);
}

std::string matnOqi(std::string_view id, MatnTuri tur) { return matnOqiAniq(id, tur).value_or(std::string()); }

std::optional<std::string> matnOqiAniq(std::string_view id, MatnTuri tur) {
  auto fayl = matnFayl(id, tur);
  if (!fayl) return std::nullopt;
  return utf8Oqi(*fayl);
}

std::optional<OmborXatosi> natijaSaqla(std::string_view id, std::string_view amal, std::string_view matn) {
  if (!isValidComponentName(id) || !isValidComponentName(amal)) return nomXatosi(amal);
  const Path natijalar = ildiz() / std::string(id) / "natijalar";
  if (auto x = papkaYasa(natijalar)) return x;
  return faylYoz(natijalar / (std::string(amal) + ".md"), matn);
}

std::optional<std::string> natijaOqi(std::string_view id, std::string_view amal) {
  if (!isValidComponentName(id) || !isValidComponentName(amal)) return std::nullopt;
  return utf8Oqi(ildiz() / std::string(id) / "natijalar" / (std::string(amal) + ".md"));
}

std::vector<Hujjat> royxat() {
  std::error_code ec;
  std::vector<Path> papkalar;
  for (std::filesystem::directory_iterator it(ildiz(), ec), end; !ec && it != end; it.increment(ec))
    papkalar.push_back(it->path());
  std::sort(papkalar.begin(), papkalar.end());

  std::vector<Hujjat> natija;
  for (const Path& p : papkalar) {
    // No document lives under a name an id cannot have, such as a save still being filled.
    const std::string nom = p.filename().string();
    if (!isValidComponentName(nom)) continue;
    auto matn = readWholeFile(p / "hujjat.json");
    if (!matn) continue;
    auto h = hujjatniOqi(*matn);
    if (!h) continue;
    if (h->id != nom) {
      VumraLog::write("hujjatlar: «" + nom + "» papkasidagi hujjat.json boshqa id bilan (" + h->id +
                      ") — roʻyxatga olinmadi");
      continue;
    }
    natija.push_back(std::move(*h));
  }
  std::stable_sort(natija.begin(), natija.end(),
                   [](const Hujjat& a, const Hujjat& b) { return a.yaratilgan > b.yaratilgan; });
  return natija;
}

void sweepLeftovers() {
  const Path root = ildiz();
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) return;
  // Folders an older version made under the umask (0755) become private too.
  ::chmod(root.c_str(), 0700);
  std::vector<Path> papkalar;
  for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) papkalar.push_back(it->path());
  }
  for (const Path& p : papkalar) {
    const std::string nom = p.filename().string();
    if (nom.size() == 13 && nom.starts_with(".yangi-")) {
      std::filesystem::remove_all(p, ec);
      continue;
    }
    if (!isValidComponentName(nom)) continue;
    for (const Path& ichki : {p, p / "natijalar"}) {
      std::vector<Path> nishonlar;
      for (std::filesystem::directory_iterator it(ichki, ec), end; !ec && it != end; it.increment(ec)) {
        if (auto nishon = vaqtinchaNishon(it->path().filename().string())) nishonlar.push_back(ichki / *nishon);
      }
      ec.clear();
      for (const Path& nishon : nishonlar) removeStaleTemporaries(nishon);
    }
  }
}

void ochir(std::string_view id) {
  auto p = papka(id);
  if (!p) return;
  std::error_code ec;
  std::filesystem::remove_all(*p, ec);
}

void yozuvchiniOrnat(Yozuvchi y) {
  std::lock_guard lock(yozuvchiMu);
  yozuvchi = std::move(y);
}

}  // namespace zarvo::HujjatOmbori
