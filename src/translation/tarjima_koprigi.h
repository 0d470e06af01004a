// TarjimaKoprigi: the translation model as the translator sees it, one sentence at a time. The
// application's implementation is TarjimaBridgeKoprigi (tarjima_bridge_koprigi.h), over a state of
// the C bridge of its own; tests give their own. Every call comes from the translator's queue;
// implementations need not be thread-safe beyond that.
#pragma once

#include <functional>
#include <string>

#include "core/result.h"
#include "seq2seq/load_error.h"

namespace zarvo {

// Why one sentence gave no translation: `stop` answered true, or the model failed on it (the text
// says why, in the engine's words).
enum class SentenceError { stopped, failed };

class TarjimaKoprigi {
 public:
  virtual ~TarjimaKoprigi() = default;
  // Loads the model folder (no trailing separator); ok when a model is loaded afterwards, else why
  // not, as the engine's kinds with the engine's reason as the text. A load stops part-way, leaving
  // nothing loaded, with LoadError::stopped once `stop` (asked on the calling thread) answers true.
  virtual Result<void, seq2seq::LoadError> yukla(const std::string& papka, const std::function<bool()>& stop) = 0;
  virtual void bosat() = 0;
  // Gives back what the loaded model keeps for the next sentences; the model stays loaded.
  virtual void ishXotirasiniBoshat() = 0;
  virtual bool yuklanganmi() = 0;
  // One sentence from language manba into maqsad (FLORES-200 codes). Fails within one decoding
  // step, as stopped, once `stop` (asked on the calling thread) answers true.
  virtual Result<std::string, SentenceError> tarjima(const std::string& jumla, const std::string& manba,
                                                     const std::string& maqsad, const std::function<bool()>& stop) = 0;
};

}  // namespace zarvo
