#include "ai/llm_sozlama.h"

#include "ai/kalitlar.h"

namespace zarvo::LLMSozlama {
namespace {

std::string saqlangan(const Defaults& d, const char* kalit) { return d.text(kalit).value_or(""); }

}  // namespace

std::string tanlanganID(const Defaults& d) { return saqlangan(d, kProvayder); }

void setTanlanganID(Defaults& d, const std::string& id) { d.setText(kProvayder, id); }

std::optional<Provayder> tanlangan(const Defaults& d) {
  const std::string id = tanlanganID(d);
  if (id.empty()) return std::nullopt;
  return provayderTop(id);
}

std::string baseURL(const Defaults& d) {
  std::string s = saqlangan(d, kBaseURL);
  if (!s.empty()) return s;
  auto p = tanlangan(d);
  return p ? p->baseURL : "";
}

void setBaseURL(Defaults& d, const std::string& url) { d.setText(kBaseURL, url); }

std::string model(const Defaults& d) {
  std::string s = saqlangan(d, kModel);
  if (!s.empty()) return s;
  auto p = tanlangan(d);
  return p ? p->standartModel : "";
}

void setModel(Defaults& d, const std::string& m) { d.setText(kModel, m); }

namespace {

// The chosen provider when its address and model are set.
std::optional<Provayder> toliqProvayder(const Defaults& d) {
  auto p = tanlangan(d);
  if (!p || baseURL(d).empty() || model(d).empty()) return std::nullopt;
  return p;
}

}  // namespace

bool sozlanganmi(const Defaults& d) {
  const auto p = toliqProvayder(d);
  if (!p) return false;
  // The keyring is asked last: it is the only slow part. A keyring that cannot be read may still
  // hold the key; the run then tells why it could not read it, instead of the actions vanishing.
  const auto kalit = Kalitlar::oqi(p->id);
  return !kalit || !kalit->empty();
}

bool sozlanganKorinadi(const Defaults& d) {
  const auto p = toliqProvayder(d);
  return p && Kalitlar::malum(p->id).value_or(true);
}

Result<std::string, Kalitlar::Xato> joriyKalit(const Defaults& d) {
  auto p = tanlangan(d);
  if (!p) return std::string();
  return Kalitlar::oqi(p->id);
}

void provayderniTanla(Defaults& d, const std::string& id) {
  d.setText(kProvayder, id);
  if (auto p = provayderTop(id)) {
    d.setText(kBaseURL, p->baseURL);
    d.setText(kModel, p->standartModel);
  }
}

void modellarniSaqla(Defaults& d, const std::string& id, const std::vector<std::string>& modellar) {
  if (id.empty()) return;
  d.setTextList(kModellar + id, modellar);
}

std::vector<std::string> keshdagiModellar(const Defaults& d, const std::string& id) {
  if (id.empty()) return {};
  return d.textList(kModellar + id);
}

}  // namespace zarvo::LLMSozlama
