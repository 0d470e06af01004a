/*
 * Turns audio samples into text or timed segments through jobs on the serial queue q_, which alone
 * touches the loaded flag, so that needs no lock. Each recognition makes sure a model is loaded,
 * then that the sample count fits the bridge's 32-bit parameter, before it calls the bridge. The
 * whole-text path answers by callbacks posted to the main queue; the segment path parks its caller
 * on a condition variable and hands the result over in a shared block.
 */
#include "engine/whisper.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "core/compute_threads.h"
#include "core/main_queue.h"
#include "core/text_units.h"
#include "core/vumra_log.h"

namespace zarvo {
namespace {

constexpr const char* kFaylTopilmadi = "Model fayli topilmadi";
constexpr const char* kMatnXato = "Matnga o\u02BBgirib bo\u02BBlmadi";
constexpr const char* kTranskripsiyaXato = "Transkripsiya xatosi";

// Handed to the bridge as the user pointer of both callbacks; lives until the bridge call returns.
struct Box {
  // Pointers to the caller's functions, not copies; either function may be empty, so the hooks
  // test it before calling.
  const std::function<void(int)>* progress;
  const std::function<bool()>* bekor;
};

void progressHook(int percent, void* user) {
  auto* box = static_cast<Box*>(user);
  if (box != nullptr && *box->progress) (*box->progress)(percent);
}

bool cancelHook(void* user) {
  auto* box = static_cast<Box*>(user);
  return box != nullptr && *box->bekor && (*box->bekor)();
}

// The bridge takes the count as int32_t: 2,147,483,647 samples pass, one more is refused rather
// than wrapped by the cast.
bool sigadimi(const std::vector<float>& samples) {
  return samples.size() <= static_cast<std::size_t>(std::numeric_limits<int32_t>::max());
}

}  // namespace

Whisper::Whisper(std::shared_ptr<NutqKoprigi> bridge, Nomzodlar nomzodlar, int threads)
    : koprik_(std::move(bridge)), nomzodlar_(std::move(nomzodlar)), iplar_(threads) {}

Whisper::~Whisper() = default;

// For example 8 processors give 6 threads, 7 give 5, 6 give 4, 2 give 2, and 0 still gives 1.
int Whisper::ipSoni(int faolProtsessorlar) {
  // More threads than processors would wait for each other at every barrier.
  return std::max(1, std::min(faolProtsessorlar - 2 >= 5 ? faolProtsessorlar - 2 : 4, faolProtsessorlar));
}

int Whisper::faolProtsessorlar() { return usableProcessors(); }

// Must run on q_. A failure leaves yuklangan_ false, so the next recognition asks for the
// candidates again and retries.
Result<void, TanishXatosi> Whisper::modelniYukla() {
  if (yuklangan_) return {};
  const auto candidates = nomzodlar_();
  if (candidates.empty()) {
    VumraLog::write("XATO: model topilmadi (foydalanuvchi, tizim, bundle, eski yo\u02BBl)");
    return Error<TanishXatosi>{TanishXatosi::model, kFaylTopilmadi};
  }
  for (const auto& path : candidates) {
    int rc = koprik_->yukla(path);
    if (rc == 0) {
      VumraLog::write("model yuklandi: " + path + ", backend=" + koprik_->backendNomi());
      yuklangan_ = true;
      return {};
    }
    VumraLog::write("XATO: vumra_load(" + path + ") = " + std::to_string(rc) + ": " + koprik_->oxirgiXato());
  }
  return Error<TanishXatosi>{TanishXatosi::model,
                             "Model yuklanmadi (" + std::to_string(candidates.size()) + " ta nomzod sinaldi)"};
}

void Whisper::transcribe(std::vector<float> samples, std::function<void(std::string)> done,
                         std::function<void(std::string)> fail) {
  q_.async([this, samples = std::move(samples), done = std::move(done), fail = std::move(fail)] {
    if (const auto yuklandi = modelniYukla(); !yuklandi) {
      postToMain([fail, r = yuklandi.error().text] { fail(r); });
      return;
    }
    if (!sigadimi(samples)) {
      VumraLog::write("XATO: vumra_transcribe: " + std::to_string(samples.size()) + " samples are too many");
      postToMain([fail] { fail(kMatnXato); });
      return;
    }
    const auto text = koprik_->matn(samples.data(), static_cast<int32_t>(samples.size()), jobThreads(iplar_));
    if (!text) {
      VumraLog::write("XATO: vumra_transcribe: " + text.error().text);
      postToMain([fail] { fail(kMatnXato); });
      return;
    }
    postToMain([done, t = trimWhiteSpace(*text)] { done(t); });
  });
}

Segmentlar Whisper::transcribeSegments(std::vector<float> samples, std::function<void(int)> progress,
                                      std::function<bool()> bekor) {
  // Shared by caller and job: a cancelled caller returns first, and the job must still find the
  // mutex and the slot alive when it finishes.
  struct Javob {
    std::mutex mu;
    std::condition_variable cv;
    std::optional<Segmentlar> natija;
  };
  auto javob = std::make_shared<Javob>();
  // bekor is copied, not moved, as the waiting loop below still calls it.
  q_.async([this, javob, samples = std::move(samples), progress = std::move(progress), bekor] {
    // Recognition runs outside the lock, so the waiting caller can wake and ask bekor meanwhile.
    Segmentlar natija = segmentlarniOl(samples, progress, bekor);
    {
      std::lock_guard lock(javob->mu);
      javob->natija = std::move(natija);
    }
    javob->cv.notify_all();
  });
  std::unique_lock lock(javob->mu);
  // False means 0.05 s passed without a result, the moment to ask bekor; a result already stored
  // wins over a late cancel.
  while (!javob->cv.wait_for(lock, std::chrono::duration<double>(kBekorTekshiruvi), [&] { return javob->natija.has_value(); })) {
    if (bekor && bekor()) return Error<TanishXatosi>{TanishXatosi::bekorQilindi, kBekorQilindiMatni};
  }
  return std::move(*javob->natija);
}

Segmentlar Whisper::segmentlarniOl(const std::vector<float>& samples, const std::function<void(int)>& progress,
                                   const std::function<bool()>& bekor) {
  auto fail = [](TanishXatosi tur, std::string matn) { return Error<TanishXatosi>{tur, std::move(matn)}; };
  // A piece cancelled while it waited for the queue loads no model.
  if (bekor && bekor()) return fail(TanishXatosi::bekorQilindi, kBekorQilindiMatni);
  if (auto yuklandi = modelniYukla(); !yuklandi) return yuklandi.error();
  if (!sigadimi(samples)) {
    VumraLog::write("XATO: vumra_transcribe_segments: " + std::to_string(samples.size()) + " samples are too many");
    return fail(TanishXatosi::tanish, kTranskripsiyaXato);
  }
  Box box{&progress, &bekor};
  int rc = koprik_->segmentlar(samples.data(), static_cast<int32_t>(samples.size()), jobThreads(iplar_), progressHook,
                               &box, cancelHook, &box);
  // Code 2 is the cancelled outcome, tested before the general failure so that it is not logged as
  // an error.
  if (rc == 2) return fail(TanishXatosi::bekorQilindi, kBekorQilindiMatni);
  if (rc != 0) {
    VumraLog::write("XATO: vumra_transcribe_segments: " + koprik_->oxirgiXato());
    return fail(TanishXatosi::tanish, kTranskripsiyaXato);
  }
  std::vector<Segment> segments;
  // Segments are read back from the bridge within this same job, so no other recognition on q_ can
  // come between.
  const int count = koprik_->segmentSoni();
  for (int i = 0; i < count; ++i) {
    const char* text = koprik_->segmentMatni(i);
    if (text == nullptr) continue;
    auto trimmed = trimHorizontal(text);
    // Blank segments are dropped, so the list may be shorter than count; an empty one is still a
    // success.
    if (trimmed.empty()) continue;
    // Times come in hundredths of a second: 250 becomes 2.5. The cast comes first to keep the
    // fraction.
    segments.push_back({static_cast<double>(koprik_->segmentT0(i)) / 100.0,
                        static_cast<double>(koprik_->segmentT1(i)) / 100.0, std::move(trimmed)});
  }
  return segments;
}

void Whisper::unload() {
  q_.async([this] {
    // A repeated unload does nothing; clearing the flag makes the next recognition load a model
    // again.
    if (!yuklangan_) return;
    koprik_->tushir();
    yuklangan_ = false;
  });
}

}  // namespace zarvo
