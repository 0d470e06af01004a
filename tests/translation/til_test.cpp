#include "translation/til.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>

#include "translation/til_nomlari.h"

namespace zarvo {
namespace {

TEST(Til, ListsHoldEveryCodeOnce) {
  const auto& kodlar = Til::kodlar();
  ASSERT_EQ(kodlar.size(), 202u);
  EXPECT_TRUE(std::is_sorted(kodlar.begin(), kodlar.end()));
  EXPECT_EQ(std::set<std::string>(kodlar.begin(), kodlar.end()).size(), 202u);
  std::set<std::string> tillar;
  for (const auto& k : kodlar) tillar.insert(Til(k).kod());
  EXPECT_EQ(tillar.size(), 196u);

  const auto& hammasi = Til::hammasi();
  ASSERT_EQ(hammasi.size(), 202u);
  std::unordered_set<Til> korilgan(hammasi.begin(), hammasi.end());
  EXPECT_EQ(korilgan.size(), 202u);
  std::set<std::string> nomlar;
  for (const Til& t : hammasi) nomlar.insert(t.nom());
  EXPECT_EQ(nomlar.size(), 202u) << "every display name is unique";
}

// Names that ICU 72's "uz" and "en" data give, plus both built-in tables and the duplicate rules.
TEST(Til, DisplayNamesFromIcuAndTables) {
  const std::map<std::string, std::string> kutilgan = {
      {"uzn_Latn", "O\u02BBzbek"},               // ICU's o‘zbek, apostrophe unified, first letter upper
      {"kir_Cyrl", "Qirg\u02BBizcha"},
      {"zho_Hans", "Xitoy (soddalashtirilgan)"},   // same name, other script: script names
      {"zho_Hant", "Xitoy (an\u02BCanaviy)"},
      {"kas_Arab", "Kashmircha (arab)"},
      {"kas_Deva", "Kashmircha (devanagari)"},
      {"aka_Latn", "Akan (aka)"},                   // same name, same script: language codes
      {"twi_Latn", "Akan (twi)"},
      {"pbt_Arab", "Janubiy pushtu"},               // no ICU name at all: built-in table
      {"taq_Tfng", "Tamashek (tifinag)"},
      {"bjn_Latn", "Banjar (lotin)"},
      {"szl_Latn", "Silesian"},                     // no "uz" name: the English one
  };
  for (const auto& [kod, nom] : kutilgan) EXPECT_EQ(Til(kod).nom(), nom) << kod;
  EXPECT_TRUE(Til::nomsizlar().empty());
}

TEST(Til, CodesOutsideTheList) {
  EXPECT_EQ(Til("xxx_Latn").nom(), "xxx_Latn");
  // Characters, not bytes: a letter of two bytes, a letter with a combining mark.
  struct Case {
    const char* nllb;
    const char* kod;
    const char* yozuv;
  };
  const Case cases[] = {{"uzn_Latn", "uzn", "Latn"},      {"xx", "xx", "xx"},
                        {"", "", ""},                     {"ñañ_Latn", "ñañ", "Latn"},
                        {"eng_Ñoño", "eng", "Ñoño"},      {"a\u0303bc_Lat\u0303n", "a\u0303bc", "Lat\u0303n"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Til(c.nllb).kod(), c.kod) << c.nllb;
    EXPECT_EQ(Til(c.nllb).yozuv(), c.yozuv) << c.nllb;
  }
  EXPECT_EQ(Til::topilsin("rus_Cyrl"), Til::ru);
  for (const char* yoq : {"", "UZN_LATN", "xxx_Latn", "uzn"}) EXPECT_FALSE(Til::topilsin(yoq)) << yoq;
  EXPECT_NE(Til("eng_Latn"), Til("ENG_Latn"));
}

// Passes 1 to 5 over a made-up name source, so the rules do not hang on ICU's data.
TEST(Til, NameRulesWithAnInjectedSource) {
  const std::map<std::pair<std::string, std::string>, std::string> manba = {
      {{"aaa", "uz"}, "\u0443\u0437\u0431\u0435\u043A"},  // Cyrillic in "uz": skipped
      {{"aaa", "en"}, "alpha"},
      {{"bbb", "en"}, "\u0431eta"},                        // Cyrillic in "en": taken all the same
      {{"ccc", "uz"}, "bo`g' ta\u2019m"},
      {{"ddd", "uz"}, "bo`g' ta\u2019m"},
      {{"eee", "uz"}, "ikki"},
      {{"fff", "uz"}, "ikki"},
      {{"acm", "uz"}, "ignored: the built-in table wins"},
  };
  auto nomi = [&](const std::string& til, const std::string& locale) -> std::optional<std::string> {
    auto it = manba.find({til, locale});
    if (it == manba.end()) return std::nullopt;
    return it->second;
  };
  const auto n = tilNomlari::qur(
      {"aaa_Latn", "bbb_Latn", "ccc_Latn", "ddd_Cyrl", "eee_Latn", "fff_Latn", "ggg_Latn", "acm_Arab", "hhh_Zzzz",
       "hhh_Latn"},
      nomi);
  EXPECT_EQ(n.nomlar.at("aaa_Latn"), "Alpha");
  EXPECT_EQ(n.nomlar.at("bbb_Latn"), "\u0411eta");
  EXPECT_EQ(n.nomlar.at("ccc_Latn"), "Bo\u02BBg\u02BB ta\u02BCm (lotin)");
  EXPECT_EQ(n.nomlar.at("ddd_Cyrl"), "Bo\u02BBg\u02BB ta\u02BCm (kirill)");
  EXPECT_EQ(n.nomlar.at("eee_Latn"), "Ikki (eee)");
  EXPECT_EQ(n.nomlar.at("fff_Latn"), "Ikki (fff)");
  EXPECT_EQ(n.nomlar.at("ggg_Latn"), "Ggg");
  EXPECT_EQ(n.nomlar.at("acm_Arab"), "Iroq arabchasi");
  EXPECT_EQ(n.nomlar.at("hhh_Zzzz"), "Hhh (Zzzz)");  // a script missing from the table shows its code
  EXPECT_EQ(n.nomlar.at("hhh_Latn"), "Hhh (lotin)");
  EXPECT_EQ(n.nomsizlar, (std::vector<std::string>{"ggg_Latn", "hhh_Zzzz", "hhh_Latn"}));
}

TEST(Til, CyrillicMeansTheCyrillicBlockOnly) {
  EXPECT_TRUE(tilNomlari::kirilmi("abc\u0416"));
  EXPECT_TRUE(tilNomlari::kirilmi("\u04FF"));
  EXPECT_FALSE(tilNomlari::kirilmi("\u0500"));  // Cyrillic Supplement
  EXPECT_FALSE(tilNomlari::kirilmi("o\u02BBzbek"));
}

TEST(Til, DisplayOrderIgnoresCaseAndKeepsTiesStable) {
  std::vector<Til> tillar;
  for (const auto& k : Til::kodlar()) tillar.emplace_back(k);
  const auto tartib = tilNomlari::tartibla(tillar, "en");
  ASSERT_EQ(tartib.size(), 202u);
  auto oldinmi = [&](const char* a, const char* b) {
    auto i = std::find(tartib.begin(), tartib.end(), Til(a));
    auto j = std::find(tartib.begin(), tartib.end(), Til(b));
    return i < j;
  };
  EXPECT_EQ(tartib.front(), Til("ace_Arab"));
  EXPECT_TRUE(oldinmi("ace_Latn", "afr_Latn"));
  EXPECT_TRUE(oldinmi("aka_Latn", "twi_Latn"));
  EXPECT_TRUE(oldinmi("jpn_Jpan", "jav_Latn"));  // "Yapon" < "Yavan"
  EXPECT_EQ(tartib.back(), Til("zul_Latn"));
  // The same list sorted again, from another starting order, comes out the same.
  std::vector<Til> teskari(tillar.rbegin(), tillar.rend());
  auto ikkinchi = tilNomlari::tartibla(teskari, "en");
  EXPECT_EQ(ikkinchi, tartib);
}

}  // namespace
}  // namespace zarvo
