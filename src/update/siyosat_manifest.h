// The signed update policy: its envelope, the manifest inside it and the rule for the addresses it
// may name. The update controller fetches the envelope from the statistics server and acts on the
// manifest; this file only reads and checks.
//
// Envelope: a JSON object whose "m" is strict Base64 of the manifest's JSON bytes and whose "s" is
// strict Base64 of the 64-byte Ed25519 signature over exactly those decoded bytes. Manifest keys,
// checked in this order: "platforma" (must equal the caller's platform), "versiya" (well-formed),
// "min_versiya" (well-formed and not above "versiya"; default empty), "majburiy_muhlat_soat"
// (whole number 0..8760; default 72), "tarqatish_foiz" (0..100; default 100), "izoh" (text;
// default empty) and, for the "win" platform only, "fayllar" (non-empty; keys "x64"/"arm64"; each
// value a file object). A whole number is a JSON number with an integral value (72.0 counts, 72.5,
// "72", true and null do not); only an absent key takes its default. Other keys are ignored.
//
// None of these functions keeps state, logs or throws: any broken rule gives none (or false).
// Safe on any thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zarvo::YangilanishSiyosati {

// The platform this build asks the policy for.
inline constexpr std::string_view kPlatforma = "linux";

// What an address is meant to reach: an update file on the download server, or a policy manifest
// on the statistics server.
enum class URLTuri { fayl, manifest };

// The HTTPS origins ("https://host", no trailing "/") that addresses must lie on.
struct Serverlar {
  std::string yuklash;
  std::string statistika;
};

// One downloadable file of a "win" manifest.
struct Fayl {
  std::string url;
  std::int64_t hajm = 0;  // exact size in bytes, 1 to 10^12
  std::string sha256;     // 64 lower-case hex characters
  std::string imzo;       // the 64 bytes of its Ed25519 signature

  bool operator==(const Fayl&) const = default;
};

struct Manifest {
  std::string platforma{};
  std::string versiya{};
  std::string minVersiya{};  // empty when the policy demands no minimum
  int muhlatSoat = 72;
  int foiz = 100;
  std::string izoh{};
  std::map<std::string, Fayl> fayllar{};  // "x64"/"arm64"; empty except for "win"

  bool operator==(const Manifest&) const = default;
};

// The whole check of one policy answer body: envelope, signature under the 32-byte Ed25519
// `ochiqKalit`, then the manifest for `platforma`.
std::optional<Manifest> javobniTekshir(std::string_view javob, std::string_view ochiqKalit,
                                       std::string_view platforma, const Serverlar& serverlar);

// The manifest in bytes whose signature has already been verified.
std::optional<Manifest> manifestniAjrat(std::string_view manifest, std::string_view platforma,
                                        const Serverlar& serverlar);

// Whether `manzil` may be used for `turi`: it must start with the right server's origin and "/",
// be at most 2,048 bytes, and continue with path pieces of ASCII letters, digits, ".", "_", "~" and
// "-" separated by single "/" (no empty, "." or ".." piece; no query, fragment, escape or port).
bool urlRuxsatmi(std::string_view manzil, URLTuri turi, const Serverlar& serverlar);

}  // namespace zarvo::YangilanishSiyosati
