// Tarjimon: the one translator of the process. It loads the translation model on first use,
// translates a text sentence by sentence on its serial queue "com.rurizide.dictation.tarjima" with
// progress and cancel, puts the translations back into the text's shape (MatnBoluvchi), sends one
// statistics record per translation and unloads the model 180 s after the last translation ended
// (again 180 s later when a translation runs at that moment). What the loaded model keeps for the
// next sentences goes back to the system sooner: kIshXotirasiKutishi seconds after the last
// translation ended (unless another runs then), or when ishXotirasiniBoshat() asks.
//
// tarjimaQil() calls tugadi exactly once, and jarayon(k, n) zero or more times before it, all on the
// main queue. Jobs run one after another in call order; a second call while one runs waits for it.
// The busy state is held from the first job's hand-over until the last one ended, and is given back
// before its tugadi runs, so tugadi may start the next translation. A text with no sentence to translate, or the same language on both sides, comes back
// unchanged without loading anything. A sentence the model fails on stays as written and is counted
// in TarjimaNatijasi::tarjimaQilinmagan; when no sentence at all could be translated the result is
// the error tarjimaQilinmadi, never the source text passed off as a translation.
//
// Threads: construct, tarjimaQil(), bekorQil() and destroy on the main thread; band() and
// yuklanganmi() from any thread. tarjimaQil() returns at once: the text is split on the queue,
// so a long text never holds the caller. The destructor waits for queued jobs.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/liveness.h"
#include "core/result.h"
#include "core/serial_queue.h"
#include "core/taymer.h"
#include "engine/bandlik.h"
#include "translation/tarjima_koprigi.h"
#include "translation/til.h"

namespace zarvo {

enum class TarjimaXatosi { modelYuklanmadi, bekorQilindi, tarjimaQilinmadi };

// The error of that kind with its user-facing text.
Error<TarjimaXatosi> tarjimaXatosi(TarjimaXatosi tur);

struct TarjimaNatijasi {
  std::string matn;
  std::size_t tarjimaQilinmagan = 0;  // sentences left as written because the model failed on them

  // "" when every sentence was translated, else the notice telling how many were not.
  std::string ogohlantirish() const;
  bool operator==(const TarjimaNatijasi&) const = default;
};

using TarjimaNatija = Result<TarjimaNatijasi, TarjimaXatosi>;

class Tarjimon {
 public:
  static constexpr const char* navbatNomi = "com.rurizide.dictation.tarjima";
  // Idle seconds before the model's kept buffers go: a run of sentences keeps them, a pause gives
  // them back long before the model itself is unloaded.
  static constexpr double kIshXotirasiKutishi = 3;

  struct Qismlari {
    std::shared_ptr<TarjimaKoprigi> koprik;                  // null: no model can be loaded
    TarjimaBand* band = nullptr;                              // the translation's holder of the busy state; required
    std::function<std::filesystem::path()> papka;             // the installed model's folder
    Rejalashtiruvchi rejalashtir;                             // main-loop timers
    const Clock* soat = nullptr;
    double bosatishOraligi = 180;                             // idle seconds before the model is unloaded

    // The names of the required members left empty (all but koprik); none in a usable set.
    std::vector<std::string> bosJoylar() const;
  };

  // What the composition root joins in after start-up, before the first translation.
  struct Ulanish {
    // One usage record per finished translation: characters, seconds since tarjimaQil, "ok",
    // "xato:model" or "xato:tarjima". Called on the translator's queue.
    std::function<void(std::int64_t belgi, double ishlov_s, const std::string& natija)> statistika;
  };

  // Throws std::invalid_argument naming the empty seams of its parts.
  explicit Tarjimon(Qismlari qismlar);
  ~Tarjimon();
  Tarjimon(const Tarjimon&) = delete;
  Tarjimon& operator=(const Tarjimon&) = delete;

  Ulanish ulanish;

  // True from tarjimaQil() handing a job to the queue until every job handed over has ended.
  bool band() const { return q_.band->band(); }
  bool yuklanganmi() const;

  void tarjimaQil(const std::string& matn, const Til& manba, const Til& maqsad,
                  std::function<void(std::size_t k, std::size_t n)> jarayon,
                  std::function<void(TarjimaNatija)> tugadi);
  // Every job handed over so far stops (the running one within one piece of the model's load or
  // one operation of its sentence's translation) and ends with bekorQilindi; later calls are not
  // touched.
  void bekorQil() { bekorChegarasi_ = oxirgiIsh_; }
  // The model's buffers kept for the next sentences go back to the system once the jobs handed
  // over so far have ended; the model stays loaded. For when no translation is expected soon.
  void ishXotirasiniBoshat();

 private:
  // Loads the model; a failure other than a stop is logged with its kind.
  Result<void, seq2seq::LoadError> yukla(const std::function<bool()>& stop);
  void bosat();
  void bosatishniRejalashtir();
  void ishXotirasiniBoshKezdaBoshat();
  void statistika(std::int64_t belgi, double boshlangan, const char* natija) const;
  void ishBoshlandi();
  void ishTugadi();

  const Qismlari q_;
  // Jobs are numbered from 1 in call order (main thread); those up to bekorChegarasi_ are cancelled.
  std::uint64_t oxirgiIsh_ = 0;
  std::atomic<std::uint64_t> bekorChegarasi_{0};
  // Jobs handed over and not yet ended; the busy state follows it under the lock.
  std::mutex ishlarMu_;
  int ishlar_ = 0;
  std::unique_ptr<Taymer> boshTaymer_;  // main thread only: armed with each answer, fires there
  std::unique_ptr<Taymer> ishXotirasiTaymeri_;  // main thread only
  const Liveness tirik_;  // main-queue jobs check it before touching this
  SerialQueue navbat_{navbatNomi};     // last: it goes first, running its jobs while the rest still stands
};

}  // namespace zarvo
