// NutqKoprigi: the speech bridge as the engine object sees it, so that the engine's own rules
// (loading over candidates, trimming, mapping segments) can be tested over a stand-in.
// VumraKoprigi is the real bridge (vumra.h) over a state of its own, which the composition root
// makes once; like the C interface, it must be called from one serial queue.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/result.h"
#include "engine/vumra.h"

namespace zarvo {

// Why a recognition gave no text or no segments.
enum class TanishXatosi {
  model,         // no model file, or none loaded
  tanish,        // the library failed
  bekorQilindi,  // bekor() said so
};

class NutqKoprigi {
 public:
  virtual ~NutqKoprigi() = default;

  // vumra_load: 0 loaded, else an error code with oxirgiXato() telling why.
  virtual int yukla(const std::string& path) = 0;
  virtual void tushir() = 0;
  // vumra_transcribe: the joined text; on error the kind tanish with the bridge's reason.
  virtual Result<std::string, TanishXatosi> matn(const float* samples, int32_t n, int threads) = 0;
  // vumra_transcribe_segments: 0 done, 1 error, 2 cancelled.
  virtual int segmentlar(const float* samples, int32_t n, int threads, vumra_progress_fn progress,
                         void* progressUser, vumra_cancel_fn cancel, void* cancelUser) = 0;
  virtual int segmentSoni() = 0;
  virtual const char* segmentMatni(int i) = 0;
  virtual int64_t segmentT0(int i) = 0;
  virtual int64_t segmentT1(int i) = 0;
  virtual std::string oxirgiXato() = 0;
  virtual std::string backendNomi() = 0;
  // Routes the library's log lines to log and names the voice-activity model the next load loads
  // (empty: none). Once, at start-up, before any other call.
  virtual void sozla(vumra_log_fn log, const std::string& vadYol) = 0;
};

class VumraKoprigi final : public NutqKoprigi {
 public:
  // Throws std::bad_alloc when the bridge's state cannot be made.
  VumraKoprigi();

  int yukla(const std::string& path) override;
  void tushir() override;
  Result<std::string, TanishXatosi> matn(const float* samples, int32_t n, int threads) override;
  int segmentlar(const float* samples, int32_t n, int threads, vumra_progress_fn progress, void* progressUser,
                 vumra_cancel_fn cancel, void* cancelUser) override;
  int segmentSoni() override;
  const char* segmentMatni(int i) override;
  int64_t segmentT0(int i) override;
  int64_t segmentT1(int i) override;
  std::string oxirgiXato() override;
  std::string backendNomi() override;
  void sozla(vumra_log_fn log, const std::string& vadYol) override;

 private:
  struct Yoq {
    void operator()(vumra_state* h) const { vumra_destroy(h); }
  };
  std::unique_ptr<vumra_state, Yoq> h_;
};

}  // namespace zarvo
