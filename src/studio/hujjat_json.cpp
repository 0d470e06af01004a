/*
 * Builds and reads the JSON texts of a document. Writing goes through son() for numbers and yoz()
 * for the final text, while hujjatniOqi() checks every member before it builds a record, so a
 * caller gets a whole record or none.
 */
#include "studio/hujjat_json.h"

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "core/iso_sana.h"
#include "core/json_text.h"

namespace zarvo {
namespace {

using Json = nlohmann::ordered_json;

// Whole numbers are written without a fraction ("3", not "3.0"), as the format has them.
Json son(double v) {
  if (!std::isfinite(v)) return nullptr;
  // Below this bound a double holds every whole number exactly and the cast fits in 64 bits: 12.0
  // becomes 12, while 12.5 falls through.
  if (std::trunc(v) == v && std::fabs(v) < 9.0e15) return static_cast<std::int64_t>(v);
  return v;
}

std::string yoz(const Json& j, int indent) {
  return solidusniQochir(jsonText(j, indent));
}

}  // namespace

std::optional<std::string> hujjatJson(const Hujjat& h) {
  // son() would turn such a value into null, which hujjatniOqi() refuses, so no record is produced
  // at all.
  if (!std::isfinite(h.davomiylik)) return std::nullopt;
  Json j = Json::object();
  j["id"] = h.id;
  j["manbaNomi"] = h.manbaNomi;
  j["manbaYol"] = h.manbaYol;
  j["davomiylik"] = son(h.davomiylik);
  j["yaratilgan"] = isoSana(h.yaratilgan);
  return yoz(j, 2);
}

std::optional<Hujjat> hujjatniOqi(std::string_view json) {
  // With exceptions off, malformed text gives a discarded value, which is not an object and fails
  // the next check.
  const Json j = Json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (!j.is_object()) return std::nullopt;
  auto matn = [&](const char* kalit) -> const Json* {
    auto it = j.find(kalit);
    return it != j.end() && it->is_string() ? &*it : nullptr;
  };
  const Json* id = matn("id");
  const Json* nomi = matn("manbaNomi");
  const Json* yol = matn("manbaYol");
  const Json* sana = matn("yaratilgan");
  auto d = j.find("davomiylik");
  if (!id || !nomi || !yol || !sana || d == j.end() || !d->is_number()) return std::nullopt;
  // A number beyond double's range reads as infinity.
  const double davomiylik = d->get<double>();
  if (!std::isfinite(davomiylik) || davomiylik < 0) return std::nullopt;
  auto yaratilgan = isoSananiOqi(sana->get_ref<const std::string&>());
  if (!yaratilgan) return std::nullopt;
  return Hujjat{id->get<std::string>(), nomi->get<std::string>(), yol->get<std::string>(), davomiylik,
                *yaratilgan};
}

std::string segmentlarJson(const std::vector<Segment>& segmentlar) {
  Json arr = Json::array();
  for (const Segment& s : segmentlar) {
    Json e = Json::object();
    e["t0"] = son(s.t0);
    e["t1"] = son(s.t1);
    e["matn"] = s.matn;
    arr.push_back(std::move(e));
  }
  return yoz(arr, -1);
}

}  // namespace zarvo
