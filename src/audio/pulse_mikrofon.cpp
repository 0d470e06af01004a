// The PulseAudio side of the microphone: one connection per open stream, so that a stream's end
// (the recorder's stop, a late open being closed) takes its event thread with it.
#include <cstring>
#include <vector>

#include "audio/audio_devices.h"
#include "audio/mikrofon_manbai.h"
#include "audio/namuna.h"
#include "audio/pulse_manbalar.h"
#include "audio/pulse_ulanish.h"
#include "core/vumra_log.h"

namespace zarvo {
namespace {

// Bounds an open that the server never answers; the recorder answers its caller much sooner.
constexpr double kOchishMuddati = 30.0;
constexpr std::uint32_t kBlokKadrlari = 4096;

class PulseOqim final : public OchiqOqim {
 public:
  PulseOqim(std::unique_ptr<PulseUlanish> u, NamunaBloki blok) : u_(std::move(u)), blok_(std::move(blok)) {}

  ~PulseOqim() override {
    if (stream_) {
      PulseUlanish::Qulf qulf(*u_);
      pa_stream_set_state_callback(stream_, nullptr, nullptr);
      pa_stream_set_read_callback(stream_, nullptr, nullptr);
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
    }
  }

  // Records from the device named uid.
  std::optional<Error<OqimXatosi>> och(const std::string& uid) {
    PulseUlanish::Qulf qulf(*u_);
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, static_cast<std::uint32_t>(namunaTezligi), 1};
    stream_ = pa_stream_new(u_->context(), "Diktovka", &spec, nullptr);
    if (!stream_) {
      char tavsif[PA_SAMPLE_SPEC_SNPRINT_MAX];
      pa_sample_spec_snprint(tavsif, sizeof tavsif, &spec);
      return Error<OqimXatosi>{{OqimXatosi::Tur::oqimYoq, u_->xato()}, tavsif};
    }
    pa_stream_set_state_callback(stream_, holatOzgardi, this);
    pa_stream_set_read_callback(stream_, oqiladi, this);

    pa_buffer_attr attr;
    std::memset(&attr, 0xff, sizeof attr);  // every field "server's choice"...
    attr.fragsize = kBlokKadrlari * sizeof(float);  // ...but blocks of 4,096 frames
    // Left to move, the server would carry a stream whose device went away to its default source,
    // which may be a monitor.
    if (pa_stream_connect_record(stream_, uid.c_str(), &attr,
                                 static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE)) < 0) {
      return xatosi();
    }
    pa_stream* s = stream_;
    bool javob = u_->kut(
        [s] {
          auto h = pa_stream_get_state(s);
          return h == PA_STREAM_READY || !PA_STREAM_IS_GOOD(h);
        },
        kOchishMuddati);
    if (!javob) return Error<OqimXatosi>{{OqimXatosi::Tur::ulanmadi, PA_ERR_TIMEOUT}, pa_strerror(PA_ERR_TIMEOUT)};
    if (pa_stream_get_state(s) != PA_STREAM_READY) return xatosi();
    ochiq_ = true;
    return std::nullopt;
  }

 private:
  Error<OqimXatosi> xatosi() {
    int kod = u_->xato();
    if (kod == PA_ERR_ACCESS) return {{OqimXatosi::Tur::ruxsatYoq, kod}, {}};
    if (kod == PA_ERR_NOENTITY) return {{OqimXatosi::Tur::qurilmaYoq, kod}, {}};
    if (kod == PA_OK) kod = PA_ERR_UNKNOWN;
    return {{OqimXatosi::Tur::ulanmadi, kod}, pa_strerror(kod)};
  }

  static void holatOzgardi(pa_stream* s, void* o) {
    auto* oqim = static_cast<PulseOqim*>(o);
    oqim->u_->uygot();
    if (oqim->ochiq_ && !PA_STREAM_IS_GOOD(pa_stream_get_state(s))) {
      // The device went away or the server ended: what was captured stays with the recorder.
      oqim->ochiq_ = false;
      VumraLog::write("XATO: mikrofon yozish paytida uzildi (kod " + std::to_string(oqim->u_->xato()) + ")");
    }
  }

  static void oqiladi(pa_stream* s, std::size_t, void* o) {
    auto* oqim = static_cast<PulseOqim*>(o);
    for (;;) {
      const void* data = nullptr;
      std::size_t bayt = 0;
      if (pa_stream_peek(s, &data, &bayt) < 0 || bayt == 0) return;
      // A hole (data lost by the server) has no samples to give.
      if (data) {
        // Copied so that the floats are properly aligned whatever the server's buffer is.
        oqim->tampon_.resize(bayt / sizeof(float));
        std::memcpy(oqim->tampon_.data(), data, oqim->tampon_.size() * sizeof(float));
        oqim->blok_(oqim->tampon_);
      }
      pa_stream_drop(s);
    }
  }

  std::unique_ptr<PulseUlanish> u_;
  NamunaBloki blok_;
  pa_stream* stream_ = nullptr;
  bool ochiq_ = false;
  std::vector<float> tampon_;
};

class PulseMikrofon final : public MikrofonManbai {
 public:
  std::optional<std::uint32_t> qurilmaID(const std::string& uid) override {
    return AudioDevices::deviceID(uid);
  }

  OchiqOqimNatija och(const std::optional<std::string>& uid, NamunaBloki blok) override {
    auto ulanish = PulseUlanish::ulan("Zarvo mikrofon", kOchishMuddati);
    if (!ulanish) {
      const auto& x = ulanish.error();
      if (x.kind == PA_ERR_ACCESS) return Error<OqimXatosi>{{OqimXatosi::Tur::ruxsatYoq, x.kind}, {}};
      return Error<OqimXatosi>{{OqimXatosi::Tur::serverYoq, x.kind}, x.text};
    }
    auto u = std::move(ulanish).value();
    std::string qurilma;
    if (uid) {
      qurilma = *uid;
    } else {
      // The server's own default may be a monitor: the input is chosen here, by the same rule the
      // settings and the banner show.
      std::optional<AudioDevices::Inputs> kirish;
      {
        PulseUlanish::Qulf qulf(*u);
        kirish = pulseInputs(*u, kOchishMuddati);
      }
      if (!kirish) return Error<OqimXatosi>{{OqimXatosi::Tur::ulanmadi, PA_ERR_TIMEOUT}, pa_strerror(PA_ERR_TIMEOUT)};
      if (!kirish->defaultInput) return Error<OqimXatosi>{{OqimXatosi::Tur::formatYoq, PA_ERR_NOENTITY}, {}};
      qurilma = kirish->defaultInput->uid;
    }
    auto oqim = std::make_unique<PulseOqim>(std::move(u), std::move(blok));
    if (auto xato = oqim->och(qurilma)) return std::move(*xato);
    return std::unique_ptr<OchiqOqim>(std::move(oqim));
  }
};

}  // namespace

std::shared_ptr<MikrofonManbai> pulseMikrofon() { return std::make_shared<PulseMikrofon>(); }

}  // namespace zarvo
