#include "ai/llm_mijoz.h"

#include <cctype>
#include <chrono>
#include <optional>
#include <thread>

#include "ai/sse.h"
#include "core/json_text.h"

namespace zarvo {
namespace {

std::optional<LLMXato> kalitXatosi(const std::string& kalit) {
  if (kalit.empty()) return LLMXato::of(LLMXato::Tur::kalitYoq);
  // The key goes into a header line: a pasted CR or LF would end it and start another.
  for (unsigned char c : kalit)
    if (c < 0x20 || c == 0x7F) return LLMXato::of(LLMXato::Tur::kalitYaroqsiz);
  return std::nullopt;
}

enum class Manzil { yaroqli, shaklsiz, httpEmas };

// The request address: the base with one final "/" removed, then the path.
std::string manzil(const std::string& baseURL, std::string_view yol) {
  std::string s = baseURL;
  if (!s.empty() && s.back() == '/') s.pop_back();
  s += yol;
  return s;
}

// Whether the address has a scheme at all, and whether that is http or https; curl checks the rest.
Manzil manzilTuri(const std::string& url) {
  const auto sep = url.find("://");
  if (sep == std::string::npos || sep == 0) return Manzil::shaklsiz;
  std::string sxema;
  for (std::size_t i = 0; i < sep; ++i) {
    const char c = url[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return Manzil::shaklsiz;
    sxema += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return sxema == "http" || sxema == "https" ? Manzil::yaroqli : Manzil::httpEmas;
}

std::vector<HttpHeader> kalitSarlavhalari(const Provayder& provayder, const std::string& kalit) {
  if (provayder.adapter == AdapterTuri::anthropic) return {{"x-api-key", kalit}, {"anthropic-version", "2023-06-01"}};
  return {{"Authorization", "Bearer " + kalit}};
}

// The error of a refused status, or none for 2xx.
std::optional<LLMXato> holatXatosi(int holat, const std::string& model) {
  if (holat >= 200 && holat <= 299) return std::nullopt;
  if (holat == 401 || holat == 403) return LLMXato::of(LLMXato::Tur::notogriKalit);
  if (holat == 404) return LLMXato::modelTopilmadi(model);
  if (holat == 429) return LLMXato::of(LLMXato::Tur::limit);
  return LLMXato::server(holat);
}

// A request that got no answer. A refusal is the server's whatever the routes say (the host
// answered: a local model server that is not running); online, an unknown name or a host that
// cannot be reached is that server's too; offline, or any other failure before an answer, the
// network's.
LLMXato javobsiz(const HttpResponse& javob, const std::function<bool()>& online) {
  using T = LLMXato::Tur;
  if (javob.refused) return LLMXato::of(T::ulanmadi);
  const bool topilmadi = javob.error == HttpError::resolve;
  if ((topilmadi || javob.error == HttpError::connect) && online()) return LLMXato::of(topilmadi ? T::serverTopilmadi : T::ulanmadi);
  return LLMXato::of(T::tarmoq);
}

// Waits the pause between attempts; a cancel ends it early.
void kut(double soniya, HttpCancel* bekor) {
  using Soat = std::chrono::steady_clock;
  const Soat::time_point oxiri = Soat::now() + std::chrono::duration_cast<Soat::duration>(
                                                   std::chrono::duration<double>(soniya));
  for (Soat::time_point t = Soat::now(); t < oxiri; t = Soat::now()) {
    if (bekor && bekor->cancelled()) return;
    std::this_thread::sleep_for(std::min<Soat::duration>(std::chrono::milliseconds(20), oxiri - t));
  }
}

// The request of one chat attempt at url, its answer streamed.
HttpRequest chatSorovi(const Provayder& provayder, const std::string& url, const std::string& model,
                       const std::string& kalit, const std::string& system, const std::string& user,
                       const LLMMijoz::Vaqtlar& vaqtlar) {
  HttpRequest sorov;
  sorov.method = "POST";
  sorov.url = url;
  sorov.headers.push_back({"Content-Type", "application/json"});
  for (auto& h : kalitSarlavhalari(provayder, kalit)) sorov.headers.push_back(std::move(h));
  // Without this curl holds a large body back for up to a second waiting for "100 Continue".
  sorov.headers.push_back({"Expect", ""});
  sorov.body = jsonText(soravTanasi(provayder, model, system, user));
  sorov.stallSeconds = vaqtlar.chatKutish;
  sorov.connectSeconds = vaqtlar.chatKutish;
  sorov.timeoutSeconds = vaqtlar.chatMuddat;
  return sorov;
}

// Reads one chat attempt's answer as it arrives: the status at its head, then the stream's events,
// handing each piece of text to onDelta while the answer stays within its limit. yakuni() then
// tells how the attempt ended: its failure, or none. One object per attempt.
class JavobOquvchi {
 public:
  using Tahlil = SSEHodisa (*)(std::string_view);

  JavobOquvchi(Tahlil tahlil, const std::string& model, const LLMMijoz::Hajmlar& hajmlar, const DeltaFn& onDelta)
      : tahlil_(tahlil), model_(model), javobChegarasi_(hajmlar.javob), onDelta_(onDelta),
        qatorlar_(hajmlar.qator), hodisalar_(hajmlar.qator) {}

  // Valid while this object lives.
  HttpCallbacks chaqiruvlar() {
    HttpCallbacks cb;
    cb.onHead = [this](const HttpResponse& bas) {
      basOlindi_ = true;
      rad_ = holatXatosi(bas.status, model_);
      return !rad_;
    };
    cb.onData = [this](std::string_view bolak) {
      return qatorlar_.ber(bolak, [this](std::string_view line) { return qator(line); });
    };
    return cb;
  }

  std::optional<LLMXato> yakuni(const HttpResponse& javob, const std::function<bool()>& online, HttpCancel* bekor) {
    if (rad_) return rad_;
    if (javob.error == HttpError::badAnswer) return LLMXato::server(0);
    if (!basOlindi_) return javobsiz(javob, online);
    if (!yakun_ && javob.ok() && qatorlar_.tugat([this](std::string_view line) { return qator(line); }) && !yakun_)
      hodisalar_.tugat([this](std::string_view veri) { return hodisa(veri); });
    if (katta_ || qatorlar_.toshdi() || hodisalar_.toshdi()) return LLMXato::of(LLMXato::Tur::javobOqilmadi);
    if (yakun_ && yakun_->tur == SSEHodisa::Tur::xato) return LLMXato::provayder(yakun_->matn);
    if (yakun_) {
      if (!matnBor_) return LLMXato::of(LLMXato::Tur::javobOqilmadi);
      return std::nullopt;
    }
    if (bekor && bekor->cancelled()) return LLMXato::of(LLMXato::Tur::bekorQilindi);
    if (!javob.ok()) return LLMXato::of(LLMXato::Tur::uzildi);
    return LLMXato::of(LLMXato::Tur::javobOqilmadi);
  }

 private:
  // One line of the stream; false stops it.
  bool qator(std::string_view line) {
    return hodisalar_.qator(line, [this](std::string_view veri) { return hodisa(veri); });
  }

  // One event's data; false stops the stream.
  bool hodisa(std::string_view veri) {
    SSEHodisa h = tahlil_(veri);
    switch (h.tur) {
      case SSEHodisa::Tur::matn:
        if (h.matn.size() > javobChegarasi_ - matnHajmi_) {
          katta_ = true;
          return false;
        }
        matnHajmi_ += h.matn.size();
        matnBor_ = true;
        onDelta_(h.matn);
        return true;
      case SSEHodisa::Tur::otkaz: return true;
      case SSEHodisa::Tur::tugadi:
      case SSEHodisa::Tur::xato: yakun_ = std::move(h); return false;
    }
    return true;
  }

  Tahlil tahlil_;
  const std::string& model_;
  std::size_t javobChegarasi_;
  const DeltaFn& onDelta_;
  SSEQatorlar qatorlar_;
  SSEVeri hodisalar_;
  bool basOlindi_ = false;
  std::optional<LLMXato> rad_;
  std::optional<SSEHodisa> yakun_;  // tugadi or xato
  bool matnBor_ = false;
  std::size_t matnHajmi_ = 0;
  bool katta_ = false;  // the answer's text passed its limit
};

}  // namespace

LLMNatija<void> LLMMijoz::oqim(const Provayder& provayder, const std::string& baseURL, const std::string& model,
                               const std::string& kalit, const std::string& system, const std::string& user,
                               const DeltaFn& onDelta, HttpCancel* bekor) const {
  if (auto x = kalitXatosi(kalit)) return x->xato();
  double pauza = vaqtlar_.pauza;
  for (int urinish = 0;; ++urinish) {
    const std::optional<LLMXato> x = birMartaYubor(provayder, baseURL, model, kalit, system, user, onDelta, bekor);
    if (!x) return {};
    // Both come from the status, before any text, so a new attempt never repeats delivered text.
    const bool qaytarilsin = (x->tur() == LLMXato::Tur::server && x->holat() != 0) || x->tur() == LLMXato::Tur::limit;
    if (!qaytarilsin || urinish == 2) return x->xato();
    kut(pauza, bekor);
    pauza *= 2;
  }
}

std::optional<LLMXato> LLMMijoz::birMartaYubor(const Provayder& provayder, const std::string& baseURL,
                                               const std::string& model, const std::string& kalit,
                                               const std::string& system, const std::string& user,
                                               const DeltaFn& onDelta, HttpCancel* bekor) const {
  const bool anthropic = provayder.adapter == AdapterTuri::anthropic;
  const std::string url = manzil(baseURL, anthropic ? "/messages" : "/chat/completions");
  switch (manzilTuri(url)) {
    case Manzil::shaklsiz: return LLMXato::of(LLMXato::Tur::tarmoq);
    case Manzil::httpEmas: return LLMXato::of(LLMXato::Tur::javobOqilmadi);
    case Manzil::yaroqli: break;
  }
  JavobOquvchi oquvchi(anthropic ? &anthropicVeri : &openaiVeri, model, hajmlar_, onDelta);
  const HttpResponse javob =
      httpPerform(chatSorovi(provayder, url, model, kalit, system, user, vaqtlar_), oquvchi.chaqiruvlar(), bekor);
  return oquvchi.yakuni(javob, tarmoqBormi_, bekor);
}

LLMNatija<std::vector<std::string>> LLMMijoz::modellar(const Provayder& provayder, const std::string& baseURL,
                                                       const std::string& kalit, HttpCancel* bekor) const {
  using T = LLMXato::Tur;
  if (auto x = kalitXatosi(kalit)) return x->xato();
  HttpRequest sorov;
  sorov.url = manzil(baseURL, "/models");
  if (manzilTuri(sorov.url) != Manzil::yaroqli) return LLMXato::of(T::javobOqilmadi).xato();
  sorov.headers = kalitSarlavhalari(provayder, kalit);
  sorov.stallSeconds = vaqtlar_.royxatKutish;
  sorov.connectSeconds = vaqtlar_.royxatKutish;
  sorov.timeoutSeconds = vaqtlar_.royxatMuddat;
  sorov.maxBodyBytes = hajmlar_.royxat;
  const HttpResponse javob = httpPerform(sorov, {}, bekor);
  if (!javob.ok()) {
    if (javob.error == HttpError::invalid || javob.error == HttpError::tooLarge)
      return LLMXato::of(T::javobOqilmadi).xato();
    if (javob.error == HttpError::badAnswer) return LLMXato::server(0).xato();
    return javobsiz(javob, tarmoqBormi_).xato();
  }
  if (javob.status == 404) return std::vector<std::string>{};
  if (auto x = holatXatosi(javob.status, {})) return x->xato();
  return modellarniAjrat(javob.body);
}

}  // namespace zarvo
