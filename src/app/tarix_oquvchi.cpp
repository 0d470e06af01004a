#include "app/tarix_oquvchi.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/iso_sana.h"
#include "core/json_text.h"

namespace zarvo {
namespace {

using Json = nlohmann::ordered_json;

// One element, strictly: an object with all four keys of their types and the exact date form, a
// key given twice counting by its last value, other keys ignored whatever they hold.
class ElementReader final : public nlohmann::json_sax<Json> {
 public:
  std::optional<DiktovkaYozuvi> yozuv;

  bool null() override { return qiymat(Tur::boshqa); }
  bool boolean(bool) override { return qiymat(Tur::boshqa); }
  bool number_integer(number_integer_t n) override { return son(double(n)); }
  bool number_unsigned(number_unsigned_t n) override { return son(double(n)); }
  bool number_float(number_float_t n, const string_t&) override { return son(n); }
  bool string(string_t& s) override {
    if (chuqurlik_ != 1) return qiymat(Tur::boshqa);
    if (Maydon* m = joriy_) {
      m->tur = Tur::matn;
      m->matn = std::move(s);
    }
    return true;
  }
  bool binary(binary_t&) override { return false; }

  bool start_object(std::size_t) override {
    if (chuqurlik_ == 0) {
      chuqurlik_ = 1;
      return true;
    }
    return ichkari();
  }
  bool key(string_t& k) override {
    if (chuqurlik_ != 1) return true;
    joriy_ = k == "id"           ? &id_
             : k == "matn"       ? &matn_
             : k == "sana"       ? &sana_
             : k == "davomiylik" ? &davomiylik_
                                 : nullptr;
    return true;
  }
  bool end_object() override {
    if (--chuqurlik_ != 0) return true;
    if (id_.tur != Tur::matn || matn_.tur != Tur::matn || sana_.tur != Tur::matn || davomiylik_.tur != Tur::son)
      return false;
    const auto sana = isoSananiOqi(sana_.matn);
    if (!sana) return false;
    yozuv.emplace(std::move(matn_.matn), davomiylik_.son, *sana, std::move(id_.matn));
    return true;
  }
  bool start_array(std::size_t) override { return ichkari(); }
  bool end_array() override {
    --chuqurlik_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  enum class Tur { yoq, matn, son, boshqa };
  struct Maydon {
    Tur tur = Tur::yoq;
    std::string matn;
    double son = 0;
  };

  // A scalar: only the element's fields may be one.
  bool qiymat(Tur tur) {
    if (chuqurlik_ != 1) return chuqurlik_ > 1;
    if (joriy_) joriy_->tur = tur;
    return true;
  }
  bool son(double n) {
    if (chuqurlik_ == 1 && joriy_) {
      joriy_->son = n;
      joriy_->tur = Tur::son;
      return true;
    }
    return qiymat(Tur::boshqa);
  }
  // An object or array inside the element: a field of the wrong type, or within an ignored key.
  bool ichkari() {
    if (chuqurlik_ < 1) return false;
    if (chuqurlik_ == 1 && joriy_) joriy_->tur = Tur::boshqa;
    ++chuqurlik_;
    return true;
  }

  // 0 outside the element, 1 inside it, more inside a value of it.
  int chuqurlik_ = 0;
  Maydon id_, matn_, sana_, davomiylik_;
  Maydon* joriy_ = nullptr;
};

bool bosliq(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Cuts the array into elements as the bytes come, keeping the bytes of the element under way (up to
// the row bound) and reading each as it ends.
class Splitter {
 public:
  explicit Splitter(std::size_t maxRows) : maxRows_(maxRows) {}

  bool going() const { return phase_ != Phase::done; }

  void feed(const char* p, std::size_t n) {
    for (std::size_t i = 0; i < n && going(); ++i) {
      const char c = p[i];
      switch (phase_) {
        case Phase::before:
          if (bosliq(c)) break;
          if (c == '[') phase_ = Phase::element;
          else damagedStop("massivdan oldin ortiqcha matn");
          break;
        case Phase::element:
          elementByte(c);
          break;
        case Phase::after:
          if (!bosliq(c)) damagedStop("massivdan keyin ortiqcha matn");
          break;
        case Phase::done:
          break;
      }
    }
  }

  // The bytes ran out: at the end of the file (nothingRead: an empty one), or cut there by a bound
  // or a read error.
  void ended(std::optional<Error<TarixBuzilishi>> cut, bool nothingRead) {
    if (cut) damage(std::move(cut->kind), std::move(cut->text));
    else if (phase_ == Phase::element) damage(TarixBuzilishi::qator, element() + "fayl massiv yopilmasdan tugadi");
    else if (phase_ == Phase::before && !nothingRead) damage(TarixBuzilishi::tashqarida, "faylda massiv yoʻq");
    phase_ = Phase::done;
  }

  OqilganTarix take() { return std::move(r_); }

 private:
  enum class Phase { before, element, after, done };

  // Keeps the first damage: the one the log names.
  void damage(TarixBuzilishi kind, std::string text) {
    if (!r_.buzuq) r_.buzuq = Error<TarixBuzilishi>{kind, std::move(text)};
  }
  void damagedStop(const char* where) {
    damage(TarixBuzilishi::tashqarida, where);
    phase_ = Phase::done;
  }
  std::string element() const { return std::to_string(rows_ + 1) + "-element: "; }

  void keep(char c) {
    if (tooLong_) return;
    if (row_.size() == kTarixQatorBayt) {
      tooLong_ = true;
      row_ = std::string();
      return;
    }
    row_.push_back(c);
  }

  void elementByte(char c) {
    if (inString_) {
      if (escape_) escape_ = false;
      else if (c == '\\') escape_ = true;
      else if (c == '"') inString_ = false;
      keep(c);
      return;
    }
    switch (c) {
      case '"':
        inString_ = true;
        break;
      case '{':
      case '[':
        ++depth_;
        break;
      case '}':
      case ']':
        if (depth_ > 0) {
          // The last row ends with its own brace: nothing after it is looked at.
          if (--depth_ == 0 && c == '}' && rows_ + 1 == maxRows_) {
            keep(c);
            endElement(false);
            return;
          }
        } else if (c == ']') {
          endElement(true);
          return;
        }
        break;
      case ',':
        if (depth_ == 0) {
          endElement(false);
          return;
        }
        break;
      case '\0':
        // The element's JSON reader would take it for the end of its input and never see what
        // follows; in JSON text it is damage wherever it stands.
        nul_ = true;
        break;
      default:
        break;
    }
    keep(c);
  }

  void endElement(bool last) {
    const bool empty = !tooLong_ && std::all_of(row_.begin(), row_.end(), bosliq);
    if (!(empty && last && rows_ == 0 && !afterComma_)) {
      readElement();
      ++rows_;
    }
    row_.clear();
    tooLong_ = false;
    nul_ = false;
    depth_ = 0;
    afterComma_ = !last;
    if (last) phase_ = Phase::after;
    else if (rows_ == maxRows_) phase_ = Phase::done;
  }

  void readElement() {
    if (tooLong_) return damage(TarixBuzilishi::qatorChegarasi, element() + "qator chegaradan uzun");
    if (nul_) return damage(TarixBuzilishi::qator, element() + "NUL bayt");
    ElementReader o;
    if (!Json::sax_parse(row_, &o) || !o.yozuv) return damage(TarixBuzilishi::qator, element() + "tarix qatori emas");
    // Written back, a row may grow ("/" becomes "\/", a number gets its full form): one that would
    // then pass the bound is not taken, so that whatever is read can be written back and read again.
    const auto yozilishi = tarixQatoriMatni(*o.yozuv);
    if (!yozilishi) return damage(TarixBuzilishi::qator, element() + "tarix qatori emas");
    if (yozilishi->size() > kTarixQatorBayt)
      return damage(TarixBuzilishi::qatorChegarasi, element() + "qayta yozilganda chegaradan uzun");
    r_.yozuvlar.push_back(std::move(*o.yozuv));
  }

  const std::size_t maxRows_;
  Phase phase_ = Phase::before;
  OqilganTarix r_;
  std::size_t rows_ = 0;  // elements ended, damaged ones too
  std::string row_;
  bool tooLong_ = false;
  std::size_t depth_ = 0;
  bool inString_ = false, escape_ = false;
  bool nul_ = false;  // a NUL byte outside the element's strings
  bool afterComma_ = false;
};

}  // namespace

std::optional<std::string> tarixQatoriMatni(const DiktovkaYozuvi& y) {
  if (!std::isfinite(y.davomiylik)) return std::nullopt;
  Json e = Json::object();
  e["id"] = y.id;
  e["matn"] = y.matn;
  e["sana"] = isoSana(y.sana);
  // Whole lengths are written without a fraction ("3", not "3.0"), as the format always had them.
  if (std::trunc(y.davomiylik) == y.davomiylik && std::fabs(y.davomiylik) < 9.0e15)
    e["davomiylik"] = static_cast<std::int64_t>(y.davomiylik);
  else
    e["davomiylik"] = y.davomiylik;
  return solidusniQochir(jsonText(e));
}

OqilganTarix tarixniOqi(std::FILE* f, std::size_t maxRows) {
  Splitter s(maxRows);
  std::array<char, 1 << 16> buf;
  std::size_t read = 0;
  while (s.going()) {
    // At the bound, one byte more tells a file of exactly that size from a longer one.
    const std::size_t n = std::fread(buf.data(), 1, std::min(buf.size(), kTarixFaylBayt + 1 - read), f);
    if (n == 0) {
      std::optional<Error<TarixBuzilishi>> cut;
      if (std::ferror(f)) cut = Error<TarixBuzilishi>{TarixBuzilishi::oqishXatosi, std::string("oʻqib boʻlmadi: ") + std::strerror(errno)};
      s.ended(std::move(cut), read == 0);
      break;
    }
    if (read + n > kTarixFaylBayt) {
      s.feed(buf.data(), kTarixFaylBayt - read);
      if (s.going()) s.ended(Error<TarixBuzilishi>{TarixBuzilishi::faylChegarasi, "fayl 32 MiB chegarasidan uzun"}, false);
      break;
    }
    read += n;
    s.feed(buf.data(), n);
  }
  return s.take();
}

}  // namespace zarvo
