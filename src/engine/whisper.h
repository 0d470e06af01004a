// Whisper: the one speech engine. Every bridge call runs on its serial queue "vumra.whisper", one
// recognition after the other (a dictation's and a studio job's alike); the model is loaded lazily
// at the first recognition from the candidate files handed in, in order, and stays loaded until
// unload(). A whole recording's done/fail arrive on the main queue (core/main_queue.h), after the
// calling code returned; a segment recognition answers on the calling thread.
//
// Failures reach fail() as user-facing Uzbek texts and are logged with "XATO: ":
//   no candidate file                  -> "Model fayli topilmadi"
//   every candidate failed to load     -> "Model yuklanmadi (<n> ta nomzod sinaldi)"
//   whole-recording recognition failed -> "Matnga oʻgirib boʻlmadi"
//   segment recognition failed         -> "Transkripsiya xatosi"
// Segment recognition reports these as a TanishXatosi, a cancelled one as bekorQilindi (not logged).
// All methods may be called from any thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/serial_queue.h"
#include "engine/nutq_koprigi.h"
#include "engine/segment.h"

namespace zarvo {

using Segmentlar = Result<std::vector<Segment>, TanishXatosi>;

class Whisper final {
 public:
  using Nomzodlar = std::function<std::vector<std::string>()>;

  Whisper(std::shared_ptr<NutqKoprigi> bridge, Nomzodlar nomzodlar, int threads);
  ~Whisper();
  Whisper(const Whisper&) = delete;
  Whisper& operator=(const Whisper&) = delete;

  // Recognises a whole recording; done gets the text trimmed of white space ("" when no speech).
  void transcribe(std::vector<float> samples, std::function<void(std::string)> done,
                  std::function<void(std::string)> fail);

  // Recognises into timed segments on the engine's queue and waits for the outcome: a worker's
  // call, never the engine's queue's (it would wait for itself). progress (may be empty) gets
  // percentages on the engine's threads. bekor (may be empty) must be thread-safe: it is asked by
  // the engine's queue and the library's threads, and every kBekorTekshiruvi seconds by the waiting
  // caller, which returns bekorQilindi as soon as it says so, also while earlier work holds the
  // queue; the engine then drops the piece at its next check.
  Segmentlar transcribeSegments(std::vector<float> samples, std::function<void(int)> progress,
                                std::function<bool()> bekor);
  static constexpr double kBekorTekshiruvi = 0.05;

  // Unloads the model after the work already queued.
  void unload();

  // Threads for the library: active processors less two when that is at least 5, else 4, never
  // more than the active processors; each job cuts it to the processors usable when it starts.
  static int ipSoni(int faolProtsessorlar);
  // Processors this process may run on.
  static int faolProtsessorlar();

 private:
  // Loads the first candidate that loads, unless one is loaded: the kind model with the user's
  // text when none does (each failure is logged).
  Result<void, TanishXatosi> modelniYukla();
  // One segment recognition, on q_.
  Segmentlar segmentlarniOl(const std::vector<float>& samples, const std::function<void(int)>& progress,
                            const std::function<bool()>& bekor);

  const std::shared_ptr<NutqKoprigi> koprik_;
  const Nomzodlar nomzodlar_;
  const int iplar_;
  bool yuklangan_ = false;  // only on q_
  SerialQueue q_{"vumra.whisper"};  // last: its jobs use the members above
};

}  // namespace zarvo
