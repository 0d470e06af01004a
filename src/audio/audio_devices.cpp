#include "audio/audio_devices.h"

#include <algorithm>
#include <memory>

#include "audio/pulse_ulanish.h"

namespace zarvo {
namespace {

// How long a question to the sound server may take before the answer counts as empty.
constexpr double kSavolMuddati = 3.0;

std::unique_ptr<PulseUlanish> ulan() {
  auto natija = PulseUlanish::ulan("Zarvo qurilmalar", kSavolMuddati);
  if (!natija) return nullptr;
  return std::move(natija).value();
}

std::string xossa(const pa_proplist* p, const char* kalit) {
  const char* v = pa_proplist_gets(p, kalit);
  return v ? v : "";
}

struct Royxat {
  PulseUlanish* u;
  std::optional<std::string> standart;
  std::vector<MicDevice> qurilmalar;
  std::vector<bool> monitorlar;  // beside qurilmalar: the source records an output
};

void serverHaqida(pa_context*, const pa_server_info* info, void* r) {
  auto* royxat = static_cast<Royxat*>(r);
  if (info && info->default_source_name && *info->default_source_name) {
    royxat->standart = info->default_source_name;
  }
  royxat->u->uygot();
}

void manbaHaqida(pa_context*, const pa_source_info* info, int eol, void* r) {
  auto* royxat = static_cast<Royxat*>(r);
  if (eol || !info) {
    royxat->u->uygot();
    return;
  }
  if (!info->name || !*info->name || info->channel_map.channels == 0) return;
  MicDevice d;
  d.uid = info->name;
  d.name = info->description && *info->description ? info->description : info->name;
  ManbaXossalari x{xossa(info->proplist, PA_PROP_DEVICE_API), xossa(info->proplist, PA_PROP_DEVICE_BUS),
                   xossa(info->proplist, PA_PROP_DEVICE_FORM_FACTOR),
                   xossa(info->proplist, PA_PROP_DEVICE_CLASS), info->monitor_of_sink != PA_INVALID_INDEX};
  d.kind = manbaTuri(x);
  royxat->qurilmalar.push_back(std::move(d));
  royxat->monitorlar.push_back(info->monitor_of_sink != PA_INVALID_INDEX);
}

struct Qidiruv {
  PulseUlanish* u;
  std::optional<std::uint32_t> id;
};

void nomBoyicha(pa_context*, const pa_source_info* info, int eol, void* q) {
  auto* qidiruv = static_cast<Qidiruv*>(q);
  if (!eol && info) qidiruv->id = info->index;
  if (eol) qidiruv->u->uygot();
}

}  // namespace

MicDevice::Kind manbaTuri(const ManbaXossalari& x) {
  using K = MicDevice::Kind;
  if (x.monitor || x.sinf == "monitor") return K::virtual_;
  if (x.api == "bluez" || x.bus == "bluetooth") return K::bluetooth;
  if (x.bus == "usb") return K::usb;
  if (x.bus == "pci" || x.bus == "isa" || x.formFactor == "internal") return K::builtIn;
  if (x.sinf == "filter") return K::aggregate;
  if (x.sinf == "abstract") return K::virtual_;
  return K::other;
}

namespace {

// The sources with their monitor marks; none when the server cannot be reached or does not answer.
std::optional<Royxat> manbalar() {
  auto u = ulan();
  if (!u) return std::nullopt;
  Royxat royxat{u.get(), std::nullopt, {}, {}};
  PulseUlanish::Qulf qulf(*u);
  if (!u->bajar(pa_context_get_server_info(u->context(), serverHaqida, &royxat), kSavolMuddati)) {
    royxat.standart.reset();
  }
  if (!u->bajar(pa_context_get_source_info_list(u->context(), manbaHaqida, &royxat), kSavolMuddati)) {
    return std::nullopt;
  }
  for (auto& d : royxat.qurilmalar) d.isDefault = royxat.standart && *royxat.standart == d.uid;
  royxat.u = nullptr;
  return royxat;
}

}  // namespace

std::vector<MicDevice> AudioDevices::inputDevices() {
  auto royxat = manbalar();
  return royxat ? std::move(royxat->qurilmalar) : std::vector<MicDevice>{};
}

AudioDevices::MicState AudioDevices::micState() {
  auto royxat = manbalar();
  if (!royxat) return MicState::noServer;
  const bool bor = std::find(royxat->monitorlar.begin(), royxat->monitorlar.end(), false) != royxat->monitorlar.end();
  return bor ? MicState::present : MicState::noDevice;
}

std::optional<std::uint32_t> AudioDevices::deviceID(const std::string& uid) {
  if (uid.empty()) return std::nullopt;
  auto u = ulan();
  if (!u) return std::nullopt;
  Qidiruv qidiruv{u.get(), std::nullopt};
  PulseUlanish::Qulf qulf(*u);
  // A missing name ends the operation with an error; the answer is then simply none.
  u->bajar(pa_context_get_source_info_by_name(u->context(), uid.c_str(), nomBoyicha, &qidiruv),
           kSavolMuddati);
  return qidiruv.id;
}

std::optional<MicDevice> AudioDevices::defaultInput() {
  for (auto& d : inputDevices()) {
    if (d.isDefault) return d;
  }
  return std::nullopt;
}

}  // namespace zarvo
