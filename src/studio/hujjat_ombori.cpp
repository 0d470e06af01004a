/*
 * Keeps each document as a folder under one root. New documents, edited texts and background
 * answers are written by jobs on navbat_, while plain reads and natijaSaqla() work on the caller's
 * thread. An edited text waits in kutayotganMatnlar_, guarded by kutayotganMu_, until a job has
 * written it, and readers look there before the disk. Ids and action names must pass
 * nomYaroqlimi() before they become part of a path.
 */
#include "studio/hujjat_ombori.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "core/atomic_file.h"
#include "core/clock.h"
#include "core/text_units.h"
#include "core/vumra_log.h"
#include "engine/hujjat_matni.h"
#include "platform/secure_random.h"
#include "studio/hujjat_json.h"

namespace zarvo {
namespace {

using Path = HujjatOmbori::Path;
template <class T>
using Natija = HujjatOmbori::Natija<T>;

Error<OmborXatosi> faylXatosi(std::string xabar) { return {OmborXatosi::fayl, std::move(xabar)}; }

Error<OmborXatosi> nomXatosi(std::string_view nom) { return {OmborXatosi::nom, "Xato nomi: " + std::string(nom)}; }

// Creates the folder and its missing parents as 0700 whatever the umask; existing ones keep their
// mode.
Natija<void> papkaYasa(const Path& papka) {
  std::error_code ec;
  if (std::filesystem::is_directory(papka, ec)) return {};
  // The root folder is its own parent, so the second test ends the recursion there.
  if (papka.has_parent_path() && papka.parent_path() != papka) {
    if (auto x = papkaYasa(papka.parent_path()); !x) return x;
  }
  // The second check accepts a folder that someone else made after the first one.
  if (::mkdir(papka.c_str(), 0700) == 0 || std::filesystem::is_directory(papka, ec)) return {};
  return faylXatosi(papka.string() + ": " + std::strerror(errno));
}

// ".<name>.XXXXXX": a temporary of writeFileAtomically left by a killed writer; the target's name.
std::optional<std::string> vaqtinchaNishon(const std::string& nom) {
  // For ".matn.txt.Ab12Cd", 16 characters long, the second dot is at index 9 and the 8 characters
  // between the dots give "matn.txt". Nine is the length with a one-character name.
  if (nom.size() < 9 || nom[0] != '.' || nom[nom.size() - 7] != '.') return std::nullopt;
  return nom.substr(1, nom.size() - 8);
}

Natija<std::string> utf8Oqi(const Path& fayl) {
  auto matn = readWholeFile(fayl);
  if (!matn) return faylXatosi(fayl.string() + ": oʻqib boʻlmadi");
  if (!validUtf8(*matn)) return faylXatosi(fayl.string() + ": UTF-8 emas");
  return std::move(*matn);
}

// Flushes the folder's own entries, which syncing the files in it does not do. Failure is not
// reported.
void papkaniSinxla(const Path& papka) {
  const int fd = ::open(papka.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

WriteResult hujjatFayliniYoz(const Path& fayl, std::string_view data) { return writeFileAtomically(fayl, data, 0600); }

HujjatOmbori::HujjatOmbori(Path ildiz, Yozuvchi yozuvchi, const Clock& soat)
    : ildiz_(std::move(ildiz)), yozuvchi_(std::move(yozuvchi)), soat_(soat) {
  if (!yozuvchi_) throw std::invalid_argument("HujjatOmbori: yozuvchi boʻsh");
}

HujjatOmbori::~HujjatOmbori() {
  navbat_.sync([this] {
    std::vector<Path> yozilmagan;
    {
      // The keys are copied out first, because kutayotganMatnniYoz() takes the same lock and
      // erases entries from the map.
      std::lock_guard lock(kutayotganMu_);
      for (const auto& [fayl, matn] : kutayotganMatnlar_) yozilmagan.push_back(fayl);
    }
    for (const Path& fayl : yozilmagan) {
      if (kutayotganMatnniYoz(fayl)) continue;
      VumraLog::write("hujjatlar: «" + fayl.parent_path().filename().string() + "» hujjatining " +
                      fayl.filename().string() + " oʻzgarishlari diskka yozilmadi; faylda oxirgi saqlangan nusxasi qoldi");
    }
  });
}

// Writes one file of a document; the error carries the writer's description.
Natija<void> HujjatOmbori::faylYoz(const Path& fayl, std::string_view data) const {
  WriteResult yozildi = yozuvchi_(fayl, data);
  if (yozildi) return {};
  return faylXatosi(yozildi.error().text.empty() ? "yozib boʻlmadi: " + fayl.string() : yozildi.error().text);
}

// Accepts letters, digits, '-' and '_', each with combining marks if it has them; the length limit
// counts bytes. Dots and slashes are refused, so "..", "a/b" and the hidden ".yangi-" folders can
// never be ids, and a joined path stays inside its folder.
bool HujjatOmbori::nomYaroqlimi(std::string_view name) {
  if (name.empty() || name.size() > 255 || !validUtf8(name)) return false;
  for (const std::string& belgi : graphemes(name)) {
    const auto* p = reinterpret_cast<const uint8_t*>(belgi.data());
    const int32_t n = static_cast<int32_t>(belgi.size());
    bool birinchi = true;
    for (int32_t i = 0; i < n;) {
      UChar32 c;
      U8_NEXT(p, i, n, c);
      // The mask has one bit for each general category, so a single AND tests a whole group of
      // them.
      const uint32_t tur = U_GET_GC_MASK(c);
      const bool maqbul = birinchi ? (c == '-' || c == '_' || (tur & (U_GC_L_MASK | U_GC_N_MASK)) != 0)
                                   : (tur & U_GC_M_MASK) != 0;
      if (!maqbul) return false;
      birinchi = false;
    }
  }
  return true;
}

Natija<Path> HujjatOmbori::papka(std::string_view id) const {
  if (!nomYaroqlimi(id)) return nomXatosi(id);
  return ildiz_ / std::string(id);
}

Natija<Hujjat> HujjatOmbori::saqla(const Path& manba, double davomiylik, const std::vector<Segment>& segmentlar,
                                   Apostrof apostrof) {
  // Stays empty if the job did not run, and that is returned as an error.
  std::optional<Natija<Hujjat>> natija;
  navbat_.sync([&] { natija = yangisiniYoz(manba, davomiylik, segmentlar, apostrof); });
  if (!natija) return faylXatosi("hujjat yozilmadi");
  return std::move(*natija);
}

Natija<Hujjat> HujjatOmbori::yangisiniYoz(const Path& manba, double davomiylik, const std::vector<Segment>& segmentlar,
                                          Apostrof apostrof) const {
  Hujjat h{secureRandomUuid(), manba.filename().string(), manba.string(), davomiylik, soat_.wall()};
  // Built before anything touches the disk, so a duration that is not finite leaves no folder
  // behind.
  auto json = hujjatJson(h);
  if (!json) return faylXatosi("davomiylik son emas");

  const Path& root = ildiz_;
  if (auto x = papkaYasa(root); !x) return x.error();
  // Filled under a hidden name and renamed when whole, so a failure or a crash never leaves a
  // document folder half made.
  std::string andoza = (root / ".yangi-XXXXXX").string();
  // mkdtemp writes the real name over the X's in andoza, so the path is taken from it only
  // afterwards. The folder sits in the root itself, which lets the later rename move it in one
  // step.
  if (!::mkdtemp(andoza.data())) return faylXatosi(andoza + ": " + std::strerror(errno));
  const Path vaqtincha = andoza;

  auto yigish = [&]() -> Natija<void> {
    if (auto x = papkaYasa(vaqtincha / "natijalar"); !x) return x;
    if (auto x = faylYoz(vaqtincha / "segmentlar.json", segmentlarJson(segmentlar)); !x) return x;
    if (auto x = faylYoz(vaqtincha / "xom.txt", xomMatn(segmentlar)); !x) return x;
    if (auto x = faylYoz(vaqtincha / "matn.txt", chiroyliMatn(segmentlar, apostrof)); !x) return x;
    if (auto x = faylYoz(vaqtincha / "hujjat.json", *json); !x) return x;
    // Must stay the last step: from here on royxat() can find the document.
    if (::rename(vaqtincha.c_str(), (root / h.id).c_str()) != 0)
      return faylXatosi((root / h.id).string() + ": " + std::strerror(errno));
    return {};
  };
  if (auto x = yigish(); !x) {
    // Errors of the removal are dropped so that the caller gets the one that stopped the save.
    std::error_code ec;
    std::filesystem::remove_all(vaqtincha, ec);
    return x.error();
  }
  papkaniSinxla(root);
  return h;
}

Natija<Path> HujjatOmbori::matnFayl(std::string_view id, MatnTuri tur) const {
  auto p = papka(id);
  if (!p) return p;
  return *p / (std::string(matnTuriQiymati(tur)) + ".txt");
}

// Writes the newest waiting text, which may be later than the one that queued the job. If A, B and
// C are saved before the first job runs, that job writes C and the other two find nothing and
// succeed.
Natija<void> HujjatOmbori::kutayotganMatnniYoz(const Path& fayl) {
  std::shared_ptr<const std::string> eng;
  {
    std::lock_guard lock(kutayotganMu_);
    auto it = kutayotganMatnlar_.find(fayl);
    // An earlier job of this file already wrote the newest text.
    if (it == kutayotganMatnlar_.end()) return {};
    eng = it->second;
  }
  // The lock is not held during the write, so readers and new saves need not wait for the disk;
  // eng keeps this text alive if its entry is replaced.
  auto yozildi = faylYoz(fayl, *eng);
  if (!yozildi) {
    // Typing on a full disk fails every few hundred milliseconds: the log says when it starts.
    if (yozilmaganFayllar_.insert(fayl).second)
      VumraLog::write("hujjatlar: " + fayl.string() + " saqlanmadi: " + yozildi.error().text);
    // The entry stays in the map, so readers still get the text and a later job or the destructor
    // tries it again.
    return yozildi;
  }
  // Lets the next failure of this file be logged again.
  yozilmaganFayllar_.erase(fayl);
  std::lock_guard lock(kutayotganMu_);
  auto it = kutayotganMatnlar_.find(fayl);
  // Compares pointers, not contents: a text saved during the write is a new object and must stay
  // for its own job.
  if (it != kutayotganMatnlar_.end() && it->second == eng) kutayotganMatnlar_.erase(it);
  return {};
}

void HujjatOmbori::matnniFondaSaqla(std::string id, MatnTuri tur, std::string matn, YozuvQoli natija) {
  auto fayl = matnFayl(id, tur);
  if (!fayl) {
    // A bad name is also reported from the queue, so natija is never called inside this call.
    navbat_.async([x = fayl.error(), natija = std::move(natija)] {
      if (natija) natija(x);
    });
    return;
  }
  {
    std::lock_guard lock(kutayotganMu_);
    // Must happen before the job is queued; a job that finds no entry reports success without
    // writing.
    kutayotganMatnlar_[*fayl] = std::make_shared<const std::string>(std::move(matn));
  }
  navbat_.async([this, fayl = std::move(*fayl), natija = std::move(natija)] {
    auto yozildi = kutayotganMatnniYoz(fayl);
    if (natija) natija(yozildi);
  });
}

Natija<std::string> HujjatOmbori::matnOqiAniq(std::string_view id, MatnTuri tur) const {
  auto fayl = matnFayl(id, tur);
  if (!fayl) return fayl.error();
  {
    std::lock_guard lock(kutayotganMu_);
    if (auto it = kutayotganMatnlar_.find(*fayl); it != kutayotganMatnlar_.end()) return *it->second;
  }
  return utf8Oqi(*fayl);
}

// An unreadable text and an empty one look the same here; matnOqiAniq() tells them apart.
std::string HujjatOmbori::matnOqi(std::string_view id, MatnTuri tur) const {
  return matnOqiAniq(id, tur).value_or(std::string());
}

Natija<Path> HujjatOmbori::natijaFayl(std::string_view id, std::string_view amal) const {
  auto p = papka(id);
  if (!p) return p;
  if (!nomYaroqlimi(amal)) return nomXatosi(amal);
  return *p / "natijalar" / (std::string(amal) + ".md");
}

Natija<void> HujjatOmbori::natijaSaqla(std::string_view id, std::string_view amal, std::string_view matn) const {
  auto fayl = natijaFayl(id, amal);
  if (!fayl) return fayl.error();
  if (auto x = papkaYasa(fayl->parent_path()); !x) return x;
  return faylYoz(*fayl, matn);
}

// The strings are moved into the job, which runs after the caller has gone on. xato is called on
// the queue, and only for a failure.
void HujjatOmbori::natijaniFondaSaqla(std::string id, std::string amal, std::string matn, XatoQoli xato) {
  navbat_.async([this, id = std::move(id), amal = std::move(amal), matn = std::move(matn), xato = std::move(xato)] {
    auto x = natijaSaqla(id, amal, matn);
    if (x) return;
    VumraLog::write("hujjatlar: «" + amal + "» natijasi saqlanmadi: " + x.error().text);
    if (xato) xato(x.error());
  });
}

std::vector<Hujjat> HujjatOmbori::royxat() const {
  std::error_code ec;
  std::vector<Path> papkalar;
  for (std::filesystem::directory_iterator it(ildiz_, ec), end; !ec && it != end; it.increment(ec))
    papkalar.push_back(it->path());
  // Fixes the order of documents with equal times, which the stable sort below then keeps; the
  // file system's own order may vary.
  std::sort(papkalar.begin(), papkalar.end());

  std::vector<Hujjat> natija;
  for (const Path& p : papkalar) {
    // No document lives under a name an id cannot have, such as a save still being filled.
    const std::string nom = p.filename().string();
    if (!nomYaroqlimi(nom)) continue;
    auto matn = readWholeFile(p / "hujjat.json");
    if (!matn) continue;
    auto h = hujjatniOqi(*matn);
    if (!h) continue;
    // The other methods find the folder by id, so a record with a different id would lead them
    // elsewhere.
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

// tayyor is called on the queue, not on the caller's thread.
void HujjatOmbori::royxatniFondaOqi(std::function<void(std::vector<Hujjat>)> tayyor) {
  navbat_.async([this, tayyor = std::move(tayyor)] { tayyor(royxat()); });
}

// The job does nothing but own the list, so a long one is freed with the job rather than by the
// caller.
void HujjatOmbori::royxatniFondaQoyibYubor(std::vector<Hujjat> royxat) {
  if (royxat.empty()) return;
  navbat_.async([royxat = std::move(royxat)] {});
}

// Removes what interrupted writes left behind. A save in progress uses the same kind of hidden
// folder, so this must not run at the same time as one.
void HujjatOmbori::qoldiqlarniTozala() const {
  const Path& root = ildiz_;
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) return;
  // Folders an older version made under the umask (0755) become private too.
  ::chmod(root.c_str(), 0700);
  std::vector<Path> papkalar;
  for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    // is_directory() follows links, so links are excluded separately to keep the cleaning inside
    // the root.
    if (it->is_directory(ec) && !it->is_symlink(ec)) papkalar.push_back(it->path());
  }
  for (const Path& p : papkalar) {
    const std::string nom = p.filename().string();
    // Seven characters of prefix and the six filled in by mkdtemp make 13.
    if (nom.size() == 13 && nom.starts_with(".yangi-")) {
      std::filesystem::remove_all(p, ec);
      continue;
    }
    if (!nomYaroqlimi(nom)) continue;
    for (const Path& ichki : {p, p / "natijalar"}) {
      // Collected first, so that nothing is deleted from a folder while it is being listed.
      std::vector<Path> nishonlar;
      for (std::filesystem::directory_iterator it(ichki, ec), end; !ec && it != end; it.increment(ec)) {
        if (auto nishon = vaqtinchaNishon(it->path().filename().string())) nishonlar.push_back(ichki / *nishon);
      }
      ec.clear();
      for (const Path& nishon : nishonlar) removeStaleTemporaries(nishon);
    }
  }
}

}  // namespace zarvo
