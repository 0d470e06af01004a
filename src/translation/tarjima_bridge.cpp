/*
 * Runs the translation engine and its tokenizer behind plain C functions that share one locked
 * state. A load fills in both parts; a translation then splits the text into pieces, frames them
 * with the source language and the end mark, lets the engine answer after a forced target
 * language, and joins the answer into a string the caller releases. The helpers that work on the
 * state take no lock and rely on the exported function holding it. Exceptions from a load or a
 * translation are caught at that level and become a code or null, with the reason kept in the
 * state.
 */
#include "tarjima_bridge.h"

#include <sentencepiece_processor.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "seq2seq/model.h"

// tr and sp are either both set or both null whenever qulf is free; qulf guards them and xato.
struct vumra_tarjima_holat {
  std::unique_ptr<zarvo::seq2seq::Model> tr;
  std::unique_ptr<sentencepiece::SentencePieceProcessor> sp;
  std::string xato;  // the last failure's reason; "" after a success
  std::mutex qulf;
};

namespace {

using zarvo::seq2seq::LoadError;

// Uses malloc because vumra_tarjima_str_bosat releases the copy with free; the extra byte carries
// the terminating NUL. Null when there is no memory.
char* satr_nusxa(const std::string& matn) {
  char* nusxa = static_cast<char*>(std::malloc(matn.size() + 1));
  if (nusxa) std::memcpy(nusxa, matn.c_str(), matn.size() + 1);
  return nusxa;
}

// Keeps a failure's reason, the two texts joined. Never throws: a reason with no memory to be kept
// in gives way to one short enough for the string's own room.
void xatoQoy(vumra_tarjima_holat& h, const char* sabab, const char* davomi = "") noexcept {
  try {
    h.xato.assign(sabab).append(davomi);
  } catch (...) {
    h.xato.assign("out of memory");
  }
}

// The reason for an exception that reached the bridge, and its kind for a load.
int istisnoXatosi(vumra_tarjima_holat& h) noexcept {
  try {
    // Rethrows the exception being handled to sort it by type, so this may only be called from
    // inside a catch block: with none active, a bare throw ends the process.
    throw;
  } catch (const std::bad_alloc&) {
    xatoQoy(h, "out of memory");
    return VUMRA_TARJIMA_XOTIRA;
  } catch (const std::exception& e) {
    xatoQoy(h, "unexpected exception: ", e.what());
  } catch (...) {
    xatoQoy(h, "unexpected exception of an unknown type");
  }
  return VUMRA_TARJIMA_KUTILMAGAN;
}

int yuklashKodi(LoadError tur) {
  switch (tur) {
    case LoadError::missing: return VUMRA_TARJIMA_FAYL_YOQ;
    case LoadError::file: return VUMRA_TARJIMA_OQILMADI;
    case LoadError::format: return VUMRA_TARJIMA_BUZUQ;
    case LoadError::memory: return VUMRA_TARJIMA_XOTIRA;
    case LoadError::backend: return VUMRA_TARJIMA_BACKEND;
    case LoadError::stopped: return VUMRA_TARJIMA_TOXTATILDI;
    case LoadError::unexpected: return VUMRA_TARJIMA_KUTILMAGAN;
  }
  // Reached only by a value outside the enumerators, which then counts as malformed contents.
  return VUMRA_TARJIMA_BUZUQ;
}

// Loads the tokenizer and the model into h, or answers why not with the reason kept.
int yukla(vumra_tarjima_holat& h, const std::string& papka, int (*stop)(void*), void* context) {
  // Both parts are built in locals, so a failure on the way out leaves nothing half-loaded in h.
  auto sp = std::make_unique<sentencepiece::SentencePieceProcessor>();
  if (const auto holat = sp->Load(papka + "/sentencepiece.bpe.model"); !holat.ok()) {
    xatoQoy(h, "the tokenizer did not load: ", holat.ToString().c_str());
    return holat.code() == sentencepiece::util::StatusCode::kNotFound ? VUMRA_TARJIMA_FAYL_YOQ : VUMRA_TARJIMA_BUZUQ;
  }
  // Thread count 0: the engine's own rule (4, fewer processors, or ZARVO_THREADS).
  std::function<bool()> ask;
  if (stop != nullptr) ask = [stop, context] { return stop(context) != 0; };
  auto tr = zarvo::seq2seq::Model::load(papka, zarvo::seq2seq::Compute::int8, 0, ask);
  if (!tr) {
    xatoQoy(h, tr.error().text.c_str());
    return yuklashKodi(tr.error().kind);
  }
  // Moved in only after both loads succeeded, which keeps the two set together.
  h.sp = std::move(sp);
  h.tr = std::move(tr).value();
  return VUMRA_TARJIMA_YUKLANDI;
}

// Translates one sentence, or answers null with the reason kept.
char* tarjimaQil(vumra_tarjima_holat& h, const char* text, const char* src, const char* tgt,
                 int (*stop)(void*), void* context) {
  std::vector<std::string> bolaklar;
  if (const auto holat = h.sp->Encode(text, &bolaklar); !holat.ok()) {
    xatoQoy(h, "the tokenizer could not split the text: ", holat.ToString().c_str());
    return nullptr;
  }
  std::vector<std::string> manba;
  manba.reserve(bolaklar.size() + 2);
  // The engine gets the source language, the pieces, then the end mark: 5 pieces make 7 tokens.
  manba.emplace_back(src);
  manba.insert(manba.end(), bolaklar.begin(), bolaklar.end());
  manba.emplace_back("</s>");

  zarvo::seq2seq::Options sozlama;
  sozlama.beam_size = 4;
  sozlama.no_repeat_ngram_size = 4;
  // The limit grows with the framed source, language and end mark included: 7 tokens allow 2 * 7 +
  // 30 = 44.
  sozlama.max_decoding_length = 2 * static_cast<int>(manba.size()) + 30;
  if (stop != nullptr) sozlama.stop = [stop, context] { return stop(context) != 0; };
  const auto natija = h.tr->translate(manba, {tgt}, sozlama);
  if (!natija) {
    xatoQoy(h, natija.error().text.c_str());
    return nullptr;
  }
  // A stopped run counts as a failure even if it already has tokens, so a partial sentence is not
  // returned.
  if (natija->stopped || natija->tokens.empty()) {
    xatoQoy(h, natija->stopped ? "stopped" : "the model gave no tokens");
    return nullptr;
  }

  // The first token is the forced target language. "<unk>" goes too: SentencePiece would
  // render it as " ⁇ ", which no later clean-up recognises.
  std::vector<std::string> chiqish;
  // When only the target language came back, chiqish stays empty and the answer is an empty
  // string, not null.
  for (std::size_t i = 1; i < natija->tokens.size(); ++i) {
    if (natija->tokens[i] != "</s>" && natija->tokens[i] != "<unk>") chiqish.push_back(natija->tokens[i]);
  }
  std::string matn;
  if (const auto holat = h.sp->Decode(chiqish, &matn); !holat.ok()) {
    xatoQoy(h, "the tokenizer could not join the pieces: ", holat.ToString().c_str());
    return nullptr;
  }
  char* nusxa = satr_nusxa(matn);
  // The old reason is cleared only once the copy exists, since a null answer must leave a reason
  // behind.
  if (nusxa) h.xato.clear();
  else xatoQoy(h, "out of memory");
  return nusxa;
}

}  // namespace

extern "C" vumra_tarjima_holat* vumra_tarjima_yarat(void) { return new (std::nothrow) vumra_tarjima_holat; }

// Takes no lock: the mutex is destroyed with the state, so no other call may still be holding it
// or waiting for it.
extern "C" void vumra_tarjima_yoq(vumra_tarjima_holat* h) { delete h; }

extern "C" int vumra_tarjima_yukla(vumra_tarjima_holat* h, const char* dir) {
  return vumra_tarjima_yukla_toxtatgichli(h, dir, nullptr, nullptr);
}

extern "C" int vumra_tarjima_yukla_toxtatgichli(vumra_tarjima_holat* h, const char* dir, int (*stop)(void*),
                                             void* context) {
  // Held for the whole load, stop included: stop must not call the bridge with the same h, as
  // std::mutex is not recursive.
  std::lock_guard<std::mutex> qulf(h->qulf);
  if (h->tr && h->sp) {
    h->xato.clear();
    return VUMRA_TARJIMA_YUKLANDI;
  }
  if (!dir) {
    xatoQoy(*h, "no model folder was given");
    return VUMRA_TARJIMA_FAYL_YOQ;
  }
  int kod;
  try {
    kod = yukla(*h, dir, stop, context);
  } catch (...) {
    kod = istisnoXatosi(*h);
  }
  if (kod == VUMRA_TARJIMA_YUKLANDI) {
    h->xato.clear();
  } else {
    // Also covers an exception thrown part-way, so the next load starts from an empty state.
    h->sp.reset();
    h->tr.reset();
  }
  return kod;
}

extern "C" void vumra_tarjima_bosat(vumra_tarjima_holat* h) {
  std::lock_guard<std::mutex> qulf(h->qulf);
  // xato keeps the reason of the last load or translation; unloading does not touch it.
  h->tr.reset();
  h->sp.reset();
}

extern "C" void vumra_tarjima_ish_xotirasini_bosat(vumra_tarjima_holat* h) {
  std::lock_guard<std::mutex> qulf(h->qulf);
  if (h->tr) h->tr->releaseWorkingMemory();
}

extern "C" int vumra_tarjima_yuklanganmi(vumra_tarjima_holat* h) {
  std::lock_guard<std::mutex> qulf(h->qulf);
  return h->tr && h->sp ? 1 : 0;
}

extern "C" char* vumra_tarjima(vumra_tarjima_holat* h, const char* text, const char* src, const char* tgt) {
  return vumra_tarjima_toxtatgichli(h, text, src, tgt, nullptr, nullptr);
}

extern "C" char* vumra_tarjima_toxtatgichli(vumra_tarjima_holat* h, const char* text, const char* src, const char* tgt,
                                         int (*stop)(void*), void* context) {
  std::lock_guard<std::mutex> qulf(h->qulf);
  if (!h->tr || !h->sp) {
    xatoQoy(*h, "no model is loaded");
    return nullptr;
  }
  if (!text || !src || !tgt) {
    xatoQoy(*h, "a null text or language");
    return nullptr;
  }
  try {
    return tarjimaQil(*h, text, src, tgt, stop, context);
  } catch (...) {
    // The kind is dropped here, as a translation reports failure by null alone; the call is made
    // for the reason it keeps.
    istisnoXatosi(*h);
    return nullptr;
  }
}

extern "C" void vumra_tarjima_str_bosat(char* p) { std::free(p); }

extern "C" const char* vumra_tarjima_oxirgi_xato(vumra_tarjima_holat* h) {
  std::lock_guard<std::mutex> qulf(h->qulf);
  return h->xato.c_str();
}
