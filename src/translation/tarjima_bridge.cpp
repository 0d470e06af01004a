#include "tarjima_bridge.h"

#include <sentencepiece_processor.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "seq2seq/model.h"

namespace {

std::unique_ptr<zarvo::seq2seq::Model> g_tr;
std::unique_ptr<sentencepiece::SentencePieceProcessor> g_sp;
std::mutex g_qulf;

char* satr_nusxa(const std::string& matn) {
  char* nusxa = static_cast<char*>(std::malloc(matn.size() + 1));
  if (nusxa) std::memcpy(nusxa, matn.c_str(), matn.size() + 1);
  return nusxa;
}

}  // namespace

extern "C" int vumra_tarjima_yukla(const char* dir) { return vumra_tarjima_yukla_with_stop(dir, nullptr, nullptr); }

extern "C" int vumra_tarjima_yukla_with_stop(const char* dir, int (*stop)(void*), void* context) {
  std::lock_guard<std::mutex> qulf(g_qulf);
  if (g_tr && g_sp) return 0;
  if (!dir) return 1;
  try {
    const std::string papka(dir);
    auto sp = std::make_unique<sentencepiece::SentencePieceProcessor>();
    if (!sp->Load(papka + "/sentencepiece.bpe.model").ok()) return 1;
    // Thread count 0: the engine's own rule (4, fewer processors, or ZARVO_THREADS).
    std::function<bool()> ask;
    if (stop != nullptr) ask = [stop, context] { return stop(context) != 0; };
    auto tr = zarvo::seq2seq::Model::load(papka, zarvo::seq2seq::Compute::int8, 0, ask);
    if (!tr) {
      g_sp.reset();
      g_tr.reset();
      return tr.error().kind == zarvo::seq2seq::LoadError::stopped ? 2 : 1;
    }
    g_sp = std::move(sp);
    g_tr = std::move(tr).value();
    return 0;
  } catch (...) {
    g_sp.reset();
    g_tr.reset();
    return 1;
  }
}

extern "C" void vumra_tarjima_bosat(void) {
  std::lock_guard<std::mutex> qulf(g_qulf);
  g_tr.reset();
  g_sp.reset();
}

extern "C" void vumra_tarjima_release_working_memory(void) {
  std::lock_guard<std::mutex> qulf(g_qulf);
  if (g_tr) g_tr->releaseWorkingMemory();
}

extern "C" int vumra_tarjima_yuklanganmi(void) {
  std::lock_guard<std::mutex> qulf(g_qulf);
  return g_tr && g_sp ? 1 : 0;
}

extern "C" char* vumra_tarjima(const char* text, const char* src, const char* tgt) {
  return vumra_tarjima_with_stop(text, src, tgt, nullptr, nullptr);
}

extern "C" char* vumra_tarjima_with_stop(const char* text, const char* src, const char* tgt,
                                         int (*stop)(void*), void* context) {
  std::lock_guard<std::mutex> qulf(g_qulf);
  if (!g_tr || !tgt || !text || !g_sp || !src) return nullptr;
  try {
    std::vector<std::string> bolaklar;
    if (!g_sp->Encode(text, &bolaklar).ok()) return nullptr;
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
    const auto natija = g_tr->translate(manba, {tgt}, sozlama);
    if (!natija || natija->stopped || natija->tokens.empty()) return nullptr;

    // The first token is the forced target language. "<unk>" goes too: SentencePiece would
    // render it as " ⁇ ", which no later clean-up recognises.
    std::vector<std::string> chiqish;
    for (std::size_t i = 1; i < natija->tokens.size(); ++i) {
      if (natija->tokens[i] != "</s>" && natija->tokens[i] != "<unk>") chiqish.push_back(natija->tokens[i]);
    }
    std::string matn;
    if (!g_sp->Decode(chiqish, &matn).ok()) return nullptr;
    return satr_nusxa(matn);
  } catch (...) {
    return nullptr;
  }
}

extern "C" void vumra_tarjima_str_bosat(char* p) { std::free(p); }
