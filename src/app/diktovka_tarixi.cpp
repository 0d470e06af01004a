#include "app/diktovka_tarixi.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/history_reader.h"
#include "core/atomic_file.h"
#include "core/file_lock.h"
#include "core/iso_sana.h"
#include "core/json_text.h"
#include "core/vumra_log.h"
#include "platform/secure_random.h"

namespace zarvo {
namespace {

using Json = nlohmann::ordered_json;

// The file's bytes; none when an entry cannot be written as JSON (a length that is not finite).
std::optional<std::string> kodla(const std::vector<DiktovkaYozuvi>& yozuvlar) {
  Json arr = Json::array();
  for (const auto& y : yozuvlar) {
    if (!std::isfinite(y.davomiylik)) return std::nullopt;
    Json e = Json::object();
    e["id"] = y.id;
    e["matn"] = y.matn;
    e["sana"] = isoSana(y.sana);
    // Whole lengths are written without a fraction ("3", not "3.0"), as the format always had them.
    if (std::trunc(y.davomiylik) == y.davomiylik && std::fabs(y.davomiylik) < 9.0e15)
      e["davomiylik"] = static_cast<std::int64_t>(y.davomiylik);
    else
      e["davomiylik"] = y.davomiylik;
    arr.push_back(std::move(e));
  }
  return solidusniQochir(jsonText(arr));
}

}  // namespace

DiktovkaYozuvi::DiktovkaYozuvi(std::string matn_, double davomiylik_, double sana_, std::string id_)
    : id(std::move(id_)), matn(std::move(matn_)), sana(sana_), davomiylik(davomiylik_) {}

std::string DiktovkaYozuvi::yangiId() { return secureRandomUuid(); }

DiktovkaTarixi::Oqilgan DiktovkaTarixi::oqiQulfda() const {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(fayl_.c_str(), "rbe"), &std::fclose);
  if (!f) {
    // Nothing there: no history yet, also when the folder's place holds a file.
    Oqilgan o;
    o.buzuq = errno != ENOENT && errno != ENOTDIR;
    return o;
  }
  HistoryRead o = readHistory(f.get(), chegara);
  return {std::move(o.yozuvlar), o.buzuq};
}

std::vector<DiktovkaYozuvi> DiktovkaTarixi::oqi() const {
  std::lock_guard lock(mu_);
  return oqiQulfda().yozuvlar;
}

bool DiktovkaTarixi::qoshish(const DiktovkaYozuvi& yozuv) {
  // A row the reader would take for damage is not written: the caller keeps the text elsewhere.
  if (const auto qator = kodla({yozuv}); qator && qator->size() - 2 > kHistoryRowBytes) {
    VumraLog::write("tarix fayli yozilmadi: matn tarix qatoriga sigʻmaydi (" + std::to_string(qator->size()) + " bayt)");
    return false;
  }
  std::lock_guard lock(mu_);
  FileLock qulf = boshqaJarayonlardanQulf(true);
  Oqilgan o = oqiQulfda();
  o.yozuvlar.insert(o.yozuvlar.begin(), yozuv);
  if (o.yozuvlar.size() > chegara) o.yozuvlar.erase(o.yozuvlar.begin() + chegara, o.yozuvlar.end());
  return yoz(o.yozuvlar, o.buzuq).ok();
}

DiktovkaTarixi::Natija DiktovkaTarixi::ochir(const std::string& id) {
  std::lock_guard lock(mu_);
  FileLock qulf = boshqaJarayonlardanQulf(false);
  Oqilgan o = oqiQulfda();
  const auto it = std::find_if(o.yozuvlar.begin(), o.yozuvlar.end(), [&](const auto& y) { return y.id == id; });
  if (it == o.yozuvlar.end()) return Error<Xato>{Xato::yoq, "tarixda bu yozuv yoʻq"};
  o.yozuvlar.erase(it);
  return yoz(o.yozuvlar, o.buzuq);
}

bool DiktovkaTarixi::tozala() {
  std::lock_guard lock(mu_);
  FileLock qulf = boshqaJarayonlardanQulf(true);
  // A write killed midway left its copy of the dictated text under a temporary name.
  if (qulf.held()) removeStaleTemporaries(fayl_);
  return yoz({}, oqiQulfda().buzuq).ok();
}

FileLock DiktovkaTarixi::boshqaJarayonlardanQulf(bool papkaYarat) const {
  if (papkaYarat && fayl_.has_parent_path()) makeFolders(fayl_.parent_path());
  return FileLock(fayl_.parent_path() / ("." + fayl_.filename().string() + ".lock"));
}

DiktovkaTarixi::Natija DiktovkaTarixi::yoz(const std::vector<DiktovkaYozuvi>& yozuvlar, bool buzuq) {
  if (fayl_.has_parent_path()) makeFolders(fayl_.parent_path());
  const auto bayt = kodla(yozuvlar);
  if (!bayt) return Error<Xato>{Xato::yozilmadi, "davomiylik son emas"};
  // Rows that could not be read are dropped by the rewrite: the file they are in is kept first.
  if (buzuq && !chetgaOl()) return Error<Xato>{Xato::yozilmadi, "buzuq tarix faylini chetga olib boʻlmadi"};
  const WriteResult yozildi = writeFileAtomically(fayl_, *bayt, 0600);
  if (!yozildi) {
    VumraLog::write("tarix fayli yozilmadi: " + yozildi.error().text);
    return Error<Xato>{Xato::yozilmadi, yozildi.error().text};
  }
  return {};
}

bool DiktovkaTarixi::chetgaOl() {
  if (auto nishon = buzuqniChetgaOl(fayl_)) {
    VumraLog::write("tarix faylida oʻqilmagan joy bor, chetga olindi: " + nishon->filename().string());
    return true;
  }
  VumraLog::write("tarix faylida oʻqilmagan joy bor va uni chetga olib boʻlmadi; tarix yozilmadi");
  return false;
}

}  // namespace zarvo
