// A sequence-to-sequence Transformer read from a CTranslate2 model folder and run on ggml's CPU
// backend: encoder, incremental decoder, greedy and beam search decoding as CTranslate2 decodes.
//
// The folder holds model.bin (binary versions 1 to 6), config.json (required from version 6) and
// the vocabularies (shared_vocabulary.{json,txt}, or source_ and target_vocabulary.{json,txt}).
// Only the pre-norm ReLU encoder-decoder Transformer is supported (NLLB, M2M100 and the classic
// OpenNMT Transformer); anything else is refused at load.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "seq2seq/load_error.h"
#include "seq2seq/q8_kernels.h"
#include "seq2seq/translate_error.h"

namespace zarvo::seq2seq {

enum class Compute {
  float32,  // float weights: exact to float rounding; for small models and reference checks
  int8,     // 8-bit weights (ggml Q8_0): int8 files keep their codes, float files are quantised
};

// Defaults are CTranslate2's own defaults.
struct Options {
  int beam_size = 2;                // 1 = greedy
  float patience = 1;               // stop after round(beam_size * patience) finished hypotheses
  float length_penalty = 1;         // score = log-probability / length ^ length_penalty
  int max_input_length = 1024;      // longer sources are cut, keeping a trailing "</s>" (0: no cut)
  int max_decoding_length = 256;    // decoding steps, forced target prefix included
  int min_decoding_length = 1;      // the end token is refused before this step
  int no_repeat_ngram_size = 0;     // 0: off
  bool return_end_token = false;    // keep the end token at the end of the hypothesis
  bool return_scores = false;       // fill Hypothesis::score
  // Asked before the encoder, between the operations of the encoder and of each decoding step
  // (many times per layer), and before every decoding step, on the translating thread; true ends
  // the translation there (Hypothesis::stopped). Empty: never stops.
  std::function<bool()> stop;
};

struct Hypothesis {
  std::vector<std::string> tokens;  // target prefix included
  float score = 0;                  // length-normalised log-probability, when asked for
  bool stopped = false;             // Options::stop ended it: no tokens, score 0
};

// Worker threads for the compute: 4, fewer when the process may use fewer processors or
// ZARVO_THREADS asks for fewer (core/compute_threads.h).
int defaultThreads();

// What a model keeps between translations for the next ones.
struct WorkingMemory {
  size_t spareBytes = 0;   // buffers of finished sentences: cross-attention, decoder caches
  size_t graphBytes = 0;   // the encoder's and the decoder step's computation memory
  size_t buffersMade = 0;  // buffers mapped for sentences since the load (not kept ones reused)
};

class Model {
 public:
  // Reads the folder `dir`. Fails (load_error.h) with a readable reason for anything it cannot
  // read or run: missing or malformed files, unsupported layouts, shapes that disagree with the
  // model's own configuration, numbers it could not compute with (see transformer_spec.h;
  // layer_norm_epsilon must be a finite positive float), end or decoder start tokens missing from
  // the target vocabulary. Never allocates what a header merely claims.
  // `threads` <= 0: each translation runs defaultThreads() threads, read when it starts, so that
  // the count follows the processors usable then; > 0: that many, cut by jobThreads() at the load.
  // `stop`, when set, is asked on the calling thread between pieces of the weights' conversion (a
  // few megabytes each); true ends the load there: the error `stopped`, "the load was stopped".
  // `kernel` multiplies the int8 weights: one this processor runs, other than bestQ8Kernel() only
  // where a bench measures a lesser processor's path on this one.
  // The process loads ggml's back-end plug-ins first (ggml_backend_load_all); without them the
  // load fails as `backend`, "no CPU compute backend".
  static LoadResult<std::unique_ptr<Model>> load(const std::string& dir, Compute compute, int threads,
                                                 const std::function<bool()>& stop = {},
                                                 Q8Kernel kernel = bestQ8Kernel());
  // load()'s checks of the folder without placing any weight (nor needing a backend): the files,
  // model.bin's records against its size, every shape against the configuration and the
  // vocabularies; the error load() would give. Maps model.bin and reads the vocabularies; any thread.
  static Result<void, LoadError> check(const std::string& dir);
  ~Model();

  // Translates one sentence given as token strings; unknown strings map to "<unk>". The
  // hypothesis starts with `target_prefix`, which is forced one step at a time. A source with no
  // content besides "<s>"/"</s>" (and a trailing language token after "</s>") gives the prefix
  // alone with score 0, without running the model.
  // Calls are serialised: one translation runs at a time, from any thread. The model keeps a
  // translation's working buffers for the next one, at most what a translation as large as the
  // largest of the last few would place again, until releaseWorkingMemory() or the model's end.
  // Fails (translate_error.h) when a position exceeds the model's stored position table or the
  // decoder needs a start token that neither the model nor the prefix supplies (input), when
  // memory for the computation cannot be had (memory) or the backend fails (computation).
  TranslateResult<Hypothesis> translate(const std::vector<std::string>& source,
                                        const std::vector<std::string>& target_prefix,
                                        const Options& options) const;

  // Gives the buffers kept for the next translations back to the system, for when translations
  // stop coming; the next one maps its own again. Waits for a running translation; any thread.
  void releaseWorkingMemory() const;
  WorkingMemory workingMemory() const;

  // Bytes of weights read by one decoder step (decoder layers, output projection); for benches.
  size_t decoderStepBytes() const;

 private:
  struct Impl;
  explicit Model(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace zarvo::seq2seq
