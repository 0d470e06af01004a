// MatnBoluvchi: cuts a text into the sentences given to the translation model and puts their
// translations back into the text's line structure. Links, e-mail addresses, words starting with
// "@" or "#" followed by at least two letters, digits or underscores, pieces without a letter or a
// digit, and emoji never reach the model: they come back as written (the links, addresses and
// handles are found by translation/link_detector.h).
//
// Lines are cut at U+000A only; each line is segmented into sentences (Unicode sentence
// boundaries), but never inside a protected range, so a "?" inside a link does not end a sentence.
// Pure functions over UTF-8 text, safe on any thread; invalid UTF-8 becomes U+FFFD. Time and memory
// grow linearly with the text, whatever its shape (about 1 s for 1 MB on one core at worst).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo {

// One piece of a line: a sentence to translate, or text kept as written.
struct Bolak {
  enum class Tur { jumla, xom };
  Tur tur = Tur::xom;
  std::string matn;       // jumla: the cleaned text given to the model; xom: the text kept as written
  std::string qoshimcha;  // jumla: appended after the translation ("" or a blank and emoji/symbols)

  static Bolak jumla(std::string matn, std::string qoshimcha = {}) {
    return {Tur::jumla, std::move(matn), std::move(qoshimcha)};
  }
  static Bolak xom(std::string matn) { return {Tur::xom, std::move(matn), {}}; }
  bool operator==(const Bolak&) const = default;
};

// A split text: one list of pieces per line.
using Satrlar = std::vector<std::vector<Bolak>>;

namespace MatnBoluvchi {

// The text's lines and pieces; no lines for a text of blanks and line breaks only. Empty lines at
// the start or in the middle stay (as empty lists), trailing ones are dropped.
Satrlar bol(std::string_view matn);

// The matn of every jumla, lines and pieces in order: exactly what is translated.
std::vector<std::string> jumlalar(const Satrlar& satrlar);
std::size_t jumlalarSoni(const Satrlar& satrlar);

// The translated text: each jumla replaced by its translation (cleaned by tozala) and its qoshimcha,
// pieces joined by one space, lines by U+000A. A jumla without a translation keeps its own matn;
// surplus translations are ignored.
std::string yig(const Satrlar& satrlar, const std::vector<std::string>& tarjimalar);

// One translated sentence cleaned: "<unk>" removed, no blank before , . : ; ! ? ) » ” or after ( « “,
// " - " as " — ", runs of spaces as one, blanks trimmed.
std::string tozala(std::string_view jumla);

// A protected range: byte offsets [bosh, oxir) of the UTF-8 text.
struct Oraliq {
  std::size_t bosh = 0;
  std::size_t oxir = 0;
  bool operator==(const Oraliq&) const = default;
};

// The protected ranges of the text (links and e-mail addresses first, then handles and hashtags),
// in text order, not overlapping: a range starting inside an earlier one is dropped. Ranges that do
// not fall on character boundaries are ignored.
std::vector<Oraliq> himoyalanganlar(std::string_view matn);

}  // namespace MatnBoluvchi
}  // namespace zarvo
