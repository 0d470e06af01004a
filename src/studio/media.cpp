#include "studio/media.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>

#include "audio/namuna.h"
#include "core/vumra_log.h"
#include "studio/ffmpeg_log.h"

namespace zarvo {
namespace {

namespace fs = std::filesystem;

// Seeking lands this far before the span, so the decoder's warm-up (bit reservoir, priming) lies
// in the samples that are dropped.
constexpr double kOldindanOqish = 0.5;
// Room reserved at most for a span whose length only a container's estimate tells, and the room
// reserved before any audio has come, in seconds.
constexpr double kEnKattaZaxira = 5460;
constexpr std::size_t kBirinchiZaxira = 10;

struct FormatYopuvchi {
  void operator()(AVFormatContext* p) const { avformat_close_input(&p); }
};
struct KodekYopuvchi {
  void operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
};
struct SwrYopuvchi {
  void operator()(SwrContext* p) const { swr_free(&p); }
};
struct PaketYopuvchi {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct KadrYopuvchi {
  void operator()(AVFrame* p) const { av_frame_free(&p); }
};
using Format = std::unique_ptr<AVFormatContext, FormatYopuvchi>;
using Kodek = std::unique_ptr<AVCodecContext, KodekYopuvchi>;
using Swr = std::unique_ptr<SwrContext, SwrYopuvchi>;
using Paket = std::unique_ptr<AVPacket, PaketYopuvchi>;
using Kadr = std::unique_ptr<AVFrame, KadrYopuvchi>;

std::string kengaytmasi(const fs::path& fayl) {
  std::string e = fayl.extension().string();
  if (!e.empty()) e.erase(0, 1);
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

// The extensions whose files, without usable audio, are called unsupported rather than soundless.
bool royxatdagiKengaytma(const std::string& e) {
  static constexpr std::array<const char*, 6> royxat = {"mkv", "webm", "ogg", "opus", "wma", "amr"};
  return std::any_of(royxat.begin(), royxat.end(), [&](const char* r) { return e == r; });
}

int uzilishSoroqi(void* bekor) {
  const auto* b = static_cast<const std::function<bool()>*>(bekor);
  return (*b && (*b)()) ? 1 : 0;
}

struct Ochiq {
  Format format;
  AVStream* oqim = nullptr;
};

// The types the studio reads: those it offers and those FFmpeg reads besides. A file of one of
// them that cannot be opened is damaged, not unsupported.
bool qollabQuvvatlanadi(const std::string& e) {
  static constexpr std::array<const char*, 12> royxat = {"mp4", "mov", "m4a", "mp3",  "wav", "flac",
                                                         "mkv", "webm", "ogg", "opus", "wma", "amr"};
  return std::any_of(royxat.begin(), royxat.end(), [&](const char* r) { return e == r; });
}

// The rates a decoder may give. Below them a few bytes stand for hours, and each input sample
// becomes thousands of output samples (1 Hz: 16,000); above them no audio is recorded.
bool tezlikMaqbul(int tezlik) { return tezlik >= 1000 && tezlik <= 10'000'000; }

// Opens the file and finds its first audio stream; other streams are discarded by the demuxer.
MediaNatija<Ochiq> och(const fs::path& fayl, const std::function<bool()>& bekor) {
  ffmpegLoginiUla();
  const std::string ext = kengaytmasi(fayl);
  const Error<MediaXato> ochilmadi = ext.empty()                ? mediaXatosi(MediaXato::audioYoliYoq)
                                     : qollabQuvvatlanadi(ext) ? mediaXatosi(MediaXato::oqishXatosi)
                                                               : mediaXatosi(MediaXato::ochilmadi, ext);
  // A FIFO or a device would block the opening for as long as nobody writes to it.
  struct stat st {};
  if (::stat(fayl.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return ochilmadi;

  AVFormatContext* raw = avformat_alloc_context();
  if (!raw) return mediaXatosi(MediaXato::oqishXatosi);
  raw->interrupt_callback.callback = uzilishSoroqi;
  raw->interrupt_callback.opaque = const_cast<std::function<bool()>*>(&bekor);
  if (avformat_open_input(&raw, fayl.c_str(), nullptr, nullptr) < 0) {  // frees raw on failure
    if (bekor && bekor()) return mediaXatosi(MediaXato::bekorQilindi);
    return ochilmadi;
  }
  Ochiq o{Format(raw), nullptr};
  if (avformat_find_stream_info(raw, nullptr) < 0) {
    if (bekor && bekor()) return mediaXatosi(MediaXato::bekorQilindi);
    return ochilmadi;
  }
  for (unsigned i = 0; i < raw->nb_streams; ++i) {
    AVStream* s = raw->streams[i];
    if (!o.oqim && s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) o.oqim = s;
    else s->discard = AVDISCARD_ALL;
  }
  if (!o.oqim) return royxatdagiKengaytma(ext) ? mediaXatosi(MediaXato::ochilmadi, ext)
                                               : mediaXatosi(MediaXato::audioYoliYoq);
  // A rate the container names is checked here already, so that such a file is not measured either.
  const int tezlik = o.oqim->codecpar->sample_rate;
  if (tezlik != 0 && !tezlikMaqbul(tezlik)) return mediaXatosi(MediaXato::oqishXatosi);
  return o;
}

double boshlanishi(const AVStream* s) { return s->start_time != AV_NOPTS_VALUE ? s->start_time * av_q2d(s->time_base) : 0; }

// The container's own duration in seconds, and whether it is only an estimate from the bit rate.
std::pair<double, bool> konteynerDavomiyligi(const Ochiq& o) {
  const AVFormatContext* f = o.format.get();
  const bool taxmin = f->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
  if (f->duration != AV_NOPTS_VALUE) return {static_cast<double>(f->duration) / AV_TIME_BASE, taxmin};
  if (o.oqim->duration != AV_NOPTS_VALUE) return {o.oqim->duration * av_q2d(o.oqim->time_base), taxmin};
  return {std::numeric_limits<double>::quiet_NaN(), true};
}

// Reads every packet of the audio stream and gives the end of the last one, in seconds from the
// stream's start. Time stamps are taken as doubles: a damaged file may hold any value.
MediaNatija<double> paketlardanOlch(Ochiq& o, const std::function<bool()>& bekor) {
  Paket pkt(av_packet_alloc());
  if (!pkt) return mediaXatosi(MediaXato::oqishXatosi);
  const int idx = o.oqim->index;
  const double tb = av_q2d(o.oqim->time_base);
  double eng = -std::numeric_limits<double>::infinity(), birinchi = std::numeric_limits<double>::infinity();
  double yigindi = 0;
  for (;;) {
    if (bekor && bekor()) return mediaXatosi(MediaXato::bekorQilindi);
    const int rc = av_read_frame(o.format.get(), pkt.get());
    if (rc == AVERROR_EOF) break;
    if (rc == AVERROR_EXIT) return mediaXatosi(MediaXato::bekorQilindi);
    if (rc < 0) return mediaXatosi(MediaXato::oqishXatosi);
    if (pkt->stream_index == idx) {
      const int64_t t = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
      const double davom = static_cast<double>(std::max<int64_t>(pkt->duration, 0));
      yigindi += davom;
      if (t != AV_NOPTS_VALUE) {
        eng = std::max(eng, static_cast<double>(t) + davom);
        birinchi = std::min(birinchi, static_cast<double>(t));
      }
    }
    av_packet_unref(pkt.get());
  }
  if (!std::isfinite(eng)) return yigindi * tb;
  const double bosh = o.oqim->start_time != AV_NOPTS_VALUE ? static_cast<double>(o.oqim->start_time) : birinchi;
  return (eng - bosh) * tb;
}

// A sample that is not finite or lies beyond 60 dB above full scale comes from a decoder that read
// the file wrongly (FFmpeg 5.1 reads 24 valid bits in a 32-bit WAV container as floats), not from
// a recording.
bool namunaMaqbul(float x) { return std::isfinite(x) && std::fabs(x) <= 1000.0f; }

// Output samples one converter call gives at most, so that memory does not follow a frame's length
// times the rate ratio.
constexpr int64_t kParchaChegarasi = 1 << 16;

// Turns decoded frames into 16 kHz mono float, rebuilding the converter when the input changes.
class Ozgartirgich {
 public:
  // Takes one converted piece; answers whether more is wanted.
  using Qabul = std::function<bool(std::span<const float>)>;

  Ozgartirgich() = default;
  Ozgartirgich(const Ozgartirgich&) = delete;
  Ozgartirgich& operator=(const Ozgartirgich&) = delete;
  ~Ozgartirgich() {
    av_channel_layout_uninit(&kadrLayout_);
    av_channel_layout_uninit(&layout_);
  }

  // Hands the converted samples of kadr (null: what the converter still holds) to ol in pieces of
  // at most about kParchaChegarasi samples, until ol wants no more. False when conversion failed.
  bool qosh(const AVFrame* kadr, const Qabul& ol) {
    if (kadr && !mos(kadr)) {
      if (swr_ && !qosh(nullptr, ol)) return false;
      if (!qur(kadr)) return false;
    }
    if (!swr_) return true;
    if (!kadr) {
      // Draining may take more than one call.
      for (;;) {
        const int n = aylantir(nullptr, 0);
        if (n < 0) return false;
        if (n == 0 || !ol(std::span<const float>(chiqish_.data(), static_cast<std::size_t>(n)))) return true;
      }
    }
    const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(format_)) != 0;
    const int kanallar = std::max(kadr->ch_layout.nb_channels, 1);
    const int qadam = av_get_bytes_per_sample(static_cast<AVSampleFormat>(format_)) * (planar ? 1 : kanallar);
    const int parcha = static_cast<int>(std::max<int64_t>(1, kParchaChegarasi * tezlik_ / namunaTezligi));
    std::vector<const uint8_t*> tekisliklar(planar ? kanallar : 1);
    for (int boshi = 0; boshi < kadr->nb_samples; boshi += parcha) {
      for (std::size_t i = 0; i < tekisliklar.size(); ++i)
        tekisliklar[i] = kadr->extended_data[i] + static_cast<std::ptrdiff_t>(boshi) * qadam;
      const int n = aylantir(tekisliklar.data(), std::min(parcha, kadr->nb_samples - boshi));
      if (n < 0) return false;
      if (n > 0 && !ol(std::span<const float>(chiqish_.data(), static_cast<std::size_t>(n)))) return true;
    }
    return true;
  }

 private:
  // Converts kirish input samples (none with null: drains) into chiqish_; the count, or < 0.
  int aylantir(const uint8_t** tekisliklar, int kirish) {
    const int sigim = swr_get_out_samples(swr_.get(), kirish) + 32;
    if (sigim <= 0) return -1;
    chiqish_.resize(static_cast<std::size_t>(sigim));
    auto* out = reinterpret_cast<uint8_t*>(chiqish_.data());
    return swr_convert(swr_.get(), &out, sigim, tekisliklar, kirish);
  }

  bool mos(const AVFrame* k) const {
    return swr_ && k->format == format_ && k->sample_rate == tezlik_ &&
           av_channel_layout_compare(&k->ch_layout, &kadrLayout_) == 0;
  }

  bool qur(const AVFrame* k) {
    swr_.reset();
    av_channel_layout_uninit(&kadrLayout_);
    av_channel_layout_uninit(&layout_);
    if (!tezlikMaqbul(k->sample_rate)) return false;
    if (av_channel_layout_copy(&kadrLayout_, &k->ch_layout) < 0) return false;
    // A stream that does not say where its channels go is taken in the usual order for its count.
    if (k->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || k->ch_layout.nb_channels <= 0)
      av_channel_layout_default(&layout_, std::max(k->ch_layout.nb_channels, 1));
    else if (av_channel_layout_copy(&layout_, &k->ch_layout) < 0)
      return false;
    format_ = k->format;
    tezlik_ = k->sample_rate;
    SwrContext* s = nullptr;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    if (swr_alloc_set_opts2(&s, &mono, AV_SAMPLE_FMT_FLT, namunaTezligi, &layout_,
                            static_cast<AVSampleFormat>(format_), tezlik_, 0, nullptr) < 0)
      return false;
    Swr yangi(s);
    if (swr_init(s) < 0) return false;
    swr_ = std::move(yangi);
    return true;
  }

  Swr swr_;
  AVChannelLayout kadrLayout_{};  // as the frames give it
  AVChannelLayout layout_{};      // as the converter takes it
  int format_ = -1;
  int tezlik_ = 0;
  std::vector<float> chiqish_;  // the last piece
};

// The stream's decoder, opened.
MediaNatija<Kodek> dekoderniOch(const AVStream* st) {
  const AVCodec* kodek = avcodec_find_decoder(st->codecpar->codec_id);
  if (!kodek) return mediaXatosi(MediaXato::oqishXatosi);
  Kodek dek(avcodec_alloc_context3(kodek));
  if (!dek || avcodec_parameters_to_context(dek.get(), st->codecpar) < 0) return mediaXatosi(MediaXato::oqishXatosi);
  dek->pkt_timebase = st->time_base;
  if (avcodec_open2(dek.get(), kodek, nullptr) < 0) return mediaXatosi(MediaXato::oqishXatosi);
  return dek;
}

// A span to read, in 16 kHz samples from the start of the audio.
struct Oraliq {
  double boshi = 0;        // seconds, not negative
  double olchov = 0;       // the seconds progress is measured against
  int64_t kerakBosh = 0;   // the first sample kept
  int64_t kerakOxir = 0;   // one past the last (the largest value: to the end of the stream)
  std::size_t zaxira = 0;  // the room reserved for the samples at most
};

Oraliq oraliq(const Ochiq& o, double boshi, double oxiri) {
  Oraliq r;
  r.boshi = std::max(boshi, 0.0);
  const double span = oxiri - r.boshi > 0.001 ? oxiri - r.boshi : 0.001;
  const double konteyner = konteynerDavomiyligi(o).first;
  r.olchov = std::isfinite(span) ? span : std::isfinite(konteyner) ? std::max(konteyner - r.boshi, 0.001) : 0.001;
  r.kerakBosh = std::llround(r.boshi * namunaTezligi);
  r.kerakOxir = std::isfinite(span) ? r.kerakBosh + std::llround(span * namunaTezligi)
                                    : std::numeric_limits<int64_t>::max();
  // Room for the whole span in one step, so that a long read is never copied while it grows; taken
  // once the audio outgrows a first few seconds, since a header may claim hours for a file of seconds.
  r.zaxira = static_cast<std::size_t>(std::min(r.olchov, kEnKattaZaxira) * namunaTezligi) + namunaTezligi;
  return r;
}

// Seeks to a little before boshi when the span starts past the audio's start; whether it did.
bool oraliqqaQidir(AVFormatContext* fmt, const AVStream* st, AVCodecContext* dek, double boshi) {
  const double tb = av_q2d(st->time_base);
  if (boshi <= 0 || tb <= 0) return false;
  const double nishon = std::max(boshi - kOldindanOqish, 0.0);
  const int64_t ts = static_cast<int64_t>(std::clamp(std::floor((boshlanishi(st) + nishon) / tb), -9e18, 9e18));
  if (av_seek_frame(fmt, st->index, ts, AVSEEK_FLAG_BACKWARD) < 0) return false;
  avcodec_flush_buffers(dek);
  return true;
}

// One read of a span: packets go to the decoder, frames to the converter, and the converted samples
// that fall inside the span are kept.
class SpanOquvchi {
 public:
  SpanOquvchi(Ochiq& o, Kodek dek, const Oraliq& oraliq, bool qidirildi, const std::function<void(double)>& progress,
              const std::function<bool()>& bekor)
      : fmt_(o.format.get()),
        st_(o.oqim),
        dek_(std::move(dek)),
        oraliq_(oraliq),
        tb_(av_q2d(o.oqim->time_base)),
        start_(boshlanishi(o.oqim)),
        progress_(progress),
        bekor_(bekor),
        joyMalum_(!qidirildi) {}

  MediaNatija<std::vector<float>> oqi(const fs::path& fayl) {
    natija_.reserve(std::min<std::size_t>(oraliq_.zaxira, kBirinchiZaxira * namunaTezligi));
    if (!pkt_ || !kadr_) return mediaXatosi(MediaXato::oqishXatosi);
    if (auto oqildi = paketlarniOqi(); !oqildi) return oqildi.error();
    if (!tugadi_ && !qolganiniOl()) return mediaXatosi(MediaXato::oqishXatosi);
    if (natija_.empty()) return mediaXatosi(MediaXato::bosh);
    if (yoqolgan_ > 0) {
      VumraLog::write("media_decode: " + std::to_string(yoqolgan_) + " ta bufer oʻqib boʻlmadi (" +
                      dek_->codec->name + " dekoderi rad etdi) — ayrim namunalar yoʻqolgan boʻlishi mumkin: " +
                      fayl.filename().string());
    }
    if (progress_) progress_(1.0);
    return std::move(natija_);
  }

 private:
  // Reads packets until the span is complete or the stream ends, decoding as it goes.
  MediaNatija<void> paketlarniOqi() {
    while (!tugadi_) {
      if (bekor_ && bekor_()) return mediaXatosi(MediaXato::bekorQilindi);
      const int rc = av_read_frame(fmt_, pkt_.get());
      if (rc == AVERROR_EOF) break;
      if (rc == AVERROR_EXIT) return mediaXatosi(MediaXato::bekorQilindi);
      if (rc < 0) return mediaXatosi(MediaXato::oqishXatosi);
      if (pkt_->stream_index == st_->index) {
        const int yuborildi = avcodec_send_packet(dek_.get(), pkt_.get());
        if (yuborildi < 0 && yuborildi != AVERROR(EAGAIN)) ++yoqolgan_;
      }
      av_packet_unref(pkt_.get());
      if (!kadrlarniOl()) {
        if (!vaqtsiz_) return mediaXatosi(MediaXato::oqishXatosi);
        if (!boshidanSana()) return mediaXatosi(MediaXato::oqishXatosi);
      }
    }
    return {};
  }

  // Without a time stamp the place after the seek is unknown: reads from the start and counts.
  bool boshidanSana() {
    vaqtsiz_ = false;
    if (av_seek_frame(fmt_, st_->index, st_->start_time != AV_NOPTS_VALUE ? st_->start_time : 0,
                      AVSEEK_FLAG_BACKWARD) < 0)
      return false;
    avcodec_flush_buffers(dek_.get());
    joy_ = 0;
    joyMalum_ = true;
    return true;
  }

  // At the end of the stream: the frames the decoder still holds, then what the converter holds.
  bool qolganiniOl() {
    avcodec_send_packet(dek_.get(), nullptr);
    if (!kadrlarniOl()) return false;
    if (tugadi_) return true;
    const bool ok = ozgartirgich_.qosh(nullptr, [this](std::span<const float> bolak) { return joyMalum_ && saqla(bolak); });
    return ok && !buzuq_;
  }

  // Hands the frames the decoder has ready to the converter; false when the read cannot go on.
  bool kadrlarniOl() {
    for (;;) {
      const int rc = avcodec_receive_frame(dek_.get(), kadr_.get());
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
      if (rc < 0) {
        ++yoqolgan_;
        return true;
      }
      if (!joyMalum_) {
        const int64_t pts = kadr_->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE) {
          av_frame_unref(kadr_.get());
          vaqtsiz_ = true;
          return false;
        }
        // A damaged time stamp must not overflow the sample arithmetic.
        joy_ = std::llround(std::clamp((pts * tb_ - start_) * namunaTezligi, -1e15, 1e15));
        joyMalum_ = true;
      }
      const bool ok = ozgartirgich_.qosh(kadr_.get(), [this](std::span<const float> bolak) { return saqla(bolak); });
      av_frame_unref(kadr_.get());
      if (!ok || buzuq_) return false;
      if (tugadi_) return true;
    }
  }

  // Keeps the part of a converted piece that falls inside the span; answers whether to go on.
  bool saqla(std::span<const float> bolak) {
    if (!std::all_of(bolak.begin(), bolak.end(), namunaMaqbul)) {
      buzuq_ = true;
      return false;
    }
    const int64_t a = joy_, b = joy_ + static_cast<int64_t>(bolak.size());
    joy_ = b;
    const int64_t i0 = std::max(a, oraliq_.kerakBosh), i1 = std::min(b, oraliq_.kerakOxir);
    if (i1 > i0) {
      const auto kerak = natija_.size() + static_cast<std::size_t>(i1 - i0);
      if (kerak > natija_.capacity() && natija_.capacity() < oraliq_.zaxira)
        natija_.reserve(std::max(kerak, oraliq_.zaxira));
      natija_.insert(natija_.end(), bolak.begin() + (i0 - a), bolak.begin() + (i1 - a));
    }
    if (b >= oraliq_.kerakOxir) tugadi_ = true;
    const double ulush = std::min(static_cast<double>(natija_.size()) / namunaTezligi / oraliq_.olchov, 1.0);
    if (ulush - oxirgi_ > 0.02 && ulush < 1.0) {
      oxirgi_ = ulush;
      if (progress_) progress_(ulush);
    }
    return !tugadi_;
  }

  AVFormatContext* const fmt_;
  const AVStream* const st_;
  const Kodek dek_;
  const Oraliq oraliq_;
  const double tb_;
  const double start_;
  const std::function<void(double)>& progress_;
  const std::function<bool()>& bekor_;
  Paket pkt_{av_packet_alloc()};
  Kadr kadr_{av_frame_alloc()};
  Ozgartirgich ozgartirgich_;
  std::vector<float> natija_;
  // The index at 16 kHz of the next converted sample; unknown after a seek until the first frame.
  int64_t joy_ = 0;
  bool joyMalum_;
  long yoqolgan_ = 0;     // packets and frames the decoder refused
  double oxirgi_ = 0;     // the progress last reported
  bool tugadi_ = false;   // the span is complete
  bool vaqtsiz_ = false;  // a frame after the seek had no time stamp
  bool buzuq_ = false;    // a sample that no recording holds came out
};

}  // namespace

MediaNatija<MediaMalumot> mediaMalumot(const fs::path& fayl, const std::function<bool()>& bekor) {
  auto ochildi = och(fayl, bekor);
  if (!ochildi) return ochildi.error();
  Ochiq& o = *ochildi;
  auto [d, taxmin] = konteynerDavomiyligi(o);
  if (taxmin || !std::isfinite(d)) {
    auto olchov = paketlardanOlch(o, bekor);
    if (!olchov) return olchov.error();
    d = *olchov;
  }
  if (!(d > 0) || !std::isfinite(d)) return mediaXatosi(MediaXato::bosh);
  return MediaMalumot{d};
}

std::optional<FaylIzi> faylIzi(const fs::path& fayl) {
  struct stat st {};
  if (::stat(fayl.c_str(), &st) != 0) return std::nullopt;
  return FaylIzi{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                 static_cast<std::uint64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                 static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

MediaNatija<std::vector<float>> namunalarniOqi(const fs::path& fayl, double boshi, double oxiri,
                                               const std::function<void(double)>& progress,
                                               const std::function<bool()>& bekor) {
  auto ochildi = och(fayl, bekor);
  if (!ochildi) return ochildi.error();
  Ochiq& o = *ochildi;
  auto dek = dekoderniOch(o.oqim);
  if (!dek) return dek.error();
  const Oraliq r = oraliq(o, boshi, oxiri);
  const bool qidirildi = oraliqqaQidir(o.format.get(), o.oqim, dek->get(), r.boshi);
  return SpanOquvchi(o, std::move(dek).value(), r, qidirildi, progress, bekor).oqi(fayl);
}

}  // namespace zarvo
