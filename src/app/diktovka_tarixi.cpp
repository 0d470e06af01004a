/*
 * Keeps the dictation list in one file by reading it whole, editing the rows in memory and writing
 * them all back. The three changing methods follow one order: mu_, then the lock file, then the
 * read, so that nothing can change between the read and the write. What the read could not take in
 * travels on as `buzuq` to the write, which must put that file aside before replacing it. The
 * outcome of each write is remembered under a mutex of its own, apart from the one held during
 * file work.
 */
#include "app/diktovka_tarixi.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "app/tarix_oquvchi.h"
#include "core/atomic_file.h"
#include "core/file_lock.h"
#include "core/vumra_log.h"
#include "platform/secure_random.h"

namespace zarvo {
namespace {

// The file's bytes; none when an entry cannot be written as JSON (a length that is not finite).
std::optional<std::string> kodla(const std::vector<DiktovkaYozuvi>& yozuvlar) {
  std::string out = "[";
  for (const auto& y : yozuvlar) {
    const auto qator = tarixQatoriMatni(y);
    if (!qator) return std::nullopt;
    // More than the bracket in `out` means a row is already there, so the comma goes before each
    // row but the first: no rows give "[]", two give "[a,b]".
    if (out.size() > 1) out += ',';
    out += *qator;
  }
  return out + "]";
}

}  // namespace

// The parameters take the length before the date, while the fields hold the date first. Both are
// double, so a swapped pair still compiles.
DiktovkaYozuvi::DiktovkaYozuvi(std::string matn_, double davomiylik_, double sana_, std::string id_)
    : id(std::move(id_)), matn(std::move(matn_)), sana(sana_), davomiylik(davomiylik_) {}

std::string DiktovkaYozuvi::yangiId() { return secureRandomUuid(); }

// The caller holds mu_; a caller that will write holds the lock file too.
OqilganTarix DiktovkaTarixi::oqiQulfda() const {
  auto fd = openRegularFile(fayl_);
  if (!fd) {
    // Nothing there: no history yet, also when the folder's place holds a file.
    OqilganTarix o;
    // A missing file leaves `buzuq` empty, so the next write has nothing to move aside. Any other
    // failure sets it, and yoz then moves away whatever stands there before it writes.
    if (fd.error().kind != OpenError::missing)
      o.buzuq = Error<TarixBuzilishi>{
          fd.error().kind == OpenError::notRegular ? TarixBuzilishi::oddiyFaylEmas : TarixBuzilishi::oqishXatosi,
          fd.error().text};
    return o;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(::fdopen(fd->get(), "rb"), &std::fclose);
  if (!f) return {{}, Error<TarixBuzilishi>{TarixBuzilishi::oqishXatosi, fayl_.string() + ": fdopen"}};
  // From here fclose closes the descriptor. Without the release it would be closed twice, and the
  // second close could hit a descriptor another thread has just opened.
  fd->release();
  return tarixniOqi(f.get(), chegara);
}

// Takes no lock file: a rewrite replaces the file in one step, so a reader meets either the old
// list or the new one. The damage report is dropped, as nothing is written here.
std::vector<DiktovkaYozuvi> DiktovkaTarixi::oqi() const {
  std::lock_guard lock(mu_);
  return oqiQulfda().yozuvlar;
}

DiktovkaTarixi::Natija DiktovkaTarixi::qoshish(const DiktovkaYozuvi& yozuv) {
  // A row the reader would take for damage is not written: the caller keeps the text elsewhere.
  if (const auto qator = tarixQatoriMatni(yozuv); qator && qator->size() > kTarixQatorBayt)
    return Error<Xato>{Xato::uzun, "matn tarix qatoriga sigʻmaydi (" + std::to_string(qator->size()) + " bayt)"};
  std::lock_guard lock(mu_);
  // Held until the method returns, and let go before mu_. Reading before this line could lose a
  // row that another process adds in between.
  FileLock qulf = boshqaJarayonlardanQulf(true);
  OqilganTarix o = oqiQulfda();
  o.yozuvlar.insert(o.yozuvlar.begin(), yozuv);
  // With 200 rows read, the insert makes 201 and the one at index 200, the oldest, is cut.
  if (o.yozuvlar.size() > chegara) o.yozuvlar.erase(o.yozuvlar.begin() + chegara, o.yozuvlar.end());
  return yozVaEslab(o.yozuvlar, o.buzuq);
}

DiktovkaTarixi::Natija DiktovkaTarixi::ochir(const std::string& id) {
  std::lock_guard lock(mu_);
  FileLock qulf = boshqaJarayonlardanQulf(false);
  OqilganTarix o = oqiQulfda();
  const auto it = std::find_if(o.yozuvlar.begin(), o.yozuvlar.end(), [&](const auto& y) { return y.id == id; });
  // Leaves without yozVaEslab, so a damaged file stays in place and yozishXatosi keeps its earlier
  // answer.
  if (it == o.yozuvlar.end()) return Error<Xato>{Xato::yoq, "tarixda bu yozuv yoʻq"};
  o.yozuvlar.erase(it);
  return yozVaEslab(o.yozuvlar, o.buzuq);
}

DiktovkaTarixi::Natija DiktovkaTarixi::tozala() {
  std::lock_guard lock(mu_);
  // The clean-up below asks whether this lock is held, because otherwise a temporary file may
  // belong to a write that another process is still making.
  FileLock qulf = boshqaJarayonlardanQulf(true);
  // A write killed midway left its copy of the dictated text under a temporary name.
  if (qulf.held()) removeStaleTemporaries(fayl_);
  // The rows are not needed, but the read is: it tells whether the file holds damage that must be
  // moved aside instead of overwritten.
  return yozVaEslab({}, oqiQulfda().buzuq);
}

FileLock DiktovkaTarixi::boshqaJarayonlardanQulf(bool papkaYarat) const {
  if (papkaYarat && fayl_.has_parent_path()) makeFolders(fayl_.parent_path());
  // The lock sits on a separate file because each rewrite puts a new file in the history's place,
  // and a lock on the old one would not stop a process that opens the new one.
  return FileLock(fayl_.parent_path() / ("." + fayl_.filename().string() + ".lock"));
}

DiktovkaTarixi::Natija DiktovkaTarixi::yoz(const std::vector<DiktovkaYozuvi>& yozuvlar,
                                           const std::optional<Error<TarixBuzilishi>>& buzuq) {
  if (fayl_.has_parent_path()) makeFolders(fayl_.parent_path());
  // Encoding comes before the move, so a list that cannot be written leaves a damaged file where
  // it was. One such entry stops the whole write.
  const auto bayt = kodla(yozuvlar);
  if (!bayt) return Error<Xato>{Xato::yozilmadi, "davomiylik son emas"};
  // Rows that could not be read are dropped by the rewrite: the file they are in is kept first.
  if (buzuq && !chetgaOl(*buzuq)) return Error<Xato>{Xato::yozilmadi, "buzuq tarix faylini chetga olib boʻlmadi"};
  // Mode 0600 keeps the dictated text from other users' accounts.
  const WriteResult yozildi = writeFileAtomically(fayl_, *bayt, 0600);
  if (!yozildi) {
    VumraLog::write("tarix fayli yozilmadi: " + yozildi.error().text);
    return Error<Xato>{Xato::yozilmadi, yozildi.error().text};
  }
  return {};
}

// Runs with mu_ held and takes holatMu_ only after the file work, so yozishXatosi waits for no
// more than this short assignment.
DiktovkaTarixi::Natija DiktovkaTarixi::yozVaEslab(const std::vector<DiktovkaYozuvi>& yozuvlar,
                                                 const std::optional<Error<TarixBuzilishi>>& buzuq) {
  Natija natija = yoz(yozuvlar, buzuq);
  std::lock_guard lock(holatMu_);
  if (natija) yozishXatosi_.reset();
  else yozishXatosi_ = natija.error();
  return natija;
}

// The task starts with no lock held, since the store's methods take mu_ themselves. The bare
// `this` stays valid because destroying navbat_ finishes its tasks while the other members still
// exist.
void DiktovkaTarixi::fondaBajar(std::function<void(DiktovkaTarixi&)> ish) {
  navbat_.async([this, ish = std::move(ish)] { ish(*this); });
}

std::optional<Error<DiktovkaTarixi::Xato>> DiktovkaTarixi::yozishXatosi() const {
  std::lock_guard lock(holatMu_);
  return yozishXatosi_;
}

bool DiktovkaTarixi::chetgaOl(const Error<TarixBuzilishi>& buzuq) {
  if (auto nishon = moveDamagedAside(fayl_)) {
    VumraLog::write("tarix faylida oʻqilmagan joy bor (" + buzuq.text + "), chetga olindi: " + nishon->filename().string());
    return true;
  }
  VumraLog::write("tarix faylida oʻqilmagan joy bor (" + buzuq.text + ") va uni chetga olib boʻlmadi (" +
                  std::strerror(errno) + "); tarix yozilmadi");
  return false;
}

}  // namespace zarvo
