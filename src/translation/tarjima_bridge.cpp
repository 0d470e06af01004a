#include "tarjima_bridge.h"

#include <sentencepiece_processor.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "seq2seq/model.h"

struct vumra_tarjima_holat {
  std::unique_ptr<zarvo::seq2seq::Model> tr;
  std::unique_ptr<sentencepiece::SentencePieceProcessor> sp;
  std::mutex qulf;
};

namespace {

using zarvo::seq2seq::LoadError;

char* satr_nusxa(const std::string& matn) {
  char* nusxa = static_cast<char*>(std::malloc(matn.size() + 1));
  if (nusxa) std::memcpy(nusxa, matn.c_str(), matn.size() + 1);
  return nusxa;
}

int yuklashKodi(LoadError tur) {
  switch (tur) {
    case LoadError::missing: return VUMRA_TARJIMA_FAYL_YOQ;
    case LoadError::file: return VUMRA_TARJIMA_OQILMADI;
    case LoadError::format: return VUMRA_TARJIMA_BUZUQ;
    case LoadError::memory: return VUMRA_TARJIMA_XOTIRA;
    case LoadError::backend: return VUMRA_TARJIMA_BACKEND;
    case LoadError::stopped: return VUMRA_TARJIMA_TOXTATILDI;
  }
  return VUMRA_TARJIMA_BUZUQ;
}

}  // namespace

extern "C" vumra_tarjima_holat* vumra_tarjima_yarat(void) { return new (std::nothrow) vumra_tarjima_holat; }

extern "C" void vumra_tarjima_yoq(vumra_tarjima_holat* h) { delete h; }

extern "C" int vumra_tarjima_yukla(vumra_tarjima_holat* h, const char* dir) {
  return vumra_tarjima_yukla_with_stop(h, dir, nullptr, nullptr);
}

extern "C" int vumra_tarjima_yukla_with_stop(vumra_tarjima_holat* h, const char* dir, int (*stop)(void*),
                                             void* context) {
  std::lock_guard<std::mutex> qulf(h->qulf);
  if (h->tr && h->sp) return VUMRA_TARJIMA_YUKLANDI;
  if (!dir) return VUMRA_TARJIMA_FAYL_YOQ;
  try {
    const std::string papka(dir);
    auto sp = std::make_unique<sentencepiece::SentencePieceProcessor>();
    if (const auto holat = sp->Load(papka + "/sentencepiece.bpe.model"); !holat.ok()) {
      return holat.code() == sentencepiece::util::StatusCode::kNotFound ? VUMRA_TARJIMA_FAYL_YOQ
                                                                         : VUMRA_TARJIMA_BUZUQ;
    }
    // Thread count 0: the engine's own rule (4, fewer processors, or ZARVO_THREADS).
    std::function<bool()> ask;
    if (stop != nullptr) ask = [stop, context] { return stop(context) != 0; };
    auto tr = zarvo::seq2seq::Model::load(papka, zarvo::seq2seq::Compute::int8, 0, ask);
    if (!tr) {
      h->sp.reset();
      h->tr.reset();
      return yuklashKodi(tr.error().kind);
    }
    h->sp = std::move(sp);
    h->tr = std::move(tr).value();
    return VUMRA_TARJIMA_YUKLANDI;
  } catch (const std::bad_alloc&) {
    h->sp.reset();
    h->tr.reset();
    return VUMRA_TARJIMA_XOTIRA;
  } catch (...) {
    h->sp.reset();
    h->tr.reset();
    return VUMRA_TARJIMA_BUZUQ;
  }
}

extern "C" void vumra_tarjima_bosat(vumra_tarjima_holat* h) {
  std::lock_guard<std::mutex> qulf(h->qulf);
  h->tr.reset();
  h->sp.reset();
}

extern "C" void vumra_tarjima_release_working_memory(vumra_tarjima_holat* h) {
  std::lock_guard<std::mutex> qulf(h->qulf);
  if (h->tr) h->tr->releaseWorkingMemory();
}

extern "C" int vumra_tarjima_yuklanganmi(vumra_tarjima_holat* h) {
  std::lock_guard<std::mutex> qulf(h->qulf);
  return h->tr && h->sp ? 1 : 0;
}

extern "C" char* vumra_tarjima(vumra_tarjima_holat* h, const char* text, const char* src, const char* tgt) {
  return vumra_tarjima_with_stop(h, text, src, tgt, nullptr, nullptr);
}

extern "C" char* vumra_tarjima_with_stop(vumra_tarjima_holat* h, const char* text, const char* src, const char* tgt,
                                         int (*stop)(void*), void* context) {
  std::lock_guard<std::mutex> qulf(h->qulf);
  if (!h->tr || !tgt || !text || !h->sp || !src) return nullptr;
  try {
    std::vector<std::string> bolaklar;
    if (!h->sp->Encode(text, &bolaklar).ok()) return nullptr;
    std::vector<std::string> manba;
    manba.reserve(bolaklar.size() + 2);
    manba.emplace_back(src);
    manba.insert(manba.end(), bolaklar.begin(), bolaklar.end());
    manba.emplace_back("</s>");

    zarvo::seq2seq::Options sozlama;
    sozlama.beam_size = 4;
    sozlama.no_repeat_ngram_size = 4;
    sozlama.max_decoding_length = 2 * static_cast<int>(manba.size()) + 30;
    if (stop != nullptr) sozlama.stop = [stop, context] { return stop(context) != 0; };
    const auto natija = h->tr->translate(manba, {tgt}, sozlama);
    if (!natija || natija->stopped || natija->tokens.empty()) return nullptr;

    // The first token is the forced target language. "<unk>" goes too: SentencePiece would
    // render it as " ⁇ ", which no later clean-up recognises.
    std::vector<std::string> chiqish;
    for (std::size_t i = 1; i < natija->tokens.size(); ++i) {
      if (natija->tokens[i] != "</s>" && natija->tokens[i] != "<unk>") chiqish.push_back(natija->tokens[i]);
    }
    std::string matn;
    if (!h->sp->Decode(chiqish, &matn).ok()) return nullptr;
    return satr_nusxa(matn);
  } catch (...) {
    return nullptr;
  }
}

extern "C" void vumra_tarjima_str_bosat(char* p) { std::free(p); }
