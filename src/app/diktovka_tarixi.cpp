#include "app/diktovka_tarixi.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/atomic_file.h"
#include "core/file_lock.h"
#include "core/iso_sana.h"
#include "core/vumra_log.h"
#include "platform/secure_random.h"

namespace zarvo {
namespace {

using Json = nlohmann::ordered_json;

std::optional<std::vector<DiktovkaYozuvi>> ajrat(const std::string& matn) {
  const Json doc = Json::parse(matn, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_array()) return std::nullopt;
  std::vector<DiktovkaYozuvi> out;
  out.reserve(doc.size());
  for (const auto& e : doc) {
    if (!e.is_object()) return std::nullopt;
    auto id = e.find("id");
    auto m = e.find("matn");
    auto s = e.find("sana");
    auto d = e.find("davomiylik");
    if (id == e.end() || m == e.end() || s == e.end() || d == e.end()) return std::nullopt;
    if (!id->is_string() || !m->is_string() || !s->is_string() || !d->is_number()) return std::nullopt;
    auto sana = isoSananiOqi(s->get<std::string>());
    if (!sana) return std::nullopt;
    out.emplace_back(m->get<std::string>(), d->get<double>(), *sana, id->get<std::string>());
  }
  return out;
}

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
  return solidusniQochir(arr.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace

DiktovkaYozuvi::DiktovkaYozuvi(std::string matn_, double davomiylik_, double sana_, std::string id_)
    : id(std::move(id_)), matn(std::move(matn_)), sana(sana_), davomiylik(davomiylik_) {}

std::string DiktovkaYozuvi::yangiId() { return secureRandomUuid(); }

DiktovkaTarixi::Oqilgan DiktovkaTarixi::oqiQulfda() const {
  Oqilgan o;
  std::error_code ec;
  if (!std::filesystem::exists(fayl_, ec)) return o;
  auto matn = readWholeFile(fayl_);
  if (matn && matn->empty()) return o;
  if (auto yozuvlar = matn ? ajrat(*matn) : std::nullopt) o.yozuvlar = std::move(*yozuvlar);
  else o.buzuq = true;
  return o;
}

std::vector<DiktovkaYozuvi> DiktovkaTarixi::oqi() const {
  std::lock_guard lock(mu_);
  return oqiQulfda().yozuvlar;
}

bool DiktovkaTarixi::qoshish(const DiktovkaYozuvi& yozuv) {
  std::lock_guard lock(mu_);
  FileLock qulf = boshqaJarayonlardanQulf(true);
  Oqilgan o = oqiQulfda();
  o.yozuvlar.insert(o.yozuvlar.begin(), yozuv);
  if (o.yozuvlar.size() > chegara) o.yozuvlar.erase(o.yozuvlar.begin() + chegara, o.yozuvlar.end());
  return yoz(o.yozuvlar, o.buzuq);
}

bool DiktovkaTarixi::ochir(const std::string& id) {
  std::lock_guard lock(mu_);
  FileLock qulf = boshqaJarayonlardanQulf(false);
  Oqilgan o = oqiQulfda();
  for (auto it = o.yozuvlar.begin(); it != o.yozuvlar.end(); ++it) {
    if (it->id == id) {
      o.yozuvlar.erase(it);
      return yoz(o.yozuvlar, false);
    }
  }
  return false;
}

bool DiktovkaTarixi::tozala() {
  std::lock_guard lock(mu_);
  FileLock qulf = boshqaJarayonlardanQulf(true);
  // A write killed midway left its copy of the dictated text under a temporary name.
  if (qulf.held()) removeStaleTemporaries(fayl_);
  return yoz({}, oqiQulfda().buzuq);
}

FileLock DiktovkaTarixi::boshqaJarayonlardanQulf(bool papkaYarat) const {
  if (papkaYarat && fayl_.has_parent_path()) makeFolders(fayl_.parent_path());
  return FileLock(fayl_.parent_path() / ("." + fayl_.filename().string() + ".lock"));
}

bool DiktovkaTarixi::yoz(const std::vector<DiktovkaYozuvi>& yozuvlar, bool buzuq) {
  if (fayl_.has_parent_path()) makeFolders(fayl_.parent_path());
  const auto bayt = kodla(yozuvlar);
  if (!bayt) return false;
  if (buzuq && !chetgaOl()) return false;
  return writeFileAtomically(fayl_, *bayt, 0600).ok();
}

bool DiktovkaTarixi::chetgaOl() {
  if (auto nishon = buzuqniChetgaOl(fayl_)) {
    VumraLog::write("tarix fayli oʻqilmadi, chetga olindi: " + nishon->filename().string());
    return true;
  }
  VumraLog::write("tarix fayli oʻqilmadi va chetga olib boʻlmadi; tarix yozilmadi");
  return false;
}

}  // namespace zarvo
