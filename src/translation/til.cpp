/*
 * Holds the model's language codes and turns them into display names, script names and a sorted
 * list. Til::nom() looks a code up in a table that jadval() builds once by handing kKodlar and the
 * ICU source to qur(); hammasi() sends one Til per code through tartibla(), which reads those
 * names back through nom(). qur() itself cuts codes apart with Til::kod() and Til::yozuv(), so
 * these two must not depend on the name table, or its first build would re-enter itself. The
 * constant tables are filled during static initialisation, so names may be asked for once that has
 * run.
 */
#include "translation/til.h"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/locdspnm.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <memory>

#include "core/text_units.h"
#include "engine/matn_tozalash.h"
#include "translation/til_nomlari.h"

namespace zarvo {
namespace {

// The order is part of the result: hammasi() builds its list from it and the stable sort leaves
// equal names as they stand here, so a new code belongs at its sorted place.
const std::vector<std::string> kKodlar = {
    "ace_Arab", "ace_Latn", "acm_Arab", "acq_Arab", "aeb_Arab", "afr_Latn", "ajp_Arab", "aka_Latn", "als_Latn",
    "amh_Ethi", "apc_Arab", "arb_Arab", "ars_Arab", "ary_Arab", "arz_Arab", "asm_Beng", "ast_Latn", "awa_Deva",
    "ayr_Latn", "azb_Arab", "azj_Latn", "bak_Cyrl", "bam_Latn", "ban_Latn", "bel_Cyrl", "bem_Latn", "ben_Beng",
    "bho_Deva", "bjn_Arab", "bjn_Latn", "bod_Tibt", "bos_Latn", "bug_Latn", "bul_Cyrl", "cat_Latn", "ceb_Latn",
    "ces_Latn", "cjk_Latn", "ckb_Arab", "crh_Latn", "cym_Latn", "dan_Latn", "deu_Latn", "dik_Latn", "dyu_Latn",
    "dzo_Tibt", "ell_Grek", "eng_Latn", "epo_Latn", "est_Latn", "eus_Latn", "ewe_Latn", "fao_Latn", "fij_Latn",
    "fin_Latn", "fon_Latn", "fra_Latn", "fur_Latn", "fuv_Latn", "gaz_Latn", "gla_Latn", "gle_Latn", "glg_Latn",
    "grn_Latn", "guj_Gujr", "hat_Latn", "hau_Latn", "heb_Hebr", "hin_Deva", "hne_Deva", "hrv_Latn", "hun_Latn",
    "hye_Armn", "ibo_Latn", "ilo_Latn", "ind_Latn", "isl_Latn", "ita_Latn", "jav_Latn", "jpn_Jpan", "kab_Latn",
    "kac_Latn", "kam_Latn", "kan_Knda", "kas_Arab", "kas_Deva", "kat_Geor", "kaz_Cyrl", "kbp_Latn", "kea_Latn",
    "khk_Cyrl", "khm_Khmr", "kik_Latn", "kin_Latn", "kir_Cyrl", "kmb_Latn", "kmr_Latn", "knc_Arab", "knc_Latn",
    "kon_Latn", "kor_Hang", "lao_Laoo", "lij_Latn", "lim_Latn", "lin_Latn", "lit_Latn", "lmo_Latn", "ltg_Latn",
    "ltz_Latn", "lua_Latn", "lug_Latn", "luo_Latn", "lus_Latn", "lvs_Latn", "mag_Deva", "mai_Deva", "mal_Mlym",
    "mar_Deva", "min_Latn", "mkd_Cyrl", "mlt_Latn", "mni_Beng", "mos_Latn", "mri_Latn", "mya_Mymr", "nld_Latn",
    "nno_Latn", "nob_Latn", "npi_Deva", "nso_Latn", "nus_Latn", "nya_Latn", "oci_Latn", "ory_Orya", "pag_Latn",
    "pan_Guru", "pap_Latn", "pbt_Arab", "pes_Arab", "plt_Latn", "pol_Latn", "por_Latn", "prs_Arab", "quy_Latn",
    "ron_Latn", "run_Latn", "rus_Cyrl", "sag_Latn", "san_Deva", "sat_Beng", "scn_Latn", "shn_Mymr", "sin_Sinh",
    "slk_Latn", "slv_Latn", "smo_Latn", "sna_Latn", "snd_Arab", "som_Latn", "sot_Latn", "spa_Latn", "srd_Latn",
    "srp_Cyrl", "ssw_Latn", "sun_Latn", "swe_Latn", "swh_Latn", "szl_Latn", "tam_Taml", "taq_Latn", "taq_Tfng",
    "tat_Cyrl", "tel_Telu", "tgk_Cyrl", "tgl_Latn", "tha_Thai", "tir_Ethi", "tpi_Latn", "tsn_Latn", "tso_Latn",
    "tuk_Latn", "tum_Latn", "tur_Latn", "twi_Latn", "tzm_Tfng", "uig_Arab", "ukr_Cyrl", "umb_Latn", "urd_Arab",
    "uzn_Latn", "vec_Latn", "vie_Latn", "war_Latn", "wol_Latn", "xho_Latn", "ydd_Hebr", "yor_Latn", "yue_Hant",
    "zho_Hans", "zho_Hant", "zsm_Latn", "zul_Latn",
};

// These names go into the parentheses as written, without the apostrophe normalisation that
// language names pass through, so an apostrophe here must already have its final form.
const std::map<std::string, std::string> kYozuvNomlari = {
    {"Latn", "lotin"},      {"Cyrl", "kirill"},     {"Arab", "arab"},     {"Deva", "devanagari"},
    {"Ethi", "efiop"},      {"Hans", "soddalashtirilgan"},                {"Hant", "an\u02BCanaviy"},
    {"Beng", "bengal"},     {"Gujr", "gujarot"},    {"Taml", "tamil"},    {"Mlym", "malayalam"},
    {"Sinh", "singal"},     {"Thai", "tay"},        {"Laoo", "laos"},     {"Mymr", "birma"},
    {"Khmr", "kxmer"},      {"Tibt", "tibet"},      {"Grek", "grek"},     {"Guru", "gurmuxi"},
    {"Orya", "odia"},       {"Telu", "telugu"},     {"Hebr", "ibroniy"},  {"Armn", "arman"},
    {"Geor", "gruzin"},     {"Jpan", "yapon"},      {"Hang", "hangil"},   {"Tfng", "tifinag"},
    {"Nkoo", "nko"},        {"Olck", "ol-chiki"},   {"Cans", "kanada"},   {"Knda", "kannada"},
};

// Looked up before the name source, so an entry overrides whatever ICU would say. The key carries
// no script, so one entry serves each script of a language: "bjn" names both bjn_Arab and
// bjn_Latn, which qur() then turns into "Banjar (arab)" and "Banjar (lotin)".
const std::map<std::string, std::string> kQoshimchaNomlar = {
    {"acm", "Iroq arabchasi"},           {"acq", "Yaman arabchasi"},
    {"aeb", "Tunis arabchasi"},          {"ajp", "Janubiy Levant arabchasi"},
    {"apc", "Shimoliy Levant arabchasi"}, {"ary", "Marokash arabchasi"},
    {"arz", "Misr arabchasi"},           {"azb", "Janubiy ozarbayjon"},
    {"bjn", "Banjar"},                   {"cjk", "Chokve"},
    {"crh", "Qrim tatarchasi"},          {"dik", "Dinka"},
    {"dyu", "Diula"},                    {"fuv", "Nigeriya fulfuldesi"},
    {"hne", "Chxattisgarxi"},            {"kbp", "Kabiye"},
    {"kon", "Kongo"},                    {"ltg", "Latgal"},
    {"luo", "Luo"},                      {"pbt", "Janubiy pushtu"},
    {"quy", "Ayakucho kechuasi"},        {"taq", "Tamashek"},
};

std::string utf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

// The first user-perceived character upper-cased (it may grow), the rest unchanged.
std::string birinchisiKatta(const std::string& matn) {
  if (matn.empty()) return matn;
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(matn);
  UErrorCode st = U_ZERO_ERROR;
  // The root locale, here and in toUpper(), keeps the result independent of the user's locale;
  // under Turkish rules "i" would become a dotted capital.
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), st));
  // One UTF-16 unit is the fallback when ICU can't supply an iterator.
  int32_t son = 1;
  if (U_SUCCESS(st)) {
    it->setText(s);
    son = it->next();
    // DONE is negative and would be no usable length, so the whole text then counts as the first
    // character.
    if (son == icu::BreakIterator::DONE) son = s.length();
  }
  icu::UnicodeString bosh(s, 0, son);
  bosh.toUpper(icu::Locale::getRoot());
  // The rest is cut from the untouched s, so son still fits when upper-casing lengthened the head,
  // as "ß" becoming "SS" does.
  return utf8(bosh) + utf8(icu::UnicodeString(s, son));
}

// The function-local static gives one build even when several threads ask first, and later calls
// just return the reference.
const tilNomlari::Natija& jadval() {
  static const tilNomlari::Natija natija = tilNomlari::qur(kKodlar, tilNomlari::icuNomi);
  return natija;
}

}  // namespace

namespace tilNomlari {

std::optional<std::string> icuNomi(const std::string& til, const std::string& locale) {
  UDisplayContext kontekst[] = {UDISPCTX_NO_SUBSTITUTE};
  std::unique_ptr<icu::LocaleDisplayNames> nomlar(
      icu::LocaleDisplayNames::createInstance(icu::Locale(locale.c_str()), kontekst, 1));
  if (!nomlar) return std::nullopt;
  icu::UnicodeString nom;
  // With substitution off, ICU marks the string bogus when it has no name. That is what lets qur()
  // move on to its next source instead of taking the bare code for a name.
  nomlar->languageDisplayName(til.c_str(), nom);
  if (nom.isBogus() || nom.isEmpty()) return std::nullopt;
  return utf8(nom);
}

std::optional<std::string> yozuvNomi(const std::string& yozuv) {
  auto it = kYozuvNomlari.find(yozuv);
  if (it == kYozuvNomlari.end()) return std::nullopt;
  return it->second;
}

// A single Cyrillic letter is enough, so a mixed-script name is refused as well.
bool kirilmi(const std::string& matn) {
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(matn);
  for (int32_t i = 0; i < s.length();) {
    const UChar32 c = s.char32At(i);
    if (c >= 0x0400 && c <= 0x04FF) return true;
    // Steps by one or two UTF-16 units, so the second half of a surrogate pair isn't read as a
    // character of its own.
    i += U16_LENGTH(c);
  }
  return false;
}

// Works in three passes over vectors that share the index of kodlar: base names, then script
// suffixes for repeated names, then language codes for names that still collide. A code listed
// twice in the input counts as a collision with itself, gets the language code as suffix and ends
// up as one entry of the map.
Natija qur(const std::vector<std::string>& kodlar, const NomManbai& manba) {
  Natija natija;
  std::vector<std::string> asos;
  asos.reserve(kodlar.size());
  for (const std::string& kod : kodlar) {
    const std::string til = Til(kod).kod();
    std::string xom;
    // The branches run in order and stop at the first hit, so the source isn't asked about a
    // language of the table, and "en" is asked for only when the "uz" name is missing, empty or
    // Cyrillic.
    if (auto q = kQoshimchaNomlar.find(til); q != kQoshimchaNomlar.end()) {
      xom = q->second;
    } else if (auto uz = manba(til, "uz"); uz && !uz->empty() && !kirilmi(*uz)) {
      xom = *uz;
    } else if (auto en = manba(til, "en"); en && !en->empty()) {
      xom = *en;
    } else {
      xom = til;
      // The full code is recorded while the name is just its language part, so "abc_Latn" is
      // listed here and displayed as "Abc".
      natija.nomsizlar.push_back(kod);
    }
    // Normalising comes before the counting below, so two names that differ in apostrophe style
    // alone are recognised as equal.
    asos.push_back(birinchisiKatta(apostrofniBirxillashtir(xom, Apostrof::standart)));
  }

  auto sana = [](const std::vector<std::string>& nomlar) {
    std::unordered_map<std::string, int> son;
    for (const auto& n : nomlar) ++son[n];
    return son;
  };
  const auto asosSoni = sana(asos);
  std::vector<std::string> yozuvli(asos);
  for (std::size_t i = 0; i < kodlar.size(); ++i) {
    // A unique name stays bare. zho_Hans and zho_Hant share the language part "zho" and so the
    // base name; their count is 2 and both get a suffix, not just the second one.
    if (asosSoni.at(asos[i]) < 2) continue;
    const std::string yozuv = Til(kodlar[i]).yozuv();
    // A script missing from the table shows its own code, for instance "X (Zzzz)".
    yozuvli[i] = asos[i] + " (" + yozuvNomi(yozuv).value_or(yozuv) + ")";
  }
  // Counts again because a suffix helps only when the scripts differ: if abc_Latn and abd_Latn are
  // both "X", both are now "X (lotin)" and become "X (abc)" and "X (abd)" below. The language code
  // is put on the base name, replacing the script.
  const auto yozuvliSoni = sana(yozuvli);
  for (std::size_t i = 0; i < kodlar.size(); ++i) {
    natija.nomlar[kodlar[i]] =
        yozuvliSoni.at(yozuvli[i]) > 1 ? asos[i] + " (" + Til(kodlar[i]).kod() + ")" : yozuvli[i];
  }
  return natija;
}

std::vector<Til> tartibla(std::vector<Til> tillar, const std::string& locale) {
  UErrorCode st = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale(locale.c_str()), st));
  std::vector<std::pair<icu::UnicodeString, Til>> juftlar;
  juftlar.reserve(tillar.size());
  // Each name is fetched once as the sort key, so comparisons don't repeat the lookup.
  // std::move(t) is just a cast; t is emptied when the pair is built, after nom() has been read.
  for (Til& t : tillar) juftlar.emplace_back(icu::UnicodeString::fromUTF8(t.nom()), std::move(t));
  // Without a collator the languages come back in the order they were given.
  if (U_SUCCESS(st)) {
    // Secondary strength compares letters and accents but ignores case, which is a tertiary
    // difference.
    c->setStrength(icu::Collator::SECONDARY);
    std::stable_sort(juftlar.begin(), juftlar.end(), [&c](const auto& a, const auto& b) {
      UErrorCode e = U_ZERO_ERROR;
      return c->compare(a.first, b.first, e) == UCOL_LESS;
    });
  }
  std::vector<Til> natija;
  natija.reserve(juftlar.size());
  for (auto& j : juftlar) natija.push_back(std::move(j.second));
  return natija;
}

}  // namespace tilNomlari

const Til Til::uz("uzn_Latn");
const Til Til::ru("rus_Cyrl");
const Til Til::en("eng_Latn");

namespace {

// The characters [bosh, oxir) of the code, clamped to its length.
std::string belgilar(const std::string& kod, std::size_t bosh, std::size_t oxir) {
  const std::vector<std::string> b = graphemes(kod);
  std::string s;
  for (std::size_t i = bosh; i < std::min(oxir, b.size()); ++i) s += b[i];
  return s;
}

}  // namespace

std::string Til::kod() const { return belgilar(nllb_, 0, 3); }

std::string Til::yozuv() const {
  const std::size_t n = graphemeCount(nllb_);
  // The test keeps the unsigned subtraction from wrapping. "uzn_Latn" has 8 characters, so [4, 8)
  // gives "Latn"; a two-character code starts at 0 and comes back whole.
  return belgilar(nllb_, n > 4 ? n - 4 : 0, n);
}

std::string Til::nom() const {
  const auto& nomlar = jadval().nomlar;
  auto it = nomlar.find(nllb_);
  return it == nomlar.end() ? nllb_ : it->second;
}

const std::vector<std::string>& Til::kodlar() { return kKodlar; }

// Sorted at the first call with ICU's default locale of that moment; a later change of the default
// doesn't reorder the list.
const std::vector<Til>& Til::hammasi() {
  static const std::vector<Til> tartib = [] {
    std::vector<Til> tillar;
    tillar.reserve(kKodlar.size());
    for (const auto& k : kKodlar) tillar.emplace_back(k);
    return tilNomlari::tartibla(std::move(tillar), icu::Locale::getDefault().getName());
  }();
  return tartib;
}

std::optional<Til> Til::topilsin(std::string_view kod) {
  // Plain string comparison, so "uzn_latn" finds nothing.
  auto it = std::find(kKodlar.begin(), kKodlar.end(), kod);
  if (it == kKodlar.end()) return std::nullopt;
  return Til(*it);
}

// Runs the full name building again at each call, ICU lookups included, so it suits diagnostics
// rather than frequent use.
std::vector<std::string> Til::nomsizlar() { return tilNomlari::qur(kKodlar, tilNomlari::icuNomi).nomsizlar; }

}  // namespace zarvo
