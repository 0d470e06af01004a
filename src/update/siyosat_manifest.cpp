/*
 * Turns a signed server reply into a Manifest, or into none at the first field that breaks a rule.
 * javobniTekshir opens the outer JSON, decodes the manifest and its signature from base64,
 * verifies the signature and only then hands those same bytes to manifestniAjrat. That function
 * checks content but no signature, so bytes straight from the network must enter through
 * javobniTekshir. File addresses pass through urlRuxsatmi, which ties them to a configured server.
 * Nothing is kept between calls.
 */
#include "update/siyosat_manifest.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "update/imzo.h"
#include "update/yangilanish_siyosati.h"

namespace zarvo::YangilanishSiyosati {

namespace {

using Json = nlohmann::json;

constexpr std::size_t kManzilChegarasi = 2048;
constexpr std::int64_t kHajmChegarasi = 1'000'000'000'000;

// Strict JSON: invalid text, and any top level other than an object, give none.
std::optional<Json> obyekt(std::string_view baytlar) {
  // The last argument turns exceptions off; invalid text then gives a discarded value, tested
  // below.
  Json j = Json::parse(baytlar.begin(), baytlar.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}

// The pointer leads into `obj` and is valid only while that object lives unchanged.
const Json* qiymat(const Json& obj, const char* kalit) {
  auto it = obj.find(kalit);
  return it == obj.end() ? nullptr : &*it;
}

// Null is passed on, so matn(qiymat(...)) gives null both for an absent key and for a value that
// is not a string.
const std::string* matn(const Json* q) {
  return q && q->is_string() ? &q->get_ref<const std::string&>() : nullptr;
}

// A whole number within [engKichik, engKatta]. An absent key gives `sukut`; booleans, strings,
// null and numbers with a fraction give none. The range is checked before any conversion.
std::optional<std::int64_t> butunSon(const Json* q, std::optional<std::int64_t> sukut, std::int64_t engKichik,
                                     std::int64_t engKatta) {
  // A caller that passes no `sukut` makes the key required, as faylniAjrat does for "hajm".
  if (!q) return sukut;
  // This test must come first, since is_number_integer is also true for unsigned values. Comparing
  // as unsigned keeps a number above INT64_MAX from wrapping to a negative one.
  if (q->is_number_unsigned()) {
    auto u = q->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(engKatta)) return std::nullopt;
    auto v = static_cast<std::int64_t>(u);
    return v >= engKichik ? std::optional(v) : std::nullopt;
  }
  if (q->is_number_integer()) {
    auto v = q->get<std::int64_t>();
    return v >= engKichik && v <= engKatta ? std::optional(v) : std::nullopt;
  }
  if (q->is_number_float()) {
    double d = q->get<double>();
    // 72.0 is taken as 72, while 72.5 is refused.
    if (!std::isfinite(d) || d != std::round(d)) return std::nullopt;
    // Converting a double outside the range of int64_t is undefined, so the limits come before the
    // cast. The largest limit used here, 10^12, is below 2^53 and so exact as a double.
    if (d < static_cast<double>(engKichik) || d > static_cast<double>(engKatta)) return std::nullopt;
    return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

bool sha256Formatimi(std::string_view s) {
  if (s.size() != 64) return false;
  for (char c : s) {
    // Uppercase digits are refused, so a digest has one spelling only.
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::optional<Fayl> faylniAjrat(const Json& q, const Serverlar& serverlar) {
  if (!q.is_object()) return std::nullopt;
  Fayl fayl;
  const std::string* url = matn(qiymat(q, "url"));
  if (!url || !urlRuxsatmi(*url, URLTuri::fayl, serverlar)) return std::nullopt;
  fayl.url = *url;
  auto hajm = butunSon(qiymat(q, "hajm"), std::nullopt, 1, kHajmChegarasi);
  if (!hajm) return std::nullopt;
  fayl.hajm = *hajm;
  const std::string* sha = matn(qiymat(q, "sha256"));
  if (!sha || !sha256Formatimi(*sha)) return std::nullopt;
  fayl.sha256 = *sha;
  const std::string* imzoMatni = matn(qiymat(q, "imzo"));
  if (!imzoMatni) return std::nullopt;
  auto imzo = qatiyBase64(*imzoMatni);
  // The length is that of the decoded bytes. Only the form of the file's signature is checked
  // here; it is not verified against the file.
  if (!imzo || imzo->size() != Imzo::kImzoUzunligi) return std::nullopt;
  fayl.imzo = std::move(*imzo);
  return fayl;
}

}  // namespace

std::optional<Manifest> javobniTekshir(std::string_view javob, std::string_view ochiqKalit,
                                       std::string_view platforma, const Serverlar& serverlar) {
  auto konvert = obyekt(javob);
  if (!konvert) return std::nullopt;
  const std::string* m = matn(qiymat(*konvert, "m"));
  const std::string* s = matn(qiymat(*konvert, "s"));
  if (!m || !s) return std::nullopt;
  auto manifest = qatiyBase64(*m);
  if (!manifest) return std::nullopt;
  auto imzo = qatiyBase64(*s);
  if (!imzo) return std::nullopt;
  // The signature covers the decoded bytes of "m", not the base64 text or the outer object, whose
  // other keys are ignored.
  if (!Imzo::ed25519Tekshir(ochiqKalit, *manifest, *imzo)) return std::nullopt;
  return manifestniAjrat(*manifest, platforma, serverlar);
}

std::optional<Manifest> manifestniAjrat(std::string_view baytlar, std::string_view platforma,
                                        const Serverlar& serverlar) {
  auto j = obyekt(baytlar);
  if (!j) return std::nullopt;
  Manifest m;

  const std::string* p = matn(qiymat(*j, "platforma"));
  // A correctly signed manifest made for another platform is refused here.
  if (!p || *p != platforma) return std::nullopt;
  m.platforma = platforma;

  const std::string* versiya = matn(qiymat(*j, "versiya"));
  if (!versiya || !versiyaFormatimi(*versiya)) return std::nullopt;
  m.versiya = *versiya;

  if (const Json* q = qiymat(*j, "min_versiya")) {
    const std::string* min = matn(q);
    // The minimum may equal the offered version but not exceed it: 2.2.0 is refused when the
    // manifest offers 2.1.0.
    if (!min || !versiyaFormatimi(*min) || taqqosla(*min, m.versiya) > 0) return std::nullopt;
    m.minVersiya = *min;
  }

  // The default of 72 stands only for an absent key; a present but invalid value refuses the whole
  // manifest. The upper limit also keeps the cast to int from losing anything.
  auto muhlat = butunSon(qiymat(*j, "majburiy_muhlat_soat"), 72, 0, 8760);
  if (!muhlat) return std::nullopt;
  m.muhlatSoat = static_cast<int>(*muhlat);

  auto foiz = butunSon(qiymat(*j, "tarqatish_foiz"), 100, 0, 100);
  if (!foiz) return std::nullopt;
  m.foiz = static_cast<int>(*foiz);

  if (const Json* q = qiymat(*j, "izoh")) {
    const std::string* izoh = matn(q);
    if (!izoh) return std::nullopt;
    m.izoh = *izoh;
  }

  // For other platforms "fayllar" is not read, and m.fayllar gets no entries.
  if (platforma == "win") {
    const Json* fayllar = qiymat(*j, "fayllar");
    if (!fayllar || !fayllar->is_object() || fayllar->empty()) return std::nullopt;
    for (const auto& [kalit, q] : fayllar->items()) {
      // One unknown key or one bad entry refuses the manifest, not just that file.
      if (kalit != "x64" && kalit != "arm64") return std::nullopt;
      auto fayl = faylniAjrat(q, serverlar);
      if (!fayl) return std::nullopt;
      m.fayllar.emplace(kalit, std::move(*fayl));
    }
  }
  return m;
}

bool urlRuxsatmi(std::string_view manzil, URLTuri turi, const Serverlar& serverlar) {
  const std::string& kelib = turi == URLTuri::fayl ? serverlar.yuklash : serverlar.statistika;
  // With an empty base the prefix would be a bare "/", which ties the address to no server.
  if (kelib.empty()) return false;
  // The slash ends the host name: without it the base "host" would also match "host.other/x".
  std::string oldi = kelib + "/";
  if (manzil.size() <= oldi.size() || manzil.size() > kManzilChegarasi) return false;
  if (manzil.substr(0, oldi.size()) != oldi) return false;

  std::string_view yol = manzil.substr(oldi.size());
  for (char c : yol) {
    // Leaving out "%", "?", "#" and the backslash means dots or slashes cannot be hidden by
    // encoding, and no query can follow.
    bool ruxsat = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '_' || c == '~' || c == '-' || c == '/';
    if (!ruxsat) return false;
  }
  std::size_t boshi = 0;
  for (;;) {
    std::size_t oxiri = yol.find('/', boshi);
    std::string_view bolak =
        yol.substr(boshi, oxiri == std::string_view::npos ? std::string_view::npos : oxiri - boshi);
    // "v1/a.gz" passes as "v1" and "a.gz"; "v1//a", "v1/../a" and "v1/" are refused, the last
    // because the part after its slash is empty.
    if (bolak.empty() || bolak == "." || bolak == "..") return false;
    if (oxiri == std::string_view::npos) return true;
    boshi = oxiri + 1;
  }
}

}  // namespace zarvo::YangilanishSiyosati
