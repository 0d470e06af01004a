#include <fcntl.h>
#include <ggml.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "engine/vumra_ichki.h"

namespace zarvo::kopriq {
namespace {

constexpr uint32_t kGgmlMagic = 0x67676d6c;
constexpr int32_t kQntVersionFactor = 1000;
// The library's audio window: 30 s of 10 ms mel frames, halved by the second convolution, and the
// decoder's text window. Other values change the buffers it sizes at load, not the file.
constexpr int32_t kAudioCtx = 1500;
constexpr int32_t kTextCtx = 448;
constexpr int32_t kFftBins = 201;  // 1 + 400 / 2: the spectrum the library computes per frame
// Token ids the library derives for English-only, multilingual and v3 vocabularies; a smaller
// vocabulary leaves its special tokens out of range.
constexpr int32_t kVocabMin = 51864;
constexpr int32_t kVocabMax = 51866;
// A file without tensors is the library's weightless test model; it allocates the weights the
// header describes all the same, so their size is capped.
constexpr uint64_t kYuksizChegara = 256ull << 20;
constexpr int32_t kNomUzunligiMax = 128;

struct Giperlar {
  int32_t nVocab, nAudioCtx, nAudioState, nAudioHead, nAudioLayer, nTextCtx, nTextState, nTextHead,
      nTextLayer, nMels, ftype;
};

// Weight types ggml maps to a tensor type; the others make the library abort.
bool maqbulTur(int32_t ftype) {
  if (ftype < 0) return false;
  int32_t t = ftype % kQntVersionFactor;
  return (t >= 0 && t <= 3) || (t >= 7 && t <= 28);
}

bool oraliqda(int32_t v, int32_t min, int32_t max) { return v >= min && v <= max; }

bool haqiqiyTur(int32_t t) {
  return t >= 0 && t < GGML_TYPE_COUNT && ggml_type_size(static_cast<ggml_type>(t)) > 0 &&
         ggml_blck_size(static_cast<ggml_type>(t)) > 0;
}

bool giperlarMaqbul(const Giperlar& h) {
  if (!oraliqda(h.nVocab, kVocabMin, kVocabMax) || h.nAudioCtx != kAudioCtx || h.nTextCtx != kTextCtx) return false;
  if (h.nAudioState != h.nTextState || !oraliqda(h.nAudioState, 1, 4096)) return false;
  if (!oraliqda(h.nAudioHead, 1, 64) || !oraliqda(h.nTextHead, 1, 64)) return false;
  if (h.nAudioState % h.nAudioHead != 0 || h.nTextState % h.nTextHead != 0) return false;
  if (!oraliqda(h.nAudioLayer, 1, 64) || !oraliqda(h.nTextLayer, 1, 64)) return false;
  return oraliqda(h.nMels, 1, 1024) && maqbulTur(h.ftype);
}

struct Kutilgan {
  std::array<int64_t, 4> ne;
  ggml_type tur;
  bool topildi = false;
};

uint64_t baytlari(const std::array<int64_t, 4>& ne, ggml_type tur) {
  return static_cast<uint64_t>(ne[0] * ne[1] * ne[2] * ne[3]) / ggml_blck_size(tur) * ggml_type_size(tur);
}

// Every tensor the library creates for these hyper-parameters, by name, with its shape and type.
std::map<std::string, Kutilgan> kutilganTensorlar(const Giperlar& h, ggml_type w) {
  const ggml_type f32 = GGML_TYPE_F32;
  const ggml_type conv = w == GGML_TYPE_F32 ? GGML_TYPE_F32 : GGML_TYPE_F16;
  std::map<std::string, Kutilgan> t;
  auto qosh = [&t](const std::string& nom, std::array<int64_t, 4> ne, ggml_type tur) { t[nom] = {ne, tur}; };
  auto qatlam = [&](const std::string& p, int64_t s, bool kesishma) {
    auto chiziq = [&](const std::string& n, bool bias) {
      qosh(p + n + ".weight", {s, s, 1, 1}, w);
      if (bias) qosh(p + n + ".bias", {s, 1, 1, 1}, f32);
    };
    auto norma = [&](const std::string& n) {
      qosh(p + n + ".weight", {s, 1, 1, 1}, f32);
      qosh(p + n + ".bias", {s, 1, 1, 1}, f32);
    };
    norma("mlp_ln");
    qosh(p + "mlp.0.weight", {s, 4 * s, 1, 1}, w);
    qosh(p + "mlp.0.bias", {4 * s, 1, 1, 1}, f32);
    qosh(p + "mlp.2.weight", {4 * s, s, 1, 1}, w);
    qosh(p + "mlp.2.bias", {s, 1, 1, 1}, f32);
    auto diqqat = [&](const std::string& a) {
      norma(a + "_ln");
      chiziq(a + ".query", true);
      chiziq(a + ".key", false);
      chiziq(a + ".value", true);
      chiziq(a + ".out", true);
    };
    diqqat("attn");
    if (kesishma) diqqat("cross_attn");
  };
  const int64_t as = h.nAudioState, ts = h.nTextState;
  qosh("encoder.positional_embedding", {as, h.nAudioCtx, 1, 1}, f32);
  qosh("encoder.conv1.weight", {3, h.nMels, as, 1}, conv);
  qosh("encoder.conv1.bias", {1, as, 1, 1}, f32);
  qosh("encoder.conv2.weight", {3, as, as, 1}, conv);
  qosh("encoder.conv2.bias", {1, as, 1, 1}, f32);
  qosh("encoder.ln_post.weight", {as, 1, 1, 1}, f32);
  qosh("encoder.ln_post.bias", {as, 1, 1, 1}, f32);
  for (int i = 0; i < h.nAudioLayer; ++i) qatlam("encoder.blocks." + std::to_string(i) + ".", as, false);
  qosh("decoder.positional_embedding", {ts, h.nTextCtx, 1, 1}, f32);
  qosh("decoder.token_embedding.weight", {ts, h.nVocab, 1, 1}, w);
  qosh("decoder.ln.weight", {ts, 1, 1, 1}, f32);
  qosh("decoder.ln.bias", {ts, 1, 1, 1}, f32);
  for (int i = 0; i < h.nTextLayer; ++i) qatlam("decoder.blocks." + std::to_string(i) + ".", ts, true);
  return t;
}

// Reads the file front to back through the source; every read must lie inside the file.
class Oquvchi {
 public:
  Oquvchi(const BaytOqish& oqi, uint64_t hajm) : oqi_(oqi), hajm_(hajm) {}

  bool oqi(void* out, uint64_t n) {
    if (n > hajm_ - joy_) return false;
    if (!oqi_(joy_, out, n)) return false;
    joy_ += n;
    return true;
  }
  template <typename T>
  bool son(T& v) {
    return oqi(&v, sizeof v);
  }
  bool otkaz(uint64_t n) {
    if (n > hajm_ - joy_) return false;
    joy_ += n;
    return true;
  }
  uint64_t qoldi() const { return hajm_ - joy_; }

 private:
  const BaytOqish& oqi_;
  uint64_t hajm_;
  uint64_t joy_ = 0;
};

bool tensorlarMaqbul(Oquvchi& o, const Giperlar& h) {
  const ggml_type w = ggml_ftype_to_ggml_type(static_cast<ggml_ftype>(h.ftype % kQntVersionFactor));
  if (h.nAudioState % ggml_blck_size(w) != 0) return false;
  auto kutilgan = kutilganTensorlar(h, w);
  std::size_t topilgan = 0;
  while (o.qoldi() > 0) {
    int32_t bosh[3];  // dimensions, name length, type
    if (!o.oqi(bosh, sizeof bosh)) return false;
    const int32_t nDims = bosh[0], nomUzunligi = bosh[1], tur = bosh[2];
    if (!oraliqda(nDims, 1, 4) || !oraliqda(nomUzunligi, 1, kNomUzunligiMax) || !haqiqiyTur(tur)) return false;
    std::array<int64_t, 4> ne{1, 1, 1, 1};
    for (int i = 0; i < nDims; ++i) {
      int32_t n = 0;
      if (!o.son(n)) return false;
      ne[i] = n;
    }
    std::string nom(static_cast<std::size_t>(nomUzunligi), '\0');
    if (!o.oqi(nom.data(), nom.size())) return false;
    auto it = kutilgan.find(nom);
    if (it == kutilgan.end() || it->second.topildi || it->second.ne != ne) return false;
    it->second.topildi = true;
    ++topilgan;
    // The library reads as many bytes as its own tensor holds, after checking that the file's type
    // gives the same size.
    const ggml_type faylTuri = static_cast<ggml_type>(tur);
    const uint64_t elementlar = static_cast<uint64_t>(ne[0] * ne[1] * ne[2] * ne[3]);
    const uint64_t kerak = baytlari(ne, it->second.tur);
    if (elementlar * ggml_type_size(faylTuri) / ggml_blck_size(it->second.tur) != kerak) return false;
    if (!o.otkaz(kerak)) return false;
  }
  if (topilgan == 0) {
    uint64_t jami = 0;
    for (const auto& [nom, t] : kutilgan) jami += baytlari(t.ne, t.tur);
    return jami <= kYuksizChegara;
  }
  return topilgan == kutilgan.size();
}

}  // namespace

bool whisperTuzilishiMaqbul(const BaytOqish& oqi, uint64_t hajm) {
  Oquvchi o(oqi, hajm);
  uint32_t magic = 0;
  Giperlar h{};
  static_assert(sizeof h == 11 * sizeof(int32_t));
  if (!o.son(magic) || magic != kGgmlMagic || !o.oqi(&h, sizeof h) || !giperlarMaqbul(h)) return false;

  int32_t nMel = 0, nFft = 0;
  if (!o.son(nMel) || !o.son(nFft) || nMel != h.nMels || nFft != kFftBins) return false;
  if (!o.otkaz(uint64_t{sizeof(float)} * static_cast<uint64_t>(nMel) * static_cast<uint64_t>(nFft))) return false;

  int32_t sozlar = 0;
  if (!o.son(sozlar) || !oraliqda(sozlar, 0, h.nVocab)) return false;
  for (int32_t i = 0; i < sozlar; ++i) {
    uint32_t uzunlik = 0;
    if (!o.son(uzunlik) || !o.otkaz(uzunlik)) return false;
  }
  return tensorlarMaqbul(o, h);
}

bool whisperTuzilishiMaqbul(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct Yopuvchi {
    int fd;
    ~Yopuvchi() { ::close(fd); }
  } yopuvchi{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  BaytOqish oqi = [fd](uint64_t joy, void* out, std::size_t n) {
    auto* p = static_cast<char*>(out);
    while (n > 0) {
      const ssize_t r = ::pread(fd, p, n, static_cast<off_t>(joy));
      if (r <= 0) return false;
      p += r;
      joy += static_cast<uint64_t>(r);
      n -= static_cast<std::size_t>(r);
    }
    return true;
  };
  return whisperTuzilishiMaqbul(oqi, static_cast<uint64_t>(st.st_size));
}

}  // namespace zarvo::kopriq
