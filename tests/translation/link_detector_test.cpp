/*
 * Runs a table of texts through LinkDetector::himoyalar and compares the protected pieces with the
 * expected ones, in order. A helper converts the UTF-8 text to UTF-16 for the detector and cuts
 * each returned range back out as UTF-8, so the table can use plain strings. The rows cover where
 * a piece may start, where it ends and which candidates are dropped.
 */
#include "translation/link_detector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "translation/unicode_text.h"

namespace zarvo {
namespace {

// The protected pieces of a text, as written.
std::vector<std::string> himoyalar(const std::string& matn) {
  const icu::UnicodeString s = unicode_text::utf16(matn);
  std::vector<std::string> natija;
  // bosh and oxir are UTF-16 offsets into s with oxir exclusive, while UnicodeString takes a start
  // and a length, hence the subtraction.
  for (const LinkDetector::Qism& q : LinkDetector::himoyalar(s))
    natija.push_back(unicode_text::utf8(icu::UnicodeString(s, q.bosh, q.oxir - q.bosh)));
  return natija;
}

using Bolaklar = std::vector<std::string>;

TEST(LinkDetector, FindsLinksAddressesAndHandles) {
  struct Holat {
    const char* nom;
    std::string matn;
    Bolaklar kutilgan;
  };
  const std::vector<Holat> holatlar = {
      {"scheme in any case, and www", "Qarang HTTPS://X.uz/a?b=1 va www.misol.uz yoki ftp://f.uz/x",
       {"HTTPS://X.uz/a?b=1", "www.misol.uz", "ftp://f.uz/x"}},
      {"no address starts inside a word", "xhttp://a.uz va 1www.a.uz", {}},
      {"an address needs a letter or a digit after its scheme", "http://... va www.--", {}},
      {"blanks, quotes and angle brackets end an address",
       "«http://a/b» <http://c/d> \"http://e/f\" http://g/h\tx", {"http://a/b", "http://c/d", "http://e/f", "http://g/h"}},
      {"trailing punctuation belongs to the sentence", "http://a/b:;!? va http://c/d,", {"http://a/b", "http://c/d"}},
      {"closing brackets only beyond the opening ones", "(http://x.uz/a_(b)). [http://a/(b)]) http://a/{b}}]",
       {"http://x.uz/a_(b)", "http://a/(b)", "http://a/{b}"}},
      {"a link in ASCII quotes", "'http://a/b'.", {"http://a/b"}},
      {"a link in typographic quotes", "\u2018http://a/b\u2019.", {"http://a/b"}},
      {"a long run of closing brackets", "http://a" + std::string(100000, ')'), {"http://a"}},
      {"e-mail, leading dots and a trailing dot left out", "Yozing .ali.vali@pochta.uz.", {"ali.vali@pochta.uz"}},
      {"e-mail needs a domain ending in two letters", "a@b.c a@b..uz a@b.u2", {}},
      {"handles and hashtags need two characters", "#ab va #a @user_1", {"#ab", "@user_1"}},
      {"a handle inside a link or an address is no piece of its own", "https://x.uz/@kanal e@fo.uz",
       {"https://x.uz/@kanal", "e@fo.uz"}},
      {"a range ending inside a character is left out", "#ab\u0301 #cd", {"#cd"}},
  };
  for (const Holat& h : holatlar) EXPECT_EQ(himoyalar(h.matn), h.kutilgan) << h.nom;
}

}  // namespace
}  // namespace zarvo
