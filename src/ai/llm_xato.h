// LLMXato: a failure of the AI client, each with its Uzbek message. LLMMijoz answers with its kind
// and message as the error of an LLMNatija; the runner and the settings page show the message.
// A plain value.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/result.h"

namespace zarvo {

class LLMXato {
 public:
  enum class Tur {
    modelTopilmadi,  // status 404 on a chat; tafsilot = the model sent
    server,          // any other status outside 200-299; holat = the status, 0 for a head that never ended
    kalitYoq,        // no key, or the AI settings are incomplete
    notogriKalit,    // status 401 or 403
    limit,           // status 429
    tarmoq,          // no answer came (or the chat address cannot be formed)
    serverTopilmadi, // online, the server's name was not found
    ulanmadi,        // the server refused the connection, or online it could not be reached
    javobOqilmadi,   // not an HTTP answer, or an answer that cannot be read or ended without its end mark
    provayder,       // the provider reported an error inside the stream; tafsilot = its message, made safe
    kalitYaroqsiz,   // the key holds a control character (a pasted line break) and cannot be sent
    uzildi,          // the answer broke off after its head (connection lost, idle limit); told as tarmoq
    bekorQilindi,    // the caller cancelled while the answer streamed
  };

  static LLMXato modelTopilmadi(std::string model) { return LLMXato(Tur::modelTopilmadi, 0, std::move(model)); }
  static LLMXato server(int holat) { return LLMXato(Tur::server, holat, {}); }
  // The provider's own words are outside text: control characters go (line breaks and tabs become
  // a space, runs of spaces one), so do the marks that reorder the text around them (bidirectional embeddings,
  // overrides, isolates); invalid UTF-8 becomes U+FFFD; past kTafsilotBelgi characters the text is
  // cut and ends in "…".
  static constexpr std::size_t kTafsilotBelgi = 300;
  static LLMXato provayder(std::string_view xabar);
  static LLMXato of(Tur tur) { return LLMXato(tur, 0, {}); }

  Tur tur() const { return tur_; }
  int holat() const { return holat_; }
  const std::string& tafsilot() const { return tafsilot_; }
  const std::string& xabar() const { return xabar_; }
  Error<Tur> xato() const { return {tur_, xabar_}; }

 private:
  LLMXato(Tur tur, int holat, std::string tafsilot);

  Tur tur_;
  int holat_;
  std::string tafsilot_;
  std::string xabar_;
};

// The words of a failure met where no text was being processed (the settings' check and model
// list): a lost network without the run's "Matn xom holda qoldi."; any other failure its own text.
std::string matnsizXabar(const Error<LLMXato::Tur>& xato);

template <class T>
using LLMNatija = Result<T, LLMXato::Tur>;

}  // namespace zarvo
