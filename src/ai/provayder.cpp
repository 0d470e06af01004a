/*
 * Holds the provider table, builds the chat body from one of its entries, and reads what providers
 * send back. Event data is trimmed, has its lone surrogate escapes replaced and is then parsed, in
 * that order, by veriJSON; dataJSON only takes off the "data:" prefix before it. A model list is
 * parsed separately, its ids checked one by one and then sifted with chatEmasmi. Parsing runs with
 * exceptions off, so bad input shows as an empty result.
 */
#include "ai/provayder.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <set>

#include "core/text_units.h"

namespace zarvo {

const std::vector<Provayder>& provayderlar() {
  // Built at the first call and constant afterwards; the language makes that first call
  // thread-safe, and references to the table stay valid.
  static const std::vector<Provayder> jadval = [] {
    std::vector<Provayder> p = {
        {"google", "Google AI Studio", "https://generativelanguage.googleapis.com/v1beta/openai", "gemini-2.5-flash",
         AdapterTuri::openai},
        {"openrouter", "OpenRouter", "https://openrouter.ai/api/v1", "google/gemini-2.5-flash", AdapterTuri::openai},
        {"deepseek", "DeepSeek", "https://api.deepseek.com/v1", "deepseek-v4-flash", AdapterTuri::openai},
        {"openai", "OpenAI", "https://api.openai.com/v1", "gpt-5-mini", AdapterTuri::openai},
        {"groq", "Groq", "https://api.groq.com/openai/v1", "llama-3.3-70b-versatile", AdapterTuri::openai},
        {"anthropic", "Anthropic", "https://api.anthropic.com/v1", "claude-haiku-4-5", AdapterTuri::anthropic},
        {"custom", "Boshqa (custom)", "", "", AdapterTuri::openai},
    };
    // Index 2 is the "deepseek" row: whoever reorders the rows must change this index too.
    p[2].qoshimcha["thinking"] = {{"type", "disabled"}};
    return p;
  }();
  return jadval;
}

std::optional<Provayder> provayderTop(std::string_view id) {
  for (const auto& p : provayderlar())
    if (p.id == id) return p;
  return std::nullopt;
}

nlohmann::ordered_json soravTanasi(const Provayder& provayder, const std::string& model, const std::string& system,
                                   const std::string& user) {
  nlohmann::ordered_json tana;
  tana["model"] = model;
  tana["stream"] = true;
  if (provayder.adapter == AdapterTuri::anthropic) {
    // The Messages interface requires an answer limit; the other style sends none.
    tana["max_tokens"] = 16000;
    tana["system"] = system;
    tana["messages"] = nlohmann::ordered_json::array({{{"role", "user"}, {"content", user}}});
  } else {
    tana["messages"] = nlohmann::ordered_json::array(
        {{{"role", "system"}, {"content", system}}, {{"role", "user"}, {"content", user}}});
  }
  // Comes last, so that these fields win. A name already in the body keeps its place and gets the
  // new value; a new name goes to the end.
  for (const auto& [nom, qiymat] : provayder.qoshimcha.items()) tana[nom] = qiymat;
  return tana;
}

namespace {

// Length of the blank (U+0009 or a Unicode space separator) that starts s, 0 when none does.
std::size_t boshdagiBosliq(std::string_view s) {
  if (s.empty()) return 0;
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  if (b(0) == ' ' || b(0) == '\t') return 1;
  if (s.size() >= 2 && b(0) == 0xC2 && b(1) == 0xA0) return 2;  // U+00A0
  if (s.size() < 3) return 0;
  // The three UTF-8 bytes make one number, so that a range of characters is a range of numbers:
  // U+2003 is E2 80 83, giving 0xE28083, within the U+2000..U+200A test below.
  const unsigned c = (b(0) << 16) | (b(1) << 8) | b(2);
  if (c == 0xE19A80) return 3;                    // U+1680
  if (c >= 0xE28080 && c <= 0xE2808A) return 3;   // U+2000..U+200A
  if (c == 0xE280AF || c == 0xE2819F) return 3;   // U+202F, U+205F
  if (c == 0xE38080) return 3;                    // U+3000
  return 0;
}

// Length of the blank that ends s, 0 when none does.
std::size_t oxirgiBosliq(std::string_view s) {
  // The blank must fill the whole suffix. For "x a" the two-byte suffix " a" starts with a blank
  // of length 1, not 2, so nothing is cut.
  for (std::size_t n : {std::size_t{1}, std::size_t{2}, std::size_t{3}})
    if (s.size() >= n && boshdagiBosliq(s.substr(s.size() - n)) == n) return n;
  return 0;
}

// The parser gives valid UTF-8 only.
bool yaroqliNom(const std::string& nom) {
  // Checked first, which also keeps the cast to int32_t below within range.
  if (nom.size() > kModelNomiBayt) return false;
  const auto* b = reinterpret_cast<const std::uint8_t*>(nom.data());
  const auto n = static_cast<int32_t>(nom.size());
  for (int32_t i = 0; i < n;) {
    UChar32 c;
    U8_NEXT(b, i, n, c);
    if (c < 0 || breaksTextLayout(static_cast<char32_t>(c))) return false;
  }
  return true;
}

int hexRaqam(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of the \u escape at i, or -1 when none stands there.
long kodBirligi(std::string_view json, std::size_t i) {
  // The length test stands first and guards each index used here and in the loop.
  if (i + 6 > json.size() || json[i] != '\\' || json[i + 1] != 'u') return -1;
  long v = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    const int h = hexRaqam(json[k]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

// The JSON text with every \u escape of a surrogate without its other half written as \uFFFD,
// which the parser would otherwise refuse; none when there is no such escape. Inside a string a
// backslash always opens an escape, and outside one it makes the text invalid either way, so the
// escapes are found without following the strings.
std::optional<std::string> yarimlarsiz(std::string_view json) {
  std::optional<std::string> natija;
  for (std::size_t i = json.find('\\'); i != std::string_view::npos; i = json.find('\\', i)) {
    const long birlik = kodBirligi(json, i);
    if (birlik < 0xD800 || birlik > 0xDFFF) {
      i += 2;
      continue;
    }
    // Only a high half (D800..DBFF) can open a pair; a low half met here has no partner before it
    // and goes straight to the replacement.
    const long keyingi = birlik <= 0xDBFF ? kodBirligi(json, i + 6) : -1;
    if (keyingi >= 0xDC00 && keyingi <= 0xDFFF) {
      i += 12;
      continue;
    }
    if (!natija) natija.emplace(json);
    natija->replace(i + 2, 4, "FFFD");
    // Moves past this escape alone, as the one after it may itself open a valid pair.
    i += 6;
  }
  return natija;
}

}  // namespace

std::string_view veriBosliqsiz(std::string_view veri) {
  while (std::size_t n = boshdagiBosliq(veri)) veri.remove_prefix(n);
  while (std::size_t n = oxirgiBosliq(veri)) veri.remove_suffix(n);
  // Still a view into the caller's bytes, valid only as long as they are.
  return veri;
}

std::optional<nlohmann::json> veriJSON(std::string_view veri) {
  veri = veriBosliqsiz(veri);
  if (veri.empty() || veri == "[DONE]") return std::nullopt;
  const std::optional<std::string> tuzatilgan = yarimlarsiz(veri);
  nlohmann::json obyekt =
      nlohmann::json::parse(tuzatilgan ? std::string_view(*tuzatilgan) : veri, nullptr, /*allow_exceptions=*/false);
  // A failed parse gives a discarded value, which is no object either, so this one test covers
  // both cases.
  if (!obyekt.is_object()) return std::nullopt;
  return obyekt;
}

std::optional<nlohmann::json> dataJSON(std::string_view line) {
  if (line.substr(0, 5) != "data:") return std::nullopt;
  return veriJSON(line.substr(5));
}

std::vector<std::string> modellarniAjrat(std::string_view body) {
  const nlohmann::json hujjat = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (!hujjat.is_object()) return {};
  auto data = hujjat.find("data");
  if (data == hujjat.end() || !data->is_array()) return {};
  std::vector<std::string> hammasi;
  std::set<std::string> korilgan;
  for (const auto& element : *data) {
    // An element that is no object voids the whole list, while an object without a text id is
    // merely skipped.
    if (!element.is_object()) return {};
    auto id = element.find("id");
    if (id == element.end() || !id->is_string()) continue;
    const auto& s = id->get_ref<const std::string&>();
    // The insert stands last, so only accepted names are remembered; its second is false for a
    // repeated id, which keeps the first position.
    if (!s.empty() && yaroqliNom(s) && korilgan.insert(s).second) hammasi.push_back(s);
  }
  std::vector<std::string> chat;
  std::copy_if(hammasi.begin(), hammasi.end(), std::back_inserter(chat), [](const auto& m) { return !chatEmasmi(m); });
  // If the filter rejects each id, the unfiltered list is offered rather than nothing.
  return chat.empty() ? hammasi : chat;
}

bool chatEmasmi(std::string_view modelId) {
  std::string kichik(modelId);
  for (char& c : kichik) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // These match anywhere in the name: "text-embedding-3-small" is caught by "embedding".
  for (std::string_view soz : {"embedding", "whisper", "dall-e", "moderation", "rerank"})
    if (kichik.find(soz) != std::string::npos) return true;
  // "tts" only as a whole piece between "-", ".", "/" and ":" so that words containing it stay.
  std::size_t bosh = 0;
  // "tts-1-hd" gives the pieces "tts", "1" and "hd" and matches at the first. After the last piece
  // bosh is size + 1, which ends the loop.
  while (bosh <= kichik.size()) {
    std::size_t oxir = kichik.find_first_of("-./:", bosh);
    if (oxir == std::string::npos) oxir = kichik.size();
    if (std::string_view(kichik).substr(bosh, oxir - bosh) == "tts") return true;
    bosh = oxir + 1;
  }
  return false;
}

}  // namespace zarvo
