/*
 * Checks how MatnBoluvchi cuts a text into lines of pieces and puts it together again. bol
 * separates sentences for translation from raw pieces such as links and handles, jumlalar lists
 * the sentences in order, and yig takes translations in that same order and fills them in around
 * the raw pieces. Two short builders make the expected pieces, and a printer turns nested lines
 * into one string so that a mismatch can be read.
 */
#include "translation/matn_boluvchi.h"

#include <gtest/gtest.h>

namespace zarvo {
namespace {


// The second argument is what goes back behind the sentence, with its own leading blank: "Tamom.
// 😀" gives the sentence "Tamom." and the addition " 😀".
Bolak j(std::string m, std::string q = {}) { return Bolak::jumla(std::move(m), std::move(q)); }
Bolak x(std::string m) { return Bolak::xom(std::move(m)); }

// Each line becomes a bracketed group, so an empty line still shows: {{j("Bir.")}, {}} prints as
// [J(Bir.|)][].
std::string yoz(const Satrlar& s) {
  std::string out;
  for (const auto& satr : s) {
    out += "[";
    for (const auto& b : satr) out += (b.tur == Bolak::Tur::jumla ? "J(" : "X(") + b.matn + "|" + b.qoshimcha + ")";
    out += "]";
  }
  return out;
}

// yigilgan can differ from matn, because joining puts one blank between pieces: "yol, keyin" comes
// back as "yol , keyin", and the raw " ." after a link keeps its own blank and so ends up behind
// two.
struct Holat {
  const char* nom;
  std::string matn;
  Satrlar kutilgan;
  std::string yigilgan;  // yig() with no translations
};

TEST(MatnBoluvchi, SplitsAndJoinsBack) {
  const std::vector<Holat> holatlar = {
      {"empty", "", {}, ""},
      {"blanks and line breaks", " \t\n \r\n ", {}, ""},
      {"two sentences", "Salom. Qalaysan?", {{j("Salom."), j("Qalaysan?")}}, "Salom. Qalaysan?"},
      {"empty middle line, trailing lines dropped", "Bir.\n\nUch.\n\n", {{j("Bir.")}, {}, {j("Uch.")}},
       "Bir.\n\nUch."},
      {"carriage return stays with its line and is trimmed", "Bir.\r\nIkki.", {{j("Bir.")}, {j("Ikki.")}},
       "Bir.\nIkki."},
      {"link with ? and ! stays whole and in one sentence", "Qarang https://x.uz/watch?v=abc123 bu yerda.",
       {{j("Qarang"), x("https://x.uz/watch?v=abc123"), j("bu yerda.")}},
       "Qarang https://x.uz/watch?v=abc123 bu yerda."},
      {"link with ! inside", "Oching https://x.uz/a!b?c=1 va kuting.",
       {{j("Oching"), x("https://x.uz/a!b?c=1"), j("va kuting.")}}, "Oching https://x.uz/a!b?c=1 va kuting."},
      {"www address, trailing comma left to the sentence", "Qarang www.misol.uz/yol, keyin.",
       {{j("Qarang"), x("www.misol.uz/yol"), j(", keyin.")}}, "Qarang www.misol.uz/yol , keyin."},
      {"e-mail is not torn at the at sign", "Yozing ali.vali@pochta.uz ga.",
       {{j("Yozing"), x("ali.vali@pochta.uz"), j("ga.")}}, "Yozing ali.vali@pochta.uz ga."},
      {"handles and hashtags need two characters", "#ab va #a @user_1 bor",
       {{x("#ab"), j("va #a"), x("@user_1"), j("bor")}}, "#ab va #a @user_1 bor"},
      {"handle inside a link is no piece of its own", "Bu https://x.uz/@kanal edi",
       {{j("Bu"), x("https://x.uz/@kanal"), j("edi")}}, "Bu https://x.uz/@kanal edi"},
      {"numbers with dots", "Narxi 3.14 soʻm. 2024.", {{j("Narxi 3.14 soʻm."), j("2024.")}},
       "Narxi 3.14 soʻm. 2024."},
      {"quotes", "U dedi: «Salom!» Keyin ketdi.", {{j("U dedi: «Salom!»"), j("Keyin ketdi.")}},
       "U dedi: «Salom!» Keyin ketdi."},
      {"emoji leave the sentence and come back behind it", "Salom 😀 dunyo 🎉", {{j("Salom dunyo", " 😀🎉")}},
       "Salom dunyo 😀🎉"},
      {"emoji-only sentence joins the one before", "Tamom. 😀", {{j("Tamom.", " 😀")}}, "Tamom. 😀"},
      {"emoji-only line", "  😀 🎉 \n", {{x("😀 🎉")}}, "😀 🎉"},
      {"dashes reach the model as hyphens", "Bu — shu – tamom.", {{j("Bu - shu - tamom.")}}, "Bu - shu - tamom."},
      {"punctuation after a link at the end", "Bu https://x.uz .", {{j("Bu"), x("https://x.uz"), x(" .")}},
       "Bu https://x.uz  ."},
  };
  for (const Holat& h : holatlar) {
    const Satrlar s = MatnBoluvchi::bol(h.matn);
    EXPECT_EQ(yoz(s), yoz(h.kutilgan)) << h.nom;
    // With no translations each sentence falls back on its own text, which does not get tozala's
    // long dashes: the hyphens of "Bu - shu" stay.
    EXPECT_EQ(MatnBoluvchi::yig(s, {}), h.yigilgan) << h.nom;
  }
}

TEST(MatnBoluvchi, TranslationsGoBackInOrder) {
  const Satrlar s = MatnBoluvchi::bol("Salom 😀 dunyo. Qarang https://x.uz?a=1 bu.\n\nXayr.");
  EXPECT_EQ(MatnBoluvchi::jumlalar(s), (std::vector<std::string>{"Salom dunyo.", "Qarang", "bu.", "Xayr."}));
  EXPECT_EQ(MatnBoluvchi::jumlalarSoni(s), 4u);
  // Only sentences use up translations: the link between "Look" and "this" takes none, and the
  // fifth string finds no sentence left and is ignored. The emoji from inside the first sentence
  // returns after its translation.
  EXPECT_EQ(MatnBoluvchi::yig(s, {"Hello world .", "Look", "this <unk>.", "Bye", "surplus"}),
            "Hello world. 😀 Look https://x.uz?a=1 this.\n\nBye");
  // Missing translations: the sentence's own (cleaned) text stands in.
  EXPECT_EQ(MatnBoluvchi::yig(s, {"Hello"}), "Hello 😀 Qarang https://x.uz?a=1 bu.\n\nXayr.");
}

TEST(MatnBoluvchi, CleansTranslatedSentences) {
  // A hyphen with blanks on both sides turns into a long dash, the reverse of what bol does to
  // dashes. Removing <unk> leaves blanks that must then shrink to one, as in "a <unk> b".
  const std::vector<std::pair<std::string, std::string>> holatlar = {
      {"Hello , world !", "Hello, world!"},
      {" ( a ) « b » “ c ” ; d : e ?", "(a) «b» “c”; d: e?"},
      {"one - two", "one — two"},
      {"a <unk> b<unk>  c", "a b c"},
      {"<unk>", ""},
      {"\tx   y ", "x y"},
      {"x" + std::string(100000, ' ') + "y .", "x y."},
  };
  for (const auto& [kirish, chiqish] : holatlar) EXPECT_EQ(MatnBoluvchi::tozala(kirish), chiqish) << kirish;
}

// Long runs of blanks or of handles, which once cost time growing with the square of the length
// (a link's long run of brackets: link_detector_test).
TEST(MatnBoluvchi, LongRuns) {
  const Satrlar bosliqlar = MatnBoluvchi::bol("Bir" + std::string(100000, ' ') + "ikki. @" + std::string(50000, 'a'));
  ASSERT_EQ(bosliqlar.size(), 1u);
  EXPECT_EQ(bosliqlar[0], (std::vector<Bolak>{j("Bir ikki."), x("@" + std::string(50000, 'a'))}));
  // A line of handles only (the bench's "handles" shape): one protected piece each, in order.
  std::string dastalar;
  // Even i gives @ab and odd i gives #ab, so the last piece, from i = 19999, is #ab.
  for (int i = 0; i < 20000; ++i) dastalar += (i % 2 ? "#ab " : "@ab ");
  const Satrlar handles = MatnBoluvchi::bol(dastalar);
  ASSERT_EQ(handles.size(), 1u);
  ASSERT_EQ(handles[0].size(), 20000u);
  EXPECT_EQ(handles[0].front(), x("@ab"));
  EXPECT_EQ(handles[0].back(), x("#ab"));
  // yig leaves no blank at the end, while the input was built with one after each handle.
  EXPECT_EQ(MatnBoluvchi::yig(handles, {}) + " ", dastalar);
}

TEST(MatnBoluvchi, ProtectedRangesAreByteRangesWithoutOverlap) {
  // The ʻ takes two bytes in UTF-8 but one UTF-16 unit, so the link starts at byte 8, not 7;
  // offsets left in UTF-16 units would shift the substr results below.
  const std::string m = "Oʻqing https://x.uz/a?b=@cd #teg, e@f.uz.";
  const auto r = MatnBoluvchi::himoyalanganlar(m);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(m.substr(r[0].bosh, r[0].oxir - r[0].bosh), "https://x.uz/a?b=@cd");
  EXPECT_EQ(m.substr(r[1].bosh, r[1].oxir - r[1].bosh), "#teg");
  EXPECT_EQ(m.substr(r[2].bosh, r[2].oxir - r[2].bosh), "e@f.uz");
}

}  // namespace
}  // namespace zarvo
