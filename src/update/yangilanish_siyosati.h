// YangilanishSiyosati: the pure rules of the update policy. They decide how versions rank, whether
// a mandatory update is demanded or already blocks dictation, when a check is due, how long to wait
// after a failed check and when a downloaded update may be installed without disturbing the user.
//
// Every rule takes all it needs as arguments, the present time included: none reads a clock, a
// setting or a file, none fails or throws, and all are safe on any thread. Malformed input maps to a
// value (a non-numeric version piece counts as 0). The signed-policy reader that shares this
// namespace is in update/siyosat_manifest.h; the release-note digest is in update/qisqa_izoh.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zarvo {

namespace YangilanishSiyosati {

// The mandatory-update state. `yukla` (an update may be offered) is never produced by these rules.
enum class Qaror { hech, yukla, ornat, blokla };

// The stored text of a state ("hech", "yukla", "ornat", "blokla") and back; other text gives none.
std::string_view matni(Qaror qaror);
std::optional<Qaror> qarorMatndan(std::string_view matn);

// Every number in a version text is capped at this value.
inline constexpr std::uint32_t kVersiyaRaqamChegarasi = 999'999'999;

// Ranks version text a against b: -1 when a is older, 0 when they rank equal, 1 when a is newer.
// Main parts compare number by number (1.2 equals 1.2.0); a pre-release ("1.2.3-beta.2", even an
// empty one after a trailing "-") ranks below the release; pre-release identifiers compare by runs
// of digits (by value) and of other bytes (bytewise), digit runs ranking below the others.
int taqqosla(std::string_view a, std::string_view b);

// Whether the text is three dot-separated runs of ASCII digits, optionally followed by "-" and a
// non-empty pre-release of ASCII letters, digits and dots.
bool versiyaFormatimi(std::string_view versiya);

// The mandatory state for the running version `joriy` under the demanded minimum `min` (empty: no
// demand), a grace period of `muhlatSoat` hours, the time the demand was first seen (`korilgan`,
// seconds since 1970; none counts as just now) and the present time `hozir` (seconds since 1970).
// `hech` when nothing is demanded or `joriy` reaches `min`; else `blokla` once the grace period has
// passed (a first-seen time in the future counts as just now), otherwise `ornat`. Out-of-range
// stored values are handled without overflow.
Qaror majburiyQaror(std::string_view joriy, std::string_view min, int muhlatSoat,
                    std::optional<std::int64_t> korilgan, std::int64_t hozir);

// Seconds to wait before retrying after `n` earlier consecutive failed checks: 900, 3,600 and
// 14,400 for n = 0, 1, 2; none (no retry) for any other n.
std::optional<double> qaytaUrinishKechikishi(int n);

// Whether a check is due: no success yet, the clock went back before the last success, or a day
// (86,400 s) has passed since it. Times are seconds since 1970.
bool uygonishdaTekshirish(std::optional<double> oxirgiMuvaffaqiyat, double hozir);

// Whether a downloaded update may be installed now. False while `band`; otherwise true once the
// time since the last dictation activity (infinite when there was none) reaches 120 s, or 60 s
// when the wait that began at `kutishBoshlandi` has lasted a day. All three times are seconds on
// one clock; the controller passes the monotonic clock so that a wall-clock change cannot stall it.
bool ornatishMumkinmi(bool band, std::optional<double> oxirgiFaollik, double kutishBoshlandi, double hozir);

}  // namespace YangilanishSiyosati

}  // namespace zarvo
