// LLMMijoz: the client of the language-model providers. oqim() sends one streamed chat (system
// prompt and one user message) in the provider's style and hands each piece of the answer to
// onDelta as it arrives; modellar() fetches the provider's model list. Stateless; calls block and
// belong on a worker thread, never the main one. onDelta runs on the calling thread and must be quick.
// Both answer with an LLMNatija: the failure's kind and its message for the user; nothing is thrown.
//
// oqim(): an empty key is kalitYoq and a key with a control character kalitYaroqsiz, before any
// request. Status 401/403 notogriKalit, 404 modelTopilmadi, 429 limit, others outside 2xx server;
// limit and server are tried three times in all, pausing pauza then twice that. A head that never
// ends (HttpError::badAnswer: a flood of header lines, endless interim answers) is server with
// status 0, not tried again. A refused connection is ulanmadi; while online() says the machine has
// a network, a name that does not resolve is serverTopilmadi and a host that cannot be reached
// ulanmadi (online() is asked only then, on the calling thread). Any other request that got no
// answer (offline, cancelled before the head, idle limit or deadline) is tarmoq. Once text streams:
// an error event from the provider is provayder, a body that ends without its end mark
// ("[DONE]", "message_stop") or a complete answer without any text javobOqilmadi, a broken
// body (also the idle limit or the deadline passed) uzildi, a cancel bekorQilindi.
// A cancel also ends the pause between attempts.
//
// modellar(): 2xx gives modellarniAjrat(body); 404 an empty list; other statuses and a head that
// never ends as above without retry; no answer as above; an address that cannot be formed javobOqilmadi.
//
// Limits, so that a server can neither fill memory nor hold a call open for ever: each attempt of
// a chat and each model list has a deadline for the whole exchange besides its idle limit (Vaqtlar).
// A model-list body past Hajmlar::royxat, a stream line or an event's data past Hajmlar::qator or an
// answer whose text passes Hajmlar::javob is javobOqilmadi; the text delivered before stays
// delivered. The data lines of one event are one JSON text, as the event-stream standard says.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/llm_xato.h"
#include "ai/provayder.h"
#include "net/http_client.h"

namespace zarvo {

using DeltaFn = std::function<void(const std::string& bolak)>;

// The streamed chat as the action runner sees it; tests put a scripted client in its place.
class ChatMijoz {
 public:
  virtual ~ChatMijoz() = default;
  virtual LLMNatija<void> oqim(const Provayder& provayder, const std::string& baseURL, const std::string& model,
                               const std::string& kalit, const std::string& system, const std::string& user,
                               const DeltaFn& onDelta, HttpCancel* bekor) const = 0;
};

class LLMMijoz final : public ChatMijoz {
 public:
  // The pause before the second attempt, the idle limits and the deadlines of a whole exchange,
  // in seconds. A chat's deadline leaves a slow local model time for a long answer.
  struct Vaqtlar {
    double pauza = 2;
    double chatKutish = 120;
    double royxatKutish = 20;
    double chatMuddat = 30 * 60;
    double royxatMuddat = 60;
  };

  // Size limits in bytes. The longest answers real models give are a few hundred kilobytes of text.
  struct Hajmlar {
    std::size_t royxat = 4 << 20;  // the model-list body
    std::size_t qator = 1 << 20;   // one line of the stream, and the data of one event
    std::size_t javob = 32 << 20;  // the text of one answer
  };

  // online: whether the machine has a network (platform/network_presence.h); callable from any thread.
  explicit LLMMijoz(std::function<bool()> online) : tarmoqBormi_(std::move(online)) {}
  LLMMijoz(std::function<bool()> online, Vaqtlar vaqtlar) : tarmoqBormi_(std::move(online)), vaqtlar_(vaqtlar) {}
  LLMMijoz(std::function<bool()> online, Vaqtlar vaqtlar, Hajmlar hajmlar)
      : tarmoqBormi_(std::move(online)), vaqtlar_(vaqtlar), hajmlar_(hajmlar) {}

  LLMNatija<void> oqim(const Provayder& provayder, const std::string& baseURL, const std::string& model,
                       const std::string& kalit, const std::string& system, const std::string& user,
                       const DeltaFn& onDelta, HttpCancel* bekor = nullptr) const override;

  LLMNatija<std::vector<std::string>> modellar(const Provayder& provayder, const std::string& baseURL,
                                               const std::string& kalit, HttpCancel* bekor = nullptr) const;

 private:
  // One attempt of oqim(): its failure, or none.
  std::optional<LLMXato> birMartaYubor(const Provayder& provayder, const std::string& baseURL, const std::string& model,
                     const std::string& kalit, const std::string& system, const std::string& user,
                     const DeltaFn& onDelta, HttpCancel* bekor) const;

  std::function<bool()> tarmoqBormi_;
  Vaqtlar vaqtlar_;
  Hajmlar hajmlar_;
};

}  // namespace zarvo
