#include "ai/sse_json.h"

#include <cstdint>
#include <optional>

namespace zarvo::sse_json {
namespace {

// Places in the object whose values are kept; every other place is only checked.
enum Joy : int { yoq, ildiz, xato, xatoXabar, tur, choices, choice0, choice0Delta, content, delta, deltaTur, deltaMatn };

constexpr int kChuqurlik = 64;

struct Yoqdi {};      // not JSON: the text gives no object
struct Umumiy {};     // left to the general parser

class Oquvchi {
 public:
  Oquvchi(std::string_view s, Qiymatlar& q) : p_(s.data()), e_(s.data() + s.size()), q_(q) {}

  void hammasi() {
    if (e_ - p_ >= 3 && static_cast<unsigned char>(p_[0]) == 0xEF && static_cast<unsigned char>(p_[1]) == 0xBB &&
        static_cast<unsigned char>(p_[2]) == 0xBF)
      throw Umumiy{};
    bosliq();
    if (p_ == e_ || *p_ != '{') throw Yoqdi{};
    qiymat(ildiz, 0);
    bosliq();
    // The general parser takes a NUL byte for the end of the text and ignores what follows it.
    if (p_ != e_ && *p_ == '\0') throw Umumiy{};
    if (p_ != e_) throw Yoqdi{};
  }

 private:
  void bosliq() {
    while (p_ != e_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }

  char keyingi() {
    if (p_ == e_) throw Yoqdi{};
    return *p_;
  }

  void kut(char c) {
    if (keyingi() != c) throw Yoqdi{};
    ++p_;
  }

  void qiymat(Joy joy, int chuqurlik) {
    if (chuqurlik > kChuqurlik) throw Umumiy{};
    bosliq();
    const char c = keyingi();
    if (joy == xato) q_.xatoBor = c != 'n';
    switch (c) {
      case '{': obyekt(joy, chuqurlik); return;
      case '[': massiv(joy, chuqurlik); return;
      case '"': {
        const bool saqla = joy == xato || joy == xatoXabar || joy == tur || joy == content || joy == deltaTur ||
                           joy == deltaMatn;
        std::string s;
        matn(saqla ? &s : nullptr);
        if (joy == xato || joy == xatoXabar) q_.xatoMatni = std::move(s);
        else if (joy == tur) q_.tur = std::move(s);
        else if (joy == content) q_.content = std::move(s);
        else if (joy == deltaTur) q_.deltaTuri = std::move(s);
        else if (joy == deltaMatn) q_.deltaMatni = std::move(s);
        return;
      }
      case 't': soz("true"); return;
      case 'f': soz("false"); return;
      case 'n': soz("null"); return;
      default: son(); return;
    }
  }

  static Joy bola(Joy ota, std::string_view kalit) {
    switch (ota) {
      case ildiz:
        if (kalit == "error") return xato;
        if (kalit == "type") return tur;
        if (kalit == "choices") return choices;
        if (kalit == "delta") return delta;
        return yoq;
      case xato: return kalit == "message" ? xatoXabar : yoq;
      case choice0: return kalit == "delta" ? choice0Delta : yoq;
      case choice0Delta: return kalit == "content" ? content : yoq;
      case delta:
        if (kalit == "type") return deltaTur;
        if (kalit == "text") return deltaMatn;
        return yoq;
      default: return yoq;
    }
  }

  void obyekt(Joy joy, int chuqurlik) {
    ++p_;
    bosliq();
    if (keyingi() == '}') {
      ++p_;
      return;
    }
    std::uint32_t korilgan = 0;
    for (;;) {
      bosliq();
      if (keyingi() != '"') throw Yoqdi{};
      const char* bosh = p_ + 1;
      matn(nullptr);
      const std::string_view kalit(bosh, static_cast<std::size_t>(p_ - 1 - bosh));
      Joy b = yoq;
      if (joy != yoq) {
        // A key with escapes might spell a kept one; the general parser decodes it.
        if (kalit.find('\\') != std::string_view::npos) throw Umumiy{};
        b = bola(joy, kalit);
        // With a repeated key the last value counts; the general parser knows which that is.
        if (b != yoq) {
          if (korilgan & (1u << b)) throw Umumiy{};
          korilgan |= 1u << b;
        }
      }
      bosliq();
      kut(':');
      qiymat(b, chuqurlik + 1);
      bosliq();
      const char c = keyingi();
      ++p_;
      if (c == '}') return;
      if (c != ',') throw Yoqdi{};
    }
  }

  void massiv(Joy joy, int chuqurlik) {
    ++p_;
    bosliq();
    if (keyingi() == ']') {
      ++p_;
      return;
    }
    for (int i = 0;; ++i) {
      qiymat(joy == choices && i == 0 ? choice0 : yoq, chuqurlik + 1);
      bosliq();
      const char c = keyingi();
      ++p_;
      if (c == ']') return;
      if (c != ',') throw Yoqdi{};
    }
  }

  void soz(std::string_view s) {
    if (static_cast<std::size_t>(e_ - p_) < s.size() || std::string_view(p_, s.size()) != s) throw Yoqdi{};
    p_ += s.size();
  }

  static bool raqam(char c) { return c >= '0' && c <= '9'; }

  void son() {
    if (p_ != e_ && *p_ == '-') ++p_;
    const char* butunBosh = p_;
    if (keyingi() == '0') {
      ++p_;
    } else if (raqam(*p_)) {
      while (p_ != e_ && raqam(*p_)) ++p_;
    } else {
      throw Yoqdi{};
    }
    // Too large for an integer: whether it fits a double is the general parser's call.
    if (p_ - butunBosh > 18) throw Umumiy{};
    if (p_ != e_ && *p_ == '.') {
      ++p_;
      if (p_ == e_ || !raqam(*p_)) throw Yoqdi{};
      while (p_ != e_ && raqam(*p_)) ++p_;
    }
    if (p_ != e_ && (*p_ == 'e' || *p_ == 'E')) throw Umumiy{};
  }

  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // The four hex digits at p, or none.
  std::optional<unsigned> kod4(const char* p) const {
    if (e_ - p < 4) return std::nullopt;
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      const int h = hex(p[i]);
      if (h < 0) return std::nullopt;
      v = v * 16 + static_cast<unsigned>(h);
    }
    return v;
  }

  // The code point of a \u escape whose "\u" was read. A surrogate without its other half (an
  // answer cut between events may split a pair) reads as U+FFFD, as a raw byte that is no UTF-8
  // does; what follows it is read on its own.
  unsigned kodNuqta() {
    const std::optional<unsigned> cp = kod4(p_);
    if (!cp) throw Yoqdi{};
    p_ += 4;
    if (*cp >= 0xD800 && *cp <= 0xDBFF && e_ - p_ >= 2 && p_[0] == '\\' && p_[1] == 'u') {
      const std::optional<unsigned> past = kod4(p_ + 2);
      if (past && *past >= 0xDC00 && *past <= 0xDFFF) {
        p_ += 6;
        return 0x10000 + ((*cp - 0xD800) << 10) + (*past - 0xDC00);
      }
    }
    return *cp >= 0xD800 && *cp <= 0xDFFF ? 0xFFFD : *cp;
  }

  static void utf8(std::string* s, unsigned cp) {
    if (!s) return;
    if (cp < 0x80) {
      s->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      s->push_back(static_cast<char>(0xC0 | (cp >> 6)));
      s->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      s->push_back(static_cast<char>(0xE0 | (cp >> 12)));
      s->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      s->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      s->push_back(static_cast<char>(0xF0 | (cp >> 18)));
      s->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      s->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      s->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  // A string from its opening quote; its decoded text goes to s when given. Well-formed UTF-8 only
  // (no overlong forms, no raw surrogates, nothing past U+10FFFF), no raw control characters.
  void matn(std::string* s) {
    ++p_;
    for (;;) {
      const char* bosh = p_;
      while (p_ != e_) {
        const auto b = static_cast<unsigned char>(*p_);
        if (b < 0x20 || b == '"' || b == '\\' || b >= 0x80) break;
        ++p_;
      }
      if (s) s->append(bosh, p_);
      if (p_ == e_) throw Yoqdi{};
      const auto b = static_cast<unsigned char>(*p_);
      if (b == '"') {
        ++p_;
        return;
      }
      if (b < 0x20) throw Yoqdi{};
      if (b == '\\') {
        ++p_;
        const char c = keyingi();
        ++p_;
        switch (c) {
          case '"': case '\\': case '/': utf8(s, static_cast<unsigned char>(c)); break;
          case 'b': utf8(s, '\b'); break;
          case 'f': utf8(s, '\f'); break;
          case 'n': utf8(s, '\n'); break;
          case 'r': utf8(s, '\r'); break;
          case 't': utf8(s, '\t'); break;
          case 'u': utf8(s, kodNuqta()); break;
          default: throw Yoqdi{};
        }
        continue;
      }
      // A multi-byte UTF-8 character.
      const auto bayt = [&](std::ptrdiff_t i) { return static_cast<unsigned char>(p_[i]); };
      const auto davomi = [&](std::ptrdiff_t i, unsigned lo = 0x80, unsigned hi = 0xBF) {
        if (e_ - p_ <= i || bayt(i) < lo || bayt(i) > hi) throw Yoqdi{};
      };
      std::ptrdiff_t n;
      if (b >= 0xC2 && b <= 0xDF) {
        davomi(1);
        n = 2;
      } else if (b >= 0xE0 && b <= 0xEF) {
        davomi(1, b == 0xE0 ? 0xA0 : 0x80, b == 0xED ? 0x9F : 0xBF);
        davomi(2);
        n = 3;
      } else if (b >= 0xF0 && b <= 0xF4) {
        davomi(1, b == 0xF0 ? 0x90 : 0x80, b == 0xF4 ? 0x8F : 0xBF);
        davomi(2);
        davomi(3);
        n = 4;
      } else {
        throw Yoqdi{};
      }
      if (s) s->append(p_, p_ + n);
      p_ += n;
    }
  }

  const char* p_;
  const char* const e_;
  Qiymatlar& q_;
};

}  // namespace

Qiymatlar oqi(std::string_view json) {
  Qiymatlar q;
  try {
    Oquvchi(json, q).hammasi();
    q.holat = Qiymatlar::Holat::obyekt;
    return q;
  } catch (const Yoqdi&) {
    return Qiymatlar{};
  } catch (const Umumiy&) {
    Qiymatlar u;
    u.holat = Qiymatlar::Holat::umumiy;
    return u;
  }
}

}  // namespace zarvo::sse_json
