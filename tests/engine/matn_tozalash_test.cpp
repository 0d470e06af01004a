#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/hujjat_matni.h"
#include "engine/matn_tozalash.h"
#include "engine/segment.h"

namespace zarvo {
namespace {

struct Case {
  std::string in;
  std::string out;
};

TEST(TakrorniQisqartir, Table) {
  const Case cases[] = {
      {"salom salom salom salom", "salom"},
      {"salom  salom salom   salom", "salom"},
      {"  salom salom salom ", "  salom salom salom "},   // three copies: untouched, spacing too
      {"    ", "    "},
      {"", ""},
      {"ha ha ha ha ha ha ha", "ha"},                     // copies past the fourth go too
      {"men ham men ham men ham men ham bordim", "men ham bordim"},
      {"a b a b a b a b", "a b"},
      {"so'z, so'z so'z so'z", "so'z, so'z so'z so'z"},  // punctuation makes a different word
      {"so'z, so'z so'z so'z so'z", "so'z, so'z"},
      {"Ha ha ha ha", "Ha ha ha ha"},                     // case counts
      {"x y y y y z", "x y z"},
      // A single word repeating wins over the two-word phrase starting at the same place.
      {"a a a a b a a a a b", "a b a b"},
      // Line feeds are never separators and survive inside words; blank runs become one blank.
      {"bir\nikki  uch uch uch uch \n oxir", "bir\nikki uch \n oxir"},
      {"\nx x x x", "\nx x x x"},  // "\nx" is a word of its own
      {"\nx x x x x", "\nx x"},
      {"bir bir bir bir\tikki", "bir bir bir bir\tikki"},
      {"a b c d e f a b c d e f a b c d e f a b c d e f", "a b c d e f"},
      {"a b c d e f g a b c d e f g a b c d e f g a b c d e f g", "a b c d e f g a b c d e f g a b c d e f g a b c d e f g"},
      // Ill-formed bytes are read, and come back, as U+FFFD, squeezed or not.
      {"ha ha ha ha \xff\xfe", "ha \uFFFD\uFFFD"},
      {"\xe2\x80 a a a", "\uFFFD a a a"},
  };
  for (const auto& c : cases) EXPECT_EQ(takrorniQisqartir(c.in), c.out) << "[" << c.in << "]";
}

TEST(ApostrofniBirxillashtir, StandartLooksAtTheInputCharacterBefore) {
  const Case cases[] = {
      {"o'z", "o\u02BBz"},
      {"ma\u2019no", "ma\u02BCno"},
      {"g`", "g\u02BB"},
      {"O\u2018zbek G\u00B4ul", "O\u02BBzbek G\u02BBul"},
      {"'boshi", "\u02BCboshi"},
      {"so ' z", "so \u02BC z"},
      {"o''", "o\u02BB\u02BC"},
      {"a\u02BBb", "a\u02BCb"},          // ʻ after another letter is rewritten
      {"o\u0301'", "o\u0301\u02BC"},     // an o with an accent is another character
      {"qo\u02BCshiq", "qo\u02BBshiq"},
      {"apostrofsiz", "apostrofsiz"},
  };
  for (const auto& c : cases) EXPECT_EQ(apostrofniBirxillashtir(c.in, Apostrof::standart), c.out) << c.in;
}

TEST(ApostrofniBirxillashtir, OddiyTurnsAllSevenIntoAscii) {
  EXPECT_EQ(apostrofVariantlari().size(), 7u);
  std::string all;
  for (const auto& v : apostrofVariantlari()) all += "o" + v;
  EXPECT_EQ(apostrofniBirxillashtir(all, Apostrof::oddiy), "o'o'o'o'o'o'o'");
}

TEST(MatnniTayyorla, SqueezesThenUnifies) {
  EXPECT_EQ(matnniTayyorla("yo'q yo'q yo'q yo'q  rahmat", Apostrof::standart), "yo\u02BBq rahmat");
  EXPECT_EQ(matnniTayyorla("yo\u02BBq", Apostrof::oddiy), "yo'q");
}

TEST(JumlaBoshiniKattalashtir, Table) {
  const Case cases[] = {
      {"3 ta olma", "3 Ta olma"},
      {"nima?\n\"ha\" dedi", "Nima?\n\"Ha\" dedi"},
      {"Salom. qalay! yaxshi", "Salom. Qalay! Yaxshi"},
      {"A. b", "A. B"},
      {"\u02BBa", "\u02BBa"},                  // a modifier letter is a letter: it takes the capital
      {"stra\u00DFe. \u00DFtra", "Stra\u00DFe. SStra"},  // full mapping may lengthen
      {"(izoh) matn. (yana)", "(Izoh) matn. (Yana)"},
      {"i. i", "I. I"},                        // locale-independent: no dotted capital I
      {"\u00E9cole", "\u00C9cole"},
      {"e\u0301cole", "E\u0301cole"},
      {"", ""},
      {"123. 456", "123. 456"},
  };
  for (const auto& c : cases) EXPECT_EQ(jumlaBoshiniKattalashtir(c.in), c.out) << c.in;
}

TEST(HujjatMatni, ParagraphsFollowPauses) {
  std::vector<Segment> s{{0, 2, "bir"}, {2.5, 4, "ikki"}, {6, 8, "uch"}};
  EXPECT_EQ(chiroyliMatn(s, Apostrof::standart), "Bir ikki\n\nUch");
  EXPECT_EQ(xomMatn(s), "bir ikki uch");
}

TEST(HujjatMatni, LongParagraphEndsAtAShorterPause) {
  for (std::size_t len : {199u, 200u}) {
    std::string first(len, 'a');
    std::vector<Segment> s{{0, 10, first}, {11.0, 12, "b"}};
    std::string expected = "A" + first.substr(1) + (len == 200 ? "\n\nB" : " b");
    EXPECT_EQ(chiroyliMatn(s, Apostrof::standart), expected) << len;
  }
  // Characters, not bytes: 150 two-byte letters stay under the limit.
  std::string wide;
  for (int i = 0; i < 150; ++i) wide += "\u0161";
  EXPECT_EQ(chiroyliMatn({{0, 1, wide}, {2.0, 3, "b"}}, Apostrof::standart).find("\n"), std::string::npos);
}

TEST(HujjatMatni, TidiesSpacingAndSkipsBlankSegments) {
  std::vector<Segment> s{{0, 1, "  salom , dunyo  "}, {1.2, 2, " \t "}, {5, 6, "bu   o'zbek ."}};
  // The blank segment neither splits nor joins: the gap 1.0 -> 5.0 is measured between kept ones.
  EXPECT_EQ(chiroyliMatn(s, Apostrof::standart), "Salom, dunyo\n\nBu o\u02BBzbek.");
  EXPECT_EQ(xomMatn(s), "salom , dunyo bu   o'zbek .");
  EXPECT_EQ(chiroyliMatn({{0, 1, "a ; b : c ! d ?"}}, Apostrof::oddiy), "A; b: c! D?");
  EXPECT_EQ(chiroyliMatn({{0, 1, "line\nbreak"}}, Apostrof::oddiy), "Line\nBreak");
  EXPECT_EQ(chiroyliMatn({{0, 1, "a  , b" + std::string(100000, ' ') + "c ."}}, Apostrof::oddiy), "A , b c.");
}

TEST(HujjatMatni, NothingGivesEmptyText) {
  EXPECT_EQ(chiroyliMatn({}, Apostrof::standart), "");
  EXPECT_EQ(xomMatn({}), "");
  std::vector<Segment> blank{{0, 1, " "}, {1, 2, "\t"}, {2, 3, "\u00A0"}};
  EXPECT_EQ(chiroyliMatn(blank, Apostrof::standart), "");
  EXPECT_EQ(xomMatn(blank), "");
}

TEST(SegmentTest, Equality) {
  EXPECT_EQ((Segment{1, 2, "a"}), (Segment{1, 2, "a"}));
  EXPECT_NE((Segment{1, 2, "a"}), (Segment{1, 2.5, "a"}));
  EXPECT_NE((Segment{1, 2, "a"}), (Segment{1, 2, "b"}));
  EXPECT_EQ((Segment{1, 2, "\u00E9"}), (Segment{1, 2, "e\u0301"}));  // canonical equivalence
  Segment nan{std::nan(""), 1, "a"};
  EXPECT_NE(nan, nan);
}

}  // namespace
}  // namespace zarvo
