/*
 * Gathers machine facts and operation results into JSON and queues them as HTTP posts. Both public
 * senders build the whole text on the calling thread and hand it to yubor, which moves it into a
 * request for the navbat_ worker. A timestamp in the defaults store limits the ping, while an
 * empty manzil_ stops both kinds. Both carry the install id, which is created under idMu_ when
 * none is stored.
 */
#include "app/statistika.h"

#include <ggml-backend.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "build_info.h"
#include "core/json_text.h"
#include "platform/secure_random.h"

namespace zarvo {
namespace {

using Json = nlohmann::json;

constexpr const char* platforma = "linux";

// The first "model name" of /proc/cpuinfo.
std::string protsessor() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("model name", 0) != 0) continue;
    auto colon = line.find(':');
    if (colon == std::string::npos) break;
    std::string v = line.substr(colon + 1);
    // For a value of blanks only, this search gives npos and erase empties the string; the next
    // search then gives npos too, and npos + 1 wraps to 0, which erases nothing.
    v.erase(0, v.find_first_not_of(" \t"));
    v.erase(v.find_last_not_of(" \t\r") + 1);
    return v.empty() ? "?" : v;
  }
  return "?";
}

// The first graphics device among the compute backends ggml has loaded.
std::string grafika() {
  for (size_t i = 0; i < ggml_backend_dev_count(); ++i) {
    ggml_backend_dev_t dev = ggml_backend_dev_get(i);
    const auto tur = ggml_backend_dev_type(dev);
    if (tur != GGML_BACKEND_DEVICE_TYPE_GPU && tur != GGML_BACKEND_DEVICE_TYPE_IGPU) continue;
    const char* nom = ggml_backend_dev_description(dev);
    // A device with neither text is passed over, so a later one can still answer.
    if (!nom || !*nom) nom = ggml_backend_dev_name(dev);
    if (nom && *nom) return nom;
  }
  return "?";
}

}  // namespace

Statistika::Statistika(std::string manzil, Defaults& sozlamalar, const Clock& soat, std::string arxitektura,
                       std::string os)
    : manzil_(std::move(manzil)), sozlamalar_(sozlamalar), soat_(soat), arxitektura_(std::move(arxitektura)),
      os_(std::move(os)),
      navbat_("zarvo.statistika") {}

// Cancels while all members still stand: navbat_ is destroyed right after this body, and its tasks
// use the address of bekor_.
Statistika::~Statistika() { bekor_.cancel(); }

std::string Statistika::joriyVersiya() {
  const std::string v = build::kVersion;
  return v.empty() ? "0.0.0" : v;
}

std::int64_t Statistika::gigabayt(double bayt) { return std::llround(bayt / 1073741824.0); }

std::string Statistika::ornatmaID() {
  // Two first reports on two threads must not make two ids.
  std::lock_guard lock(idMu_);
  // Only the length is checked: a stored id of any other length counts as missing and is replaced.
  if (auto id = sozlamalar_.text(ornatmaIdKaliti); id && id->size() == 32) return *id;
  std::string id = secureRandomHex(16);
  sozlamalar_.setText(ornatmaIdKaliti, id);
  return id;
}

void Statistika::pingYubor() {
  const double hozir = soat_.wall();
  const double oxirgi = sozlamalar_.real(oxirgiTekshiruvKaliti);
  // With a last ping at 1,000,000, a call at 1,072,000 returns and one at 1,072,001 goes on. The
  // negated test also returns when the difference is not a number.
  if (!(hozir - oxirgi > kPingOraligi)) return;
  sozlamalar_.setDouble(oxirgiTekshiruvKaliti, hozir);
  if (manzil_.empty()) return;
  // Multiplied as doubles, so the byte count cannot overflow a 32-bit long.
  const double xotira =
      static_cast<double>(::sysconf(_SC_PHYS_PAGES)) * static_cast<double>(::sysconf(_SC_PAGESIZE));
  Json tana = {{"id", ornatmaID()},
               {"platforma", platforma},
               {"versiya", joriyVersiya()},
               {"os", os_},
               {"arx", arxitektura_},
               {"cpu", protsessor()},
               {"gpu", grafika()},
               {"ram_gb", gigabayt(xotira)},
               {"yadro", static_cast<std::int64_t>(::sysconf(_SC_NPROCESSORS_CONF))}};
  yubor("/v1/ping", jsonText(tana));
}

void Statistika::amalYubor(const std::string& tur, std::optional<double> ovoz_s, std::optional<std::int64_t> belgi,
                           double ishlov_s, std::optional<std::string> backend, const std::string& natija) {
  if (manzil_.empty()) return;
  Json tana = {{"id", ornatmaID()},   {"platforma", platforma}, {"versiya", joriyVersiya()},
               {"tur", tur},          {"ishlov_s", ishlov_s},   {"natija", natija}};
  // These test presence, not value: a given 0 is still sent.
  if (ovoz_s) tana["ovoz_s"] = *ovoz_s;
  if (belgi) tana["belgi"] = *belgi;
  if (backend) tana["backend"] = *backend;
  yubor("/v1/amal", jsonText(tana));
}

void Statistika::yubor(const std::string& yol, std::string tana) {
  // A base ending in slashes would otherwise double the one that starts yol.
  std::string asos = manzil_;
  while (!asos.empty() && asos.back() == '/') asos.pop_back();
  HttpRequest sorov;
  sorov.method = "POST";
  sorov.url = asos + yol;
  sorov.headers.push_back({"Content-Type", "application/json"});
  sorov.body = std::move(tana);
  sorov.timeoutSeconds = kSoroqMuddati;
  navbat_.async([this, sorov = std::move(sorov)] {
    // The answer means nothing to us: the transfer ends at its first body byte, keeping none.
    HttpCallbacks hech;
    hech.onData = [](std::string_view) { return false; };
    httpPerform(sorov, hech, &bekor_);
  });
}

}  // namespace zarvo
