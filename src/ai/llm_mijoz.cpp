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
  HttpRequest sorov;
  sorov.method = "POST";
  sorov.url = manzil(baseURL, anthropic ? "/messages" : "/chat/completions");
  switch (manzilTuri(sorov.url)) {
    case Manzil::shaklsiz: return LLMXato::of(LLMXato::Tur::tarmoq);
    case Manzil::httpEmas: return LLMXato::of(LLMXato::Tur::javobOqilmadi);
    case Manzil::yaroqli: break;
  }
  sorov.headers.push_back({"Content-Type", "application/json"});
  for (auto& h : kalitSarlavhalari(provayder, kalit)) sorov.headers.push_back(std::move(h));
  // Without this curl holds a large body back for up to a second waiting for "100 Continue".
  sorov.headers.push_back({"Expect", ""});
  sorov.body = jsonText(soravTanasi(provayder, model, system, user));
  sorov.stallSeconds = vaqtlar_.chatKutish;
  sorov.connectSeconds = vaqtlar_.chatKutish;
  sorov.timeoutSeconds = vaqtlar_.chatMuddat;

  SSEHodisa (*tahlil)(std::string_view) = anthropic ? &anthropicVeri : &openaiVeri;
  SSEQatorlar qatorlar(hajmlar_.qator);
  SSEVeri hodisalar(hajmlar_.qator);
  bool basOlindi = false;
  std::optional<LLMXato> rad;
  std::optional<SSEHodisa> yakun;  // tugadi or xato
  bool matnBor = false;
  std::size_t matnHajmi = 0;
  bool katta = false;  // the answer's text passed its limit
  auto hodisa = [&](std::string_view veri) {
    SSEHodisa h = tahlil(veri);
    switch (h.tur) {
      case SSEHodisa::Tur::matn:
        if (h.matn.size() > hajmlar_.javob - matnHajmi) {
          katta = true;
          return false;
        }
        matnHajmi += h.matn.size();
        matnBor = true;
        onDelta(h.matn);
        return true;
      case SSEHodisa::Tur::otkaz: return true;
      case SSEHodisa::Tur::tugadi:
      case SSEHodisa::Tur::xato: yakun = std::move(h); return false;
    }
    return true;
  };
  HttpCallbacks cb;
  cb.onHead = [&](const HttpResponse& bas) {
    basOlindi = true;
    rad = holatXatosi(bas.status, model);
    return !rad;
  };
  auto qator = [&](std::string_view line) { return hodisalar.qator(line, hodisa); };
  cb.onData = [&](std::string_view bolak) { return qatorlar.ber(bolak, qator); };
  const HttpResponse javob = httpPerform(sorov, cb, bekor);

  if (rad) return rad;
  if (javob.error == HttpError::badAnswer) return LLMXato::server(0);
  if (!basOlindi) return javobsiz(javob, online_);
  if (!yakun && javob.ok() && qatorlar.tugat(qator) && !yakun) hodisalar.tugat(hodisa);
  if (katta || qatorlar.toshdi() || hodisalar.toshdi()) return LLMXato::of(LLMXato::Tur::javobOqilmadi);
  if (yakun && yakun->tur == SSEHodisa::Tur::xato) return LLMXato::provayder(yakun->matn);
  if (yakun) {
    if (!matnBor) return LLMXato::of(LLMXato::Tur::javobOqilmadi);
    return std::nullopt;
  }
  if (bekor && bekor->cancelled()) return LLMXato::of(LLMXato::Tur::bekorQilindi);
  if (!javob.ok()) return LLMXato::of(LLMXato::Tur::uzildi);
  return LLMXato::of(LLMXato::Tur::javobOqilmadi);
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
    return javobsiz(javob, online_).xato();
  }
  if (javob.status == 404) return std::vector<std::string>{};
  if (auto x = holatXatosi(javob.status, {})) return x->xato();
  return modellarniAjrat(javob.body);
}

}  // namespace zarvo
