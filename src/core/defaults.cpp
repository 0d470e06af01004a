/*
 * Keeps settings in a map under one mutex and writes the whole map to a JSON file when a setting
 * is put or removed. The constructor and reload() fill the map through parse(). The typed readers
 * go through object(), which copies the value out under the lock, so they convert without holding
 * it. put() and remove() change the map and save in one locked section, then call announce() once
 * the lock is released; what is announced is a change in the write failure, not a changed setting.
 */
#include "core/defaults.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "core/atomic_file.h"
#include "core/json_text.h"
#include "core/notifications.h"
#include "core/vumra_log.h"

namespace zarvo {
namespace {

using Json = nlohmann::json;

std::map<std::string, Defaults::Value> parse(const std::filesystem::path& file) {
  std::map<std::string, Defaults::Value> out;
  auto raw = readWholeFile(file);
  if (!raw || raw->empty()) return out;
  // With exceptions off, a syntax error gives a discarded value, which is not an object either, so
  // broken JSON and a valid non-object such as [1] take the same path.
  Json doc = Json::parse(*raw, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object()) {
    // Kept for the user instead of being overwritten by the first change.
    if (auto nishon = moveDamagedAside(file))
      VumraLog::write("sozlamalar fayli oʻqilmadi, chetga olindi: " + nishon->filename().string());
    else
      VumraLog::write("sozlamalar fayli oʻqilmadi va chetga olib boʻlmadi");
    return out;
  }
  // Nulls, nested objects and arrays with a non-text element match no branch and are left out of
  // the map. An empty array passes all_of and becomes an empty list.
  for (auto& [key, v] : doc.items()) {
    if (v.is_boolean()) out[key] = v.get<bool>();
    else if (v.is_number_integer()) out[key] = v.get<std::int64_t>();
    else if (v.is_number_float()) out[key] = v.get<double>();
    else if (v.is_string()) out[key] = v.get<std::string>();
    else if (v.is_array() && std::all_of(v.begin(), v.end(), [](const Json& e) { return e.is_string(); }))
      out[key] = v.get<std::vector<std::string>>();
  }
  return out;
}

// Number in a text, read as far as it goes ("12abc" is 12); none when it starts with no number.
std::optional<double> numberIn(const std::string& s) {
  const char* begin = s.c_str();
  char* end = nullptr;
  double d = std::strtod(begin, &end);
  // strtod also accepts "inf" and "nan", and turns "1e999" into infinity; isfinite() rejects all
  // three.
  if (end == begin || !std::isfinite(d)) return std::nullopt;
  return d;
}

}  // namespace

// file_ is declared before values_, so it is already set when parse() reads it.
Defaults::Defaults(std::filesystem::path file) : file_(std::move(file)), values_(parse(file_)) {}

std::optional<Defaults::Value> Defaults::object(const std::string& key) const {
  std::lock_guard lock(mu_);
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> Defaults::text(const std::string& key) const {
  auto v = object(key);
  if (!v) return std::nullopt;
  if (auto* s = std::get_if<std::string>(&*v)) return *s;
  if (auto* i = std::get_if<std::int64_t>(&*v)) return std::to_string(*i);
  if (auto* d = std::get_if<double>(&*v)) return Json(*d).dump();
  if (auto* b = std::get_if<bool>(&*v)) return *b ? "1" : "0";
  return std::nullopt;
}

double Defaults::real(const std::string& key) const {
  auto v = object(key);
  if (!v) return 0.0;
  if (auto* d = std::get_if<double>(&*v)) return *d;
  if (auto* i = std::get_if<std::int64_t>(&*v)) return static_cast<double>(*i);
  if (auto* b = std::get_if<bool>(&*v)) return *b ? 1.0 : 0.0;
  if (auto* s = std::get_if<std::string>(&*v)) return numberIn(*s).value_or(0.0);
  return 0.0;
}

std::int64_t Defaults::integer(const std::string& key) const {
  auto v = object(key);
  if (!v) return 0;
  if (auto* i = std::get_if<std::int64_t>(&*v)) return *i;
  // Other types go through real() and are cut toward zero: the text "12.9" gives 12.
  double d = real(key);
  // Converting a double beyond the 64-bit range is undefined, so the bounds sit just inside it;
  // the negated test also catches NaN.
  if (!(d > -9.2e18 && d < 9.2e18)) return 0;
  return static_cast<std::int64_t>(d);
}

bool Defaults::boolean(const std::string& key) const {
  auto v = object(key);
  if (!v) return false;
  if (auto* b = std::get_if<bool>(&*v)) return *b;
  if (auto* s = std::get_if<std::string>(&*v)) {
    std::string t;
    for (char c : *s) t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (t == "true" || t == "yes") return true;
    // A text that starts with no number, such as "no", counts as 0 and so as false; "2abc" is
    // true.
    return numberIn(t).value_or(0.0) != 0.0;
  }
  return real(key) != 0.0;
}

std::vector<std::string> Defaults::textList(const std::string& key) const {
  auto v = object(key);
  if (!v) return {};
  if (auto* list = std::get_if<std::vector<std::string>>(&*v)) return *list;
  return {};
}

void Defaults::put(const std::string& key, Value value) {
  bool changed;
  {
    // Saving under the same lock keeps file writes in the order of the map changes.
    std::lock_guard lock(mu_);
    values_[key] = std::move(value);
    changed = saveLocked();
  }
  announce(changed);
}

void Defaults::remove(const std::string& key) {
  bool changed = false;
  {
    std::lock_guard lock(mu_);
    if (values_.erase(key) > 0) changed = saveLocked();
  }
  announce(changed);
}

std::optional<std::string> Defaults::writeFailure() const {
  std::lock_guard lock(mu_);
  return writeFailure_;
}

void Defaults::announce(bool changed) {
  // mu_ must be free here: it is not recursive, so an observer reading this store during the post
  // would otherwise lock it twice.
  if (changed) NotificationCenter::shared().post(sozlamalarYozilishi);
}

void Defaults::reload() {
  // The file is read before locking, so other threads wait only for the swap.
  auto fresh = parse(file_);
  std::lock_guard lock(mu_);
  values_ = std::move(fresh);
}

bool Defaults::saveLocked() {
  Json doc = Json::object();
  for (const auto& [key, v] : values_) std::visit([&doc, &key = key](const auto& x) { doc[key] = x; }, v);
  makeFolders(file_.parent_path());
  // A failed write keeps the values in memory for this run; the next change tries again.
  std::optional<std::string> xato;
  if (auto yozildi = writeFileAtomically(file_, jsonText(doc, 2) + "\n", 0600); !yozildi) {
    xato = yozildi.error().text;
    VumraLog::write("sozlamalar yozilmadi: " + *xato);
  } else if (writeFailure_) {
    VumraLog::write("sozlamalar yana yozilyapti");
  }
  // True for none to an error, one error text to another, and an error to none; the same text
  // again, or a second success, gives false.
  if (xato == writeFailure_) return false;
  writeFailure_ = std::move(xato);
  return true;
}

}  // namespace zarvo
