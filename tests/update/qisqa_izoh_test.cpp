#include <gtest/gtest.h>

#include "update/qisqa_izoh.h"

namespace zarvo::YangilanishSiyosati {
namespace {

std::string takrorla(std::string_view s, std::size_t n) {
  std::string natija;
  for (std::size_t i = 0; i < n; ++i) natija += s;
  return natija;
}

TEST(QisqaIzoh, DigestsHtmlAndMarkdownNotes) {
  struct Holat {
    const char* izoh;
    const char* natija;
  };
  const Holat holatlar[] = {
      {"<h2>Yangiliklar</h2><ul><li>Tezroq ishlaydi</li><li><b>Xato</b> tuzatildi</li></ul>",
       "Tezroq ishlaydi; Xato; tuzatildi"},
      {"# Zarvo 1.3\n- **Tezroq** tanib olish\n* Yangi tugma\n", "Tezroq tanib olish; Yangi tugma"},
      // Headings of any case and level, with attributes and line breaks, go with their content;
      // the shortest match ends at the first closing heading tag, whatever its level.
      {"<H3 class=\"x\">Bir\nikki</h1>qoldi", "qoldi"},
      {"<h1>a</h2>b</h1>c", "b; c"},
      // A heading without a closing tag is an ordinary tag; "<>" and a lone "<" are text.
      {"<h1>Sarlavha", "Sarlavha"},
      {"a <> b < c", "a <> b < c"},
      {"x<<b>y", "x; y"},
      {"<hr>chiziq", "chiziq"},
      // Entities stay; blanks of every kind collapse; a list mark needs its blank.
      {"  Tez&amp;oson\t\u00a0 ish  ", "Tez&amp;oson ish"},
      {"-tire\n*yulduz*\n***uch", "-tire; *yulduz*; *uch"},
      {"- \n**\n#\n  # sarlavha\n", "-"},  // the line is trimmed before its mark is looked at
      {"bir\r\nikki\u2028uch\u0085to\u02bbrt", "bir; ikki; uch; to\u02bbrt"},
      {"", ""},
  };
  for (const auto& h : holatlar) EXPECT_EQ(qisqaIzoh(h.izoh), h.natija) << h.izoh;
}

TEST(QisqaIzoh, CutsAfter140Scalars) {
  // "oʻ" is two scalars; 70 of them make exactly 140.
  std::string aniq = takrorla("o\u02bb", 70);
  EXPECT_EQ(qisqaIzoh(aniq), aniq);
  EXPECT_EQ(qisqaIzoh(aniq + "x"), takrorla("o\u02bb", 69) + "o\u2026");
  // The separator counts too, and a cut never splits a multi-byte character.
  std::string ikki = takrorla("\u044f", 100) + "\n" + takrorla("b", 100);
  EXPECT_EQ(qisqaIzoh(ikki), takrorla("\u044f", 100) + "; " + takrorla("b", 37) + "\u2026");
}

TEST(QisqaIzoh, HostileInputIsHandledWhole) {
  // Many openings without a closing tag, a huge unclosed tag and invalid UTF-8.
  EXPECT_EQ(qisqaIzoh(takrorla("<h1>", 200'000)), "");
  EXPECT_EQ(qisqaIzoh("a" + takrorla("<h1", 200'000)), "a" + takrorla("<h1", 46) + "\u2026");
  EXPECT_EQ(qisqaIzoh("ok\xff\xfe"), "ok\ufffd\ufffd");
}

}  // namespace
}  // namespace zarvo::YangilanishSiyosati
