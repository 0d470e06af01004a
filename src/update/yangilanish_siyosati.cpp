/*
 * Ranks version texts and answers the timing questions of the update policy from its arguments
 * alone. taqqosla cuts a version at its first "-", compares the main numbers, and goes on to the
 * pre-release parts only when those are equal. majburiyQaror builds on that ranking to decide
 * whether a minimum version is demanded and whether its grace period is over. The helpers pass
 * around string views into the caller's text, so that text must live until the comparison returns.
 */
#include "update/yangilanish_siyosati.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace zarvo::YangilanishSiyosati {

namespace {

// Read in both directions by matni and qarorMatndan, so a new state needs its row here; without
// one matni answers "hech" for it.
constexpr std::array<std::pair<Qaror, std::string_view>, 4> kMatnlar{{
    {Qaror::hech, "hech"},
    {Qaror::yukla, "yukla"},
    {Qaror::ornat, "ornat"},
    {Qaror::blokla, "blokla"},
}};

constexpr double kKun = 86'400;

bool raqammi(char c) { return c >= '0' && c <= '9'; }

// The empty test matters: all_of is true for an empty range, and a missing piece would otherwise
// pass as a number.
bool faqatRaqamlar(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), raqammi); }

// Decimal value of a run of digits, capped so that no run can overflow.
std::uint32_t raqamQiymati(std::string_view raqamlar) {
  std::uint64_t qiymat = 0;
  for (char c : raqamlar) {
    qiymat = qiymat * 10 + static_cast<unsigned>(c - '0');
    // Tested after each digit, so the sum never exceeds 9,999,999,999 before it is cut. Numbers
    // above the cap rank equal: 1000000000 and 2000000000 both become 999999999.
    if (qiymat > kVersiyaRaqamChegarasi) return kVersiyaRaqamChegarasi;
  }
  return static_cast<std::uint32_t>(qiymat);
}

// Pieces between separators, empty ones kept ("1..2" gives three).
std::vector<std::string_view> bolaklar(std::string_view matn, char ajratgich) {
  std::vector<std::string_view> natija;
  std::size_t boshi = 0;
  for (;;) {
    std::size_t oxiri = matn.find(ajratgich, boshi);
    if (oxiri == std::string_view::npos) {
      natija.push_back(matn.substr(boshi));
      return natija;
    }
    natija.push_back(matn.substr(boshi, oxiri - boshi));
    // After a trailing separator this equals the text's size, and the next round adds one last
    // empty piece.
    boshi = oxiri + 1;
  }
}

struct VersiyaQismlari {
  std::string_view asosiy;
  std::optional<std::string_view> oldingi;  // the pre-release part; present even when empty
};

VersiyaQismlari qismlarga(std::string_view versiya) {
  // Only the first "-" divides: "1.2.3-beta-2" gives "1.2.3" and "beta-2".
  std::size_t chiziq = versiya.find('-');
  if (chiziq == std::string_view::npos) return {versiya, std::nullopt};
  return {versiya.substr(0, chiziq), versiya.substr(chiziq + 1)};
}

// The numbers of a main part; a piece that is not all digits counts as 0.
std::vector<std::uint32_t> raqamliBolaklar(std::string_view asosiy) {
  std::vector<std::uint32_t> natija;
  for (std::string_view bolak : bolaklar(asosiy, '.')) {
    natija.push_back(faqatRaqamlar(bolak) ? raqamQiymati(bolak) : 0);
  }
  return natija;
}

// Maximal runs of an identifier that are either all digits or all other bytes.
std::vector<std::string_view> parchalar(std::string_view identifikator) {
  // "beta12" gives "beta" and "12"; an empty identifier gives no runs. No run is empty, which lets
  // identifikatorTaqqosla read its first byte.
  std::vector<std::string_view> natija;
  std::size_t boshi = 0;
  while (boshi < identifikator.size()) {
    bool raqamli = raqammi(identifikator[boshi]);
    std::size_t oxiri = boshi + 1;
    while (oxiri < identifikator.size() && raqammi(identifikator[oxiri]) == raqamli) ++oxiri;
    natija.push_back(identifikator.substr(boshi, oxiri - boshi));
    boshi = oxiri;
  }
  return natija;
}

int belgi(auto farq) { return farq < 0 ? -1 : (farq > 0 ? 1 : 0); }

int identifikatorTaqqosla(std::string_view a, std::string_view b) {
  auto pa = parchalar(a);
  auto pb = parchalar(b);
  for (std::size_t i = 0; i < std::min(pa.size(), pb.size()); ++i) {
    bool ra = raqammi(pa[i][0]);
    bool rb = raqammi(pb[i][0]);
    int natija = 0;
    if (ra && rb) {
      // Widened to signed 64 bits because an unsigned difference would wrap: "beta2" against
      // "beta10" gives 2 - 10 = -8, so -1.
      natija = belgi(static_cast<std::int64_t>(raqamQiymati(pa[i])) - raqamQiymati(pb[i]));
    } else if (ra != rb) {
      natija = ra ? -1 : 1;
    } else {
      natija = belgi(pa[i].compare(pb[i]));
    }
    if (natija != 0) return natija;
  }
  // All shared runs are equal, so the shorter identifier is older: "beta" ranks below "beta2".
  return belgi(static_cast<std::int64_t>(pa.size()) - static_cast<std::int64_t>(pb.size()));
}

}  // namespace

std::string_view matni(Qaror qaror) {
  for (const auto& [q, m] : kMatnlar) {
    if (q == qaror) return m;
  }
  return "hech";
}

std::optional<Qaror> qarorMatndan(std::string_view matn) {
  for (const auto& [q, m] : kMatnlar) {
    if (m == matn) return q;
  }
  return std::nullopt;
}

int taqqosla(std::string_view a, std::string_view b) {
  VersiyaQismlari qa = qismlarga(a);
  VersiyaQismlari qb = qismlarga(b);

  auto ra = raqamliBolaklar(qa.asosiy);
  auto rb = raqamliBolaklar(qb.asosiy);
  for (std::size_t i = 0; i < std::max(ra.size(), rb.size()); ++i) {
    // A missing number counts as 0, which makes "1.2" and "1.2.0" equal.
    std::uint32_t x = i < ra.size() ? ra[i] : 0;
    std::uint32_t y = i < rb.size() ? rb[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }

  if (!qa.oldingi && !qb.oldingi) return 0;
  if (!qb.oldingi) return -1;
  if (!qa.oldingi) return 1;

  auto ia = bolaklar(*qa.oldingi, '.');
  auto ib = bolaklar(*qb.oldingi, '.');
  for (std::size_t i = 0; i < std::min(ia.size(), ib.size()); ++i) {
    if (int natija = identifikatorTaqqosla(ia[i], ib[i]); natija != 0) return natija;
  }
  // With equal leading identifiers the longer list is newer: "beta" ranks below "beta.1".
  return belgi(static_cast<std::int64_t>(ia.size()) - static_cast<std::int64_t>(ib.size()));
}

bool versiyaFormatimi(std::string_view versiya) {
  VersiyaQismlari q = qismlarga(versiya);
  auto asosiy = bolaklar(q.asosiy, '.');
  if (asosiy.size() != 3 || !std::all_of(asosiy.begin(), asosiy.end(), faqatRaqamlar)) return false;
  if (!q.oldingi) return true;
  auto ruxsat = [](char c) {
    return raqammi(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.';
  };
  return !q.oldingi->empty() && std::all_of(q.oldingi->begin(), q.oldingi->end(), ruxsat);
}

Qaror majburiyQaror(std::string_view joriy, std::string_view min, int muhlatSoat,
                    std::optional<std::int64_t> korilgan, std::int64_t hozir) {
  if (min.empty() || taqqosla(joriy, min) >= 0) return Qaror::hech;
  // Unsigned arithmetic keeps a tampered first-seen time from overflowing the difference.
  std::uint64_t otgan = 0;
  if (korilgan && *korilgan < hozir) {
    otgan = static_cast<std::uint64_t>(hozir) - static_cast<std::uint64_t>(*korilgan);
  }
  std::int64_t muhlat = static_cast<std::int64_t>(muhlatSoat) * 3600;
  // A grace period of zero or less blocks at once, even when no first-seen time is stored.
  if (muhlat <= 0) return Qaror::blokla;
  // 72 hours are 259,200 s: after 259,199 s the answer is still ornat, one second later it is
  // blokla.
  return otgan >= static_cast<std::uint64_t>(muhlat) ? Qaror::blokla : Qaror::ornat;
}

std::optional<double> qaytaUrinishKechikishi(int n) {
  switch (n) {
    case 0:
      return 900;
    case 1:
      return 3600;
    case 2:
      return 14'400;
    default:
      return std::nullopt;
  }
}

bool uygonishdaTekshirish(std::optional<double> oxirgiMuvaffaqiyat, double hozir) {
  // A success dated in the future counts as due; otherwise checks would stop until the clock
  // caught up with it.
  if (!oxirgiMuvaffaqiyat || hozir < *oxirgiMuvaffaqiyat) return true;
  return hozir - *oxirgiMuvaffaqiyat >= kKun;
}

bool ornatishMumkinmi(bool band, std::optional<double> oxirgiFaollik, double kutishBoshlandi, double hozir) {
  if (band) return false;
  if (!oxirgiFaollik) return true;
  // With the last activity 90 s ago, installing is refused during the first day of waiting and
  // allowed after it.
  double kerak = hozir - kutishBoshlandi >= kKun ? 60 : 120;
  return hozir - *oxirgiFaollik >= kerak;
}

}  // namespace zarvo::YangilanishSiyosati
