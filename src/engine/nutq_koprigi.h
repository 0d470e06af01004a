// NutqKoprigi: the speech bridge as the engine object sees it, so that the engine's own rules
// (loading over candidates, trimming, mapping segments) can be tested over a stand-in.
// NutqKoprigi::vumra() is the real bridge (vumra.h); it has one state per process and, like the C
// interface, must be called from one serial queue.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/vumra.h"

namespace zarvo {

class NutqKoprigi {
 public:
  virtual ~NutqKoprigi() = default;

  // vumra_load: 0 loaded, else an error code with oxirgiXato() telling why.
  virtual int yukla(const std::string& path) = 0;
  virtual void tushir() = 0;
  // vumra_transcribe: the joined text, or nullopt on error.
  virtual std::optional<std::string> matn(const float* samples, int32_t n, int threads) = 0;
  // vumra_transcribe_segments: 0 done, 1 error, 2 cancelled.
  virtual int segmentlar(const float* samples, int32_t n, int threads, vumra_progress_fn progress,
                         void* progressUser, vumra_cancel_fn cancel, void* cancelUser) = 0;
  virtual int segmentSoni() = 0;
  virtual const char* segmentMatni(int i) = 0;
  virtual int64_t segmentT0(int i) = 0;
  virtual int64_t segmentT1(int i) = 0;
  virtual std::string oxirgiXato() = 0;
  virtual std::string backendNomi() = 0;

  static std::shared_ptr<NutqKoprigi> vumra();
};

}  // namespace zarvo
