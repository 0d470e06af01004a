#include "ai/llm_sozlama.h"

#include "ai/kalitlar.h"
#include "core/defaults.h"

namespace zarvo::LLMSozlama {
namespace {

std::string saqlangan(const char* kalit) {
  return Defaults::standard().text(kalit).value_or("");
}

}  // namespace

std::string tanlanganID() { return saqlangan(kProvayder); }

void setTanlanganID(const std::string& id) { Defaults::standard().setText(kProvayder, id); }

std::optional<Provayder> tanlangan() {
  const std::string id = tanlanganID();
  if (id.empty()) return std::nullopt;
  return provayderTop(id);
}

std::string baseURL() {
  std::string s = saqlangan(kBaseURL);
  if (!s.empty()) return s;
  auto p = tanlangan();
  return p ? p->baseURL : "";
}

void setBaseURL(const std::string& url) { Defaults::standard().setText(kBaseURL, url); }

std::string model() {
  std::string s = saqlangan(kModel);
  if (!s.empty()) return s;
  auto p = tanlangan();
  return p ? p->standartModel : "";
}

void setModel(const std::string& m) { Defaults::standard().setText(kModel, m); }

bool sozlanganmi() {
  auto p = tanlangan();
  // The keyring is asked last: it is the only slow part.
  return p && !baseURL().empty() && !model().empty() && !Kalitlar::oqi(p->id).empty();
}

std::string joriyKalit() {
  auto p = tanlangan();
  return p ? Kalitlar::oqi(p->id) : "";
}

void provayderniTanla(const std::string& id) {
  Defaults& d = Defaults::standard();
  d.setText(kProvayder, id);
  if (auto p = provayderTop(id)) {
    d.setText(kBaseURL, p->baseURL);
    d.setText(kModel, p->standartModel);
  }
}

void modellarniSaqla(const std::string& id, const std::vector<std::string>& modellar) {
  if (id.empty()) return;
  Defaults::standard().setTextList(kModellar + id, modellar);
}

std::vector<std::string> keshdagiModellar(const std::string& id) {
  if (id.empty()) return {};
  return Defaults::standard().textList(kModellar + id);
}

}  // namespace zarvo::LLMSozlama
