// TarjimaKoprigi: the translation model as the translator sees it, one sentence at a time. The
// application's implementation calls the process-wide bridge (tarjima_bridge.h); tests give their own.
// Every call comes from the translator's queue; implementations need not be thread-safe beyond that.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace zarvo {

class TarjimaKoprigi {
 public:
  virtual ~TarjimaKoprigi() = default;
  // Loads the model folder (no trailing separator); true when a model is loaded afterwards. A
  // load stops part-way, leaving nothing loaded, once `stop` (asked on the calling thread) answers
  // true.
  virtual bool yukla(const std::string& papka, const std::function<bool()>& stop) = 0;
  virtual void bosat() = 0;
  // Gives back what the loaded model keeps for the next sentences; the model stays loaded.
  virtual void releaseWorkingMemory() = 0;
  virtual bool yuklanganmi() = 0;
  // One sentence from language manba into maqsad (FLORES-200 codes); none on any failure, and
  // none within one decoding step once `stop` (asked on the calling thread) answers true.
  virtual std::optional<std::string> tarjima(const std::string& jumla, const std::string& manba,
                                             const std::string& maqsad,
                                             const std::function<bool()>& stop) = 0;
};

}  // namespace zarvo
