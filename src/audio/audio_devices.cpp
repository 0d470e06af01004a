/*
 * Answers questions about the sound server's input devices by running asynchronous PulseAudio
 * queries to completion one at a time. Each public call makes its own connection, takes its lock
 * and starts a query whose callback fills a struct on the caller's stack and calls uygot() at the
 * end. The device list takes two queries, first the server's default source, then the sources
 * themselves, and the two are matched by name afterwards.
 */
#include "audio/audio_devices.h"

#include <memory>

#include "audio/pulse_manbalar.h"

namespace zarvo {
namespace {

// How long a question to the sound server may take before the answer counts as no server.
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

// A monitor records what an output plays: whatever it is connected to, it hears no one.
bool monitormi(const pa_source_info& info) {
  return info.monitor_of_sink != PA_INVALID_INDEX || xossa(info.proplist, PA_PROP_DEVICE_CLASS) == "monitor";
}

struct Royxat {
  PulseUlanish* u;
  std::optional<std::string> standart;
  std::vector<MicDevice> qurilmalar;
};

void serverHaqida(pa_context*, const pa_server_info* info, void* r) {
  auto* royxat = static_cast<Royxat*>(r);
  // An empty default name counts as no default, so the fallback to the first device applies.
  if (info && info->default_source_name && *info->default_source_name) {
    royxat->standart = info->default_source_name;
  }
  royxat->u->uygot();
}

void manbaHaqida(pa_context*, const pa_source_info* info, int eol, void* r) {
  auto* royxat = static_cast<Royxat*>(r);
  // PulseAudio calls this once per source and then once more with eol set and no info (negative
  // eol on failure), so only that last call wakes the waiter.
  if (eol || !info) {
    royxat->u->uygot();
    return;
  }
  if (!info->name || !*info->name || info->channel_map.channels == 0 || monitormi(*info)) return;
  MicDevice d;
  d.uid = info->name;
  d.name = info->description && *info->description ? info->description : info->name;
  d.kind = sourceKind({xossa(info->proplist, PA_PROP_DEVICE_API), xossa(info->proplist, PA_PROP_DEVICE_BUS),
                      xossa(info->proplist, PA_PROP_DEVICE_FORM_FACTOR),
                      xossa(info->proplist, PA_PROP_DEVICE_CLASS)});
  royxat->qurilmalar.push_back(std::move(d));
}

struct Qidiruv {
  PulseUlanish* u;
  std::optional<std::uint32_t> id;
};

void nomBoyicha(pa_context*, const pa_source_info* info, int eol, void* q) {
  auto* qidiruv = static_cast<Qidiruv*>(q);
  // A monitor leaves id empty even though its name matched.
  if (!eol && info && !monitormi(*info)) qidiruv->id = info->index;
  if (eol) qidiruv->u->uygot();
}

}  // namespace

MicDevice::Kind sourceKind(const SourceProperties& x) {
  using K = MicDevice::Kind;
  // The order decides when properties disagree: bus "usb" with form factor "internal" gives usb,
  // and deviceClass counts only when no earlier test matched.
  if (x.api == "bluez" || x.bus == "bluetooth") return K::bluetooth;
  if (x.bus == "usb") return K::usb;
  if (x.bus == "pci" || x.bus == "isa" || x.formFactor == "internal") return K::builtIn;
  if (x.deviceClass == "filter") return K::aggregate;
  if (x.deviceClass == "abstract") return K::virtual_;
  return K::other;
}

std::optional<AudioDevices::Inputs> pulseInputs(PulseUlanish& u, double muddat) {
  Royxat royxat{&u, std::nullopt, {}};
  // Losing the default is not fatal: the first device takes its place. Without the source list
  // there is no answer at all.
  if (!u.bajar(pa_context_get_server_info(u.context(), serverHaqida, &royxat), muddat)) royxat.standart.reset();
  if (!u.bajar(pa_context_get_source_info_list(u.context(), manbaHaqida, &royxat), muddat)) return std::nullopt;
  AudioDevices::Inputs k;
  k.devices = std::move(royxat.qurilmalar);
  if (k.devices.empty()) {
    k.state = AudioDevices::MicState::noDevice;
    return k;
  }
  k.state = AudioDevices::MicState::present;
  // A default that is a monitor (or none) falls to the first input device.
  MicDevice* standart = &k.devices.front();
  for (auto& d : k.devices) {
    if (royxat.standart && d.uid == *royxat.standart) standart = &d;
  }
  standart->isDefault = true;
  // Copied only after isDefault is set, so that the copy equals its entry in devices.
  k.defaultInput = *standart;
  return k;
}

AudioDevices::Inputs AudioDevices::inputs() {
  auto u = ulan();
  if (!u) return {};
  // Declared after u, so the lock is released before the connection is destroyed.
  PulseUlanish::Qulf qulf(*u);
  // A failed query becomes a default Inputs, whose state is noServer.
  return pulseInputs(*u, kSavolMuddati).value_or(Inputs{});
}

AudioDevices::MicState AudioDevices::micState() { return inputs().state; }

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

}  // namespace zarvo
