#include "app/diktovka_tarixi.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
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

// Reads the array element by element as the parser meets it and stops at the start of element
// `chegara` + 1, so neither the time nor the memory depends on how many rows lie beyond the cap.
// Within what it reads the rules are strict: all four keys with their types and the exact date
// form, a key given twice counting by its last value.
class Oquvchi final : public nlohmann::json_sax<Json> {
 public:
  explicit Oquvchi(std::size_t chegara) : chegara_(chegara) {}

  std::vector<DiktovkaYozuvi> yozuvlar;
  // Stopped at the cap: what lies beyond it was not read.
  bool toldi = false;

  bool null() override { return qiymat(Tur::boshqa); }
  bool boolean(bool) override { return qiymat(Tur::boshqa); }
  bool number_integer(number_integer_t n) override { return son(double(n)); }
  bool number_unsigned(number_unsigned_t n) override { return son(double(n)); }
  bool number_float(number_float_t n, const string_t&) override { return son(n); }
  bool string(string_t& s) override {
    if (chuqurlik_ != 2) return qiymat(Tur::boshqa);
    if (Maydon* m = joriy_) {
      m->tur = Tur::matn;
      m->matn = std::move(s);
    }
    return true;
  }
  bool binary(binary_t&) override { return false; }

  bool start_object(std::size_t) override {
    if (chuqurlik_ == 1) {
      if (yozuvlar.size() == chegara_) {
        toldi = true;
        return false;
      }
      for (Maydon* m : {&id_, &matn_, &sana_, &davomiylik_}) *m = {};
      joriy_ = nullptr;
      chuqurlik_ = 2;
      return true;
    }
    return ichkari();
  }
  bool key(string_t& k) override {
    if (chuqurlik_ != 2) return true;
    joriy_ = k == "id"           ? &id_
             : k == "matn"       ? &matn_
             : k == "sana"       ? &sana_
             : k == "davomiylik" ? &davomiylik_
                                 : nullptr;
    return true;
  }
  bool end_object() override {
    if (--chuqurlik_ != 1) return true;
    if (id_.tur != Tur::matn || matn_.tur != Tur::matn || sana_.tur != Tur::matn || davomiylik_.tur != Tur::son)
      return false;
    const auto sana = isoSananiOqi(sana_.matn);
    if (!sana) return false;
    yozuvlar.emplace_back(std::move(matn_.matn), davomiylik_.son, *sana, std::move(id_.matn));
    return true;
  }
  bool start_array(std::size_t) override {
    if (chuqurlik_ == 0) {
      chuqurlik_ = 1;
      return true;
    }
    return ichkari();
  }
  bool end_array() override {
    --chuqurlik_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  enum class Tur { yoq, matn, son, boshqa };
  struct Maydon {
    Tur tur = Tur::yoq;
    std::string matn;
    double son = 0;
  };

  // A value that is not an element's field: only an element's fields may be scalars.
  bool qiymat(Tur tur) {
    if (chuqurlik_ != 2) return chuqurlik_ > 2;
    if (joriy_) joriy_->tur = tur;
    return true;
  }
  bool son(double n) {
    if (chuqurlik_ == 2 && joriy_) {
      joriy_->son = n;
      joriy_->tur = Tur::son;
      return true;
    }
    return qiymat(Tur::boshqa);
  }
  // An object or array inside an element: a field of the wrong type, or within an ignored key.
  bool ichkari() {
    if (chuqurlik_ < 2) return false;
    if (chuqurlik_ == 2 && joriy_) joriy_->tur = Tur::boshqa;
    ++chuqurlik_;
    return true;
  }

  const std::size_t chegara_;
  // 0 before the array, 1 inside it, 2 inside an element, more inside a value of an element.
  int chuqurlik_ = 0;
  Maydon id_, matn_, sana_, davomiylik_;
  Maydon* joriy_ = nullptr;
};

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
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(fayl_.c_str(), "rbe"), &std::fclose);
  if (!f) {
    // Nothing there: no history yet, also when the folder's place holds a file.
    o.buzuq = errno != ENOENT && errno != ENOTDIR;
    return o;
  }
  const int birinchi = std::fgetc(f.get());
  if (birinchi == EOF) {
    o.buzuq = std::ferror(f.get());
    return o;
  }
  std::ungetc(birinchi, f.get());
  Oquvchi oquvchi(chegara);
  const bool butun = Json::sax_parse(f.get(), &oquvchi);
  if ((butun || oquvchi.toldi) && !std::ferror(f.get())) o.yozuvlar = std::move(oquvchi.yozuvlar);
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
  const WriteResult yozildi = writeFileAtomically(fayl_, *bayt, 0600);
  if (!yozildi) VumraLog::write("tarix fayli yozilmadi: " + yozildi.error().text);
  return yozildi.ok();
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
