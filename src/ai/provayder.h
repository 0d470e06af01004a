// The language-model providers and what goes over the wire to them: the chat request body in both
// request styles, the JSON object of one server-sent-event data line, and the model list. Pure
// functions over a constant table; thread-safe; nothing here throws.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zarvo {

// openai: POST <base>/chat/completions, bearer key, system prompt as the first message.
// anthropic: POST <base>/messages, "x-api-key" and "anthropic-version", system prompt at the top level.
enum class AdapterTuri { openai, anthropic };

struct Provayder {
  std::string id;             // "llm.provayder" value, keyring account, model-list cache key
  std::string nom;            // display name
  std::string baseURL;        // default API base, no trailing "/"; empty for "custom"
  std::string standartModel;  // empty for "custom"
  AdapterTuri adapter = AdapterTuri::openai;
  nlohmann::ordered_json qoshimcha = nlohmann::ordered_json::object();  // top-level body fields that win
};

// The seven providers in settings-page order: google, openrouter, deepseek, openai, groq, anthropic, custom.
const std::vector<Provayder>& provayderlar();

// The provider with that id, if the table has one.
std::optional<Provayder> provayderTop(std::string_view id);

// The chat request body, fields in the order the interfaces document them, then qoshimcha written
// over the top level.
nlohmann::ordered_json soravTanasi(const Provayder& provayder, const std::string& model,
                                   const std::string& system, const std::string& user);

// The object carried by a line "data:<blanks>{...}<blanks>"; none for any other line, for "[DONE]",
// an empty remainder, bad JSON or a top level that is not an object. Blanks are U+0009 and the
// Unicode space separators. A \u escape of a surrogate without its other half reads as U+FFFD.
std::optional<nlohmann::json> dataJSON(std::string_view line);

// The same two for the data of a whole event (its data lines joined by SSEVeri in sse.h):
// the data with blanks trimmed, and the object it carries.
std::string_view veriBosliqsiz(std::string_view veri);
std::optional<nlohmann::json> veriJSON(std::string_view veri);

// The model ids to offer from a model-list body: unique non-empty "id"s of "data" in order, without
// non-chat models unless that would leave none. Ids are outside text shown in a list: one longer
// than kModelNomiBayt bytes, or holding a character that breaks or reorders a line (a control, a
// separator, a direction mark), is left out. Anything malformed gives an empty list.
inline constexpr std::size_t kModelNomiBayt = 256;
std::vector<std::string> modellarniAjrat(std::string_view body);

// True for embedding, speech, image, moderation and rerank models (see the .cpp for the rule).
bool chatEmasmi(std::string_view modelId);

}  // namespace zarvo
