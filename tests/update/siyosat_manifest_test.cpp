/*
 * Tests the checks an update server's answer passes before it counts as a manifest, from the
 * inside out: the Ed25519 check and strict Base64, then the envelope, then the manifest's own
 * fields, the per-file entries and the download addresses. An envelope holds the manifest as
 * Base64 in "m" and, in "s", a signature over the decoded bytes. Many cases take a valid input and
 * break one thing, so that a refusal can only come from that rule. Apart from one published test
 * vector, keys are made fresh and signatures computed at run time.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <nlohmann/json.hpp>

#include "update/imzo.h"
#include "update/siyosat_manifest.h"
#include "imzo_yordamchi.h"

namespace zarvo::YangilanishSiyosati {
namespace {

using Json = nlohmann::json;
using test::base64;
using test::KalitJufti;

// The order matters: files are accepted only from the first server and manifests only from the
// second, as the UrlRuxsatmi table shows.
const Serverlar kServerlar{"https://yuklash.test", "https://stat.test"};

// Takes plain hex of even length without separators: two digits make one byte, so the 64 digits of
// a public key give 32 bytes.
std::string hexdan(std::string_view hex) {
  std::string natija(hex.size() / 2, '\0');
  sodium_hex2bin(reinterpret_cast<unsigned char*>(natija.data()), natija.size(), hex.data(), hex.size(),
                 nullptr, nullptr, nullptr);
  return natija;
}

// Builds the manifest as text, so that cases can hold spellings a JSON object would not keep, such
// as 1e300 or a stray 0xFF byte. The addition goes in before the closing brace and must therefore
// be empty or start with a comma.
std::string linuxManifest(std::string_view qoshimcha = "") {
  return std::string(R"({"platforma":"linux","versiya":"1.4.0")") + std::string(qoshimcha) + "}";
}

TEST(Imzo, VerifiesTheRfc8032VectorAndRefusesBadLengths) {
  // This key and signature belong to the empty message, so the same pair must fail for "x".
  std::string kalit = hexdan("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  std::string imzo = hexdan(
      "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
      "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
  EXPECT_TRUE(Imzo::ed25519Tekshir(kalit, "", imzo));
  EXPECT_FALSE(Imzo::ed25519Tekshir(kalit, "x", imzo));

  KalitJufti k;
  std::string s = k.imzola("xabar");
  EXPECT_TRUE(Imzo::ed25519Tekshir(k.ochiq, "xabar", s));
  // A public key has 32 bytes and a signature 64; each is tried one byte short and one byte long.
  // libsodium takes bare pointers here, so without a length check the short ones would be read
  // past their end and the long ones would pass on their first bytes.
  EXPECT_FALSE(Imzo::ed25519Tekshir(k.ochiq.substr(0, 31), "xabar", s));
  EXPECT_FALSE(Imzo::ed25519Tekshir(k.ochiq + "x", "xabar", s));
  EXPECT_FALSE(Imzo::ed25519Tekshir(k.ochiq, "xabar", s.substr(0, 63)));
  EXPECT_FALSE(Imzo::ed25519Tekshir(k.ochiq, "xabar", s + "x"));
  // A fresh key of the right length: only the signature itself can refuse this one.
  EXPECT_FALSE(Imzo::ed25519Tekshir(KalitJufti().ochiq, "xabar", s));
}

TEST(Imzo, Base64IsStrict) {
  EXPECT_EQ(qatiyBase64("YWJj"), "abc");
  EXPECT_EQ(qatiyBase64("YWI="), "ab");
  // Empty text is valid and decodes to an empty value, which is not the same as the nullopt of a
  // refusal.
  EXPECT_EQ(qatiyBase64(""), "");
  // Missing, surplus or misplaced padding, white space and the URL-safe alphabet are all refused.
  // "YWK=" is refused for its spare bits: three characters carry 18 bits for two bytes, and the
  // two left over must be zero. "I" is 8 (001000) and passes above, "K" is 10 (001010) and does
  // not.
  for (const char* yomon :
       {"YWI", "YW\nJj", "YWJj\n", " YWJj", "YW Jj", "YWJj=", "YW=J", "YWJ-", "YW_j", "YWK=",
        // libsodium alone reads every byte from 0x80 up as "/".
        "YWJ\xBF", "\xA6\xBE\x9E\xBA", "YW\xC2\xBF"}) {
    EXPECT_FALSE(qatiyBase64(yomon).has_value()) << yomon;
  }
}

TEST(JavobniTekshir, AcceptsOnlyAnEnvelopeSignedOverTheManifestBytes) {
  KalitJufti k;
  // Kept as one string because the signature covers these exact bytes; the same manifest with
  // other spacing would need another signature.
  const std::string manifest = linuxManifest();
  const std::string m = base64(manifest);
  const std::string s = base64(k.imzola(manifest));

  Manifest kutilgan{.platforma = "linux", .versiya = "1.4.0"};
  EXPECT_EQ(javobniTekshir(k.konvert(manifest), k.ochiq, "linux", kServerlar), kutilgan);
  // Members the envelope does not know are ignored.
  EXPECT_EQ(javobniTekshir(Json{{"s", s}, {"m", m}, {"boshqa", {1, 2}}}.dump(), k.ochiq, "linux", kServerlar),
            kutilgan);

  // A valid manifest in its own right, since a minimum equal to the version is allowed. Paired
  // with the signature of the other manifest it can only fail on the signature.
  std::string boshqaManifest = linuxManifest(R"(,"min_versiya":"1.4.0")");
  const std::string yomonlar[] = {
      "",
      "not json",
      "[]",
      R"("m")",
      Json{{"m", m}}.dump(),
      Json{{"s", s}}.dump(),
      Json{{"m", m}, {"s", 5}}.dump(),
      Json{{"m", nullptr}, {"s", s}}.dump(),
      Json::array({m, s}).dump(),
      // Signed over the Base64 text rather than the bytes.
      Json{{"m", m}, {"s", base64(k.imzola(m))}}.dump(),
      // Signed by another key, or over other bytes.
      KalitJufti().konvert(manifest),
      Json{{"m", base64(boshqaManifest)}, {"s", s}}.dump(),
      // A signature of 63 bytes, and Base64 with a line break or without its padding.
      Json{{"m", m}, {"s", base64(k.imzola(manifest).substr(0, 63))}}.dump(),
      Json{{"m", m.substr(0, 20) + "\n" + m.substr(20)}, {"s", s}}.dump(),
      Json{{"m", m}, {"s", s.substr(0, s.size() - 2)}}.dump(),
      // A well-signed manifest for another platform.
      k.konvert(R"({"platforma":"win","versiya":"1.4.0"})"),
      k.konvert(R"({"platforma":"mac","versiya":"1.4.0"})"),
  };
  for (const auto& javob : yomonlar) {
    EXPECT_FALSE(javobniTekshir(javob, k.ochiq, "linux", kServerlar).has_value()) << javob;
  }
  // A public key of the wrong length refuses even a correctly signed envelope.
  EXPECT_FALSE(javobniTekshir(k.konvert(manifest), k.ochiq.substr(0, 31), "linux", kServerlar).has_value());
  EXPECT_FALSE(javobniTekshir(k.konvert(manifest), k.ochiq + "x", "linux", kServerlar).has_value());
}

TEST(ManifestniAjrat, DefaultsAndAcceptedValues) {
  struct Holat {
    std::string json;
    Manifest natija;
  };
  // An expected value that leaves a field out stands for its default, so the rows with 100.0
  // percent and 72.0 hours also fix the defaults at 100 and 72. Whole numbers may be written as
  // fractions, -0.0 counts as 0, and "fayllar" is not looked at for Linux.
  const Holat holatlar[] = {
      {linuxManifest(), {.platforma = "linux", .versiya = "1.4.0"}},
      {linuxManifest(R"(,"min_versiya":"1.4.0","majburiy_muhlat_soat":0,"tarqatish_foiz":0,"izoh":"Tez",)"
                     R"("fayllar":"garbage","boshqa":null)"),
       {.platforma = "linux",
        .versiya = "1.4.0",
        .minVersiya = "1.4.0",
        .muhlatSoat = 0,
        .foiz = 0,
        .izoh = "Tez"}},
      {linuxManifest(R"(,"min_versiya":"1.3.9-rc.1","majburiy_muhlat_soat":8760,"tarqatish_foiz":100.0)"),
       {.platforma = "linux", .versiya = "1.4.0", .minVersiya = "1.3.9-rc.1", .muhlatSoat = 8760}},
      {linuxManifest(R"(,"majburiy_muhlat_soat":72.0,"tarqatish_foiz":-0.0,"izoh":"")"),
       {.platforma = "linux", .versiya = "1.4.0", .foiz = 0}},
  };
  for (const auto& h : holatlar) EXPECT_EQ(manifestniAjrat(h.json, "linux", kServerlar), h.natija) << h.json;
}

TEST(ManifestniAjrat, RefusesAnyBrokenRule) {
  // An optional field may be left out, but once present it must be valid: null does not count as
  // absent. The number cases guard against lossy conversions: true would turn into 1, 72.5 into
  // 72, and 18446744073709551615 (2^64 - 1) into -1 as a signed 64-bit value. The minimum may not
  // exceed the version, and 1.4.1-beta already lies above 1.4.0.
  const std::string yomonlar[] = {
      "",
      "[]",
      "5",
      R"({"platforma":"linux","versiya":"1.4.0"} x)",
      R"({"versiya":"1.4.0"})",
      R"({"platforma":"Linux","versiya":"1.4.0"})",
      R"({"platforma":5,"versiya":"1.4.0"})",
      R"({"platforma":"linux"})",
      R"({"platforma":"linux","versiya":"1.4"})",
      R"({"platforma":"linux","versiya":140})",
      linuxManifest(",\"izoh\":\"\xff\""),  // not UTF-8
      linuxManifest(R"(,"min_versiya":"")"),
      linuxManifest(R"(,"min_versiya":null)"),
      linuxManifest(R"(,"min_versiya":"1.5.0")"),
      linuxManifest(R"(,"min_versiya":"1.4.1-beta")"),
      linuxManifest(R"(,"min_versiya":"v1.0.0")"),
      linuxManifest(R"(,"majburiy_muhlat_soat":8761)"),
      linuxManifest(R"(,"majburiy_muhlat_soat":-1)"),
      linuxManifest(R"(,"majburiy_muhlat_soat":72.5)"),
      linuxManifest(R"(,"majburiy_muhlat_soat":"72")"),
      linuxManifest(R"(,"majburiy_muhlat_soat":true)"),
      linuxManifest(R"(,"majburiy_muhlat_soat":null)"),
      linuxManifest(R"(,"majburiy_muhlat_soat":1e300)"),
      linuxManifest(R"(,"majburiy_muhlat_soat":18446744073709551615)"),
      linuxManifest(R"(,"majburiy_muhlat_soat":[72])"),
      linuxManifest(R"(,"tarqatish_foiz":101)"),
      linuxManifest(R"(,"tarqatish_foiz":-1)"),
      linuxManifest(R"(,"izoh":5)"),
      linuxManifest(R"(,"izoh":null)"),
  };
  for (const auto& json : yomonlar)
    EXPECT_FALSE(manifestniAjrat(json, "linux", kServerlar).has_value()) << json;
}

// The per-file entries that only a "win" manifest carries.
class WinFayllar : public ::testing::Test {
 protected:
  // A valid entry for the other helpers to damage. The signature is filler of the right length,
  // which is enough because parsing does not verify it against any file. The nested braces become
  // a JSON object since each inner pair starts with a string.
  Json fayl(std::string_view nom) {
    return {{"url", "https://yuklash.test/zarvo/1.4.0/" + std::string(nom) + ".zip"},
            {"hajm", 123},
            {"sha256", std::string(64, 'a')},
            {"imzo", base64(std::string(64, '\x07'))}};
  }
  std::optional<Manifest> ajrat(const Json& fayllar) {
    Json m{{"platforma", "win"}, {"versiya", "1.4.0"}, {"fayllar", fayllar}};
    return manifestniAjrat(m.dump(), "win", kServerlar);
  }
  // Parses a manifest whose only entry, x64, has one field replaced. A discarded value means
  // "remove the field", which leaves null free to be an ordinary value.
  std::optional<Manifest> biriBilan(const char* kalit, const Json& qiymat) {
    Json f = fayl("x64");
    if (qiymat.is_discarded()) {
      f.erase(kalit);
    } else {
      f[kalit] = qiymat;
    }
    return ajrat({{"x64", f}});
  }
};

TEST_F(WinFayllar, ReadsEveryFileEntry) {
  auto m = ajrat({{"x64", fayl("x64")}, {"arm64", fayl("arm64")}});
  ASSERT_TRUE(m.has_value());
  ASSERT_EQ(m->fayllar.size(), 2u);
  // The signature is stored decoded, as 64 raw bytes rather than as Base64 text.
  EXPECT_EQ(m->fayllar.at("arm64"), (Fayl{"https://yuklash.test/zarvo/1.4.0/arm64.zip", 123,
                                          std::string(64, 'a'), std::string(64, '\x07')}));
  // The largest size allowed; one byte more is refused in the next test.
  EXPECT_EQ(biriBilan("hajm", 1'000'000'000'000)->fayllar.at("x64").hajm, 1'000'000'000'000);
  EXPECT_EQ(biriBilan("sha256", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef")
                ->fayllar.at("x64")
                .sha256.size(),
            64u);
}

TEST_F(WinFayllar, OneBadEntryRefusesTheManifest) {
  EXPECT_FALSE(ajrat(Json::object()).has_value());
  EXPECT_FALSE(ajrat(Json::array({fayl("x64")})).has_value());
  // Both entries are well formed, but "arm" is not an accepted name, and one such name refuses the
  // whole manifest.
  EXPECT_FALSE(ajrat({{"x64", fayl("x64")}, {"arm", fayl("arm")}}).has_value());
  EXPECT_FALSE(ajrat({{"x64", 5}}).has_value());
  EXPECT_FALSE(manifestniAjrat(R"({"platforma":"win","versiya":"1.4.0"})", "win", kServerlar).has_value());

  const Json yoq = Json(Json::value_t::discarded);
  // Sizes run from 1 to 1'000'000'000'000, and a hash is exactly 64 lower-case hex digits. In the
  // signature with a line break the two halves add up to the right 64 bytes, so it is the strict
  // Base64 that refuses it.
  const std::pair<const char*, Json> yomonlar[] = {
      {"url", yoq},
      {"url", "https://stat.test/zarvo/x64.zip"},
      {"url", "https://yuklash.test/zarvo/x64.zip?v=1"},
      {"hajm", yoq},
      {"hajm", 0},
      {"hajm", 1'000'000'000'001},
      {"hajm", "123"},
      {"hajm", 12.5},
      {"sha256", std::string(64, 'A')},
      {"sha256", std::string(63, 'a')},
      {"sha256", std::string(65, 'a')},
      {"sha256", std::string(63, 'a') + "g"},
      {"imzo", base64(std::string(65, '\x07'))},
      {"imzo", base64(std::string(63, '\x07'))},
      {"imzo", base64(std::string(32, '\x07')) + "\n" + base64(std::string(32, '\x07'))},
      {"imzo", 5},
  };
  for (const auto& [kalit, qiymat] : yomonlar) {
    EXPECT_FALSE(biriBilan(kalit, qiymat).has_value()) << kalit << " = " << qiymat.dump();
  }
}

TEST(UrlRuxsatmi, OnlyPlainPathsOnTheRightServer) {
  const std::string p = "https://yuklash.test/";
  struct Holat {
    std::string manzil;
    URLTuri turi;
    bool natija;
  };
  // The server is compared as exact text up to the slash, so another case, a port, a user part or
  // a longer host name fails. Path segments may not be empty, "." or "..", though "..." is an
  // ordinary name. The last two rows test the length limit: p has 21 characters, so 2027 more make
  // the permitted 2048.
  const Holat holatlar[] = {
      {p, URLTuri::fayl, false},
      {p + "a/b.zip", URLTuri::fayl, true},
      {p + "A-Z_0.9~x/...", URLTuri::fayl, true},
      {p + "a//b.zip", URLTuri::fayl, false},
      {p + "a/", URLTuri::fayl, false},
      {p + "/a", URLTuri::fayl, false},
      {p + "./a", URLTuri::fayl, false},
      {p + "a/../b", URLTuri::fayl, false},
      {p + "a/..", URLTuri::fayl, false},
      {p + "a?x=1", URLTuri::fayl, false},
      {p + "a#x", URLTuri::fayl, false},
      {p + "a%20b", URLTuri::fayl, false},
      {p + "a b", URLTuri::fayl, false},
      {p + "a\\b", URLTuri::fayl, false},
      {p + "o\xca\xbbz", URLTuri::fayl, false},
      {"https://stat.test/a/b.zip", URLTuri::fayl, false},
      {"https://stat.test/v1/m.json", URLTuri::manifest, true},
      {p + "v1/m.json", URLTuri::manifest, false},
      {"http://yuklash.test/a/b.zip", URLTuri::fayl, false},
      {"HTTPS://yuklash.test/a/b.zip", URLTuri::fayl, false},
      {"https://YUKLASH.test/a/b.zip", URLTuri::fayl, false},
      {"https://yuklash.test.evil/a", URLTuri::fayl, false},
      {"https://yuklash.test:443/a", URLTuri::fayl, false},
      {"https://yuklash.test@evil/a", URLTuri::fayl, false},
      {p + std::string(2048 - p.size(), 'a'), URLTuri::fayl, true},
      {p + std::string(2049 - p.size(), 'a'), URLTuri::fayl, false},
  };
  for (const auto& h : holatlar) {
    EXPECT_EQ(urlRuxsatmi(h.manzil, h.turi, kServerlar), h.natija) << h.manzil.substr(0, 80);
  }
  // With no servers set, a plain prefix comparison could let a bare path through.
  EXPECT_FALSE(urlRuxsatmi("/a", URLTuri::fayl, Serverlar{}));
}

}  // namespace
}  // namespace zarvo::YangilanishSiyosati
