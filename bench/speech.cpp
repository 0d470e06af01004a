// Bench, run by hand: the same audio through vumra_transcribe and through a direct whisper_full
// call with the same parameters and thread count, then the voice-detection path: Silero's speech
// ranges found directly, and vumra_transcribe_segments, which recognises each range. Each figure is
// the min and median of the runs after a warm-up, measured idle and again with 2 x processors
// busy-loop processes that the bench starts and stops itself (in another session, then in its own),
// with the load average beside it.
// The bridge finds the speech ranges before it decodes, so it is compared with the library's
// decoding plus the ranges found directly: it should cost nothing measurable on top of them
// (ratio <= 1.02); busy <= 3 x idle.
// Threads: the application's rule.
// First, each in a process of its own: vumra_transcribe with glibc's default allocator policy and
// with the application's (setAllocatorPolicy: every block from 1 MiB up mapped afresh, so that
// the library's per-call buffers fault their pages in at every call): time and minor page faults
// per call. Goal: the policy costs nothing measurable.
//
// Usage: speech [model.bin] [audio.wav (16 kHz mono 16-bit)] [runs]
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ggml-backend.h>
#include <whisper.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/compute_threads.h"
#include "main/allocator_policy.h"
#include "main/openmp_spin.h"
#include "engine/vumra_ichki.h"
#include "engine/whisper.h"
#include "support/wav_oku.h"

#include "olchov.h"

namespace {

using bench::median;
using bench::seconds;

// The bridge's state this bench measures through.
vumra_state* const kopriq = vumra_create();

struct CallCost {
  bench::Figure seconds;
  double faults = 0;  // median minor page faults per call
  char load[112] = {};
};

// Loads the model in a child process, under the application's allocator policy when `policy`,
// and times `runs` recognitions after a warm-up; false when the child failed. Before any
// computation in this process: a child of a process whose OpenMP threads ran may hang.
bool measure_policy(bool policy, const std::string& model, const std::vector<float>& samples, int runs,
                    int threads, CallCost* cost) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    if (policy) zarvo::setAllocatorPolicy();
    if (vumra_load(kopriq, model.c_str()) != 0) _exit(1);
    std::vector<double> faults;
    cost->seconds = bench::repeated(runs, [&] {
      rusage before{}, after{};
      getrusage(RUSAGE_SELF, &before);
      const double s = seconds([&] {
        vumra_free_str(vumra_transcribe(kopriq, samples.data(), static_cast<int32_t>(samples.size()), threads));
      });
      getrusage(RUSAGE_SELF, &after);
      faults.push_back(static_cast<double>(after.ru_minflt - before.ru_minflt));
      return s;
    });
    faults.erase(faults.begin());  // the warm-up's
    cost->faults = median(faults);
    std::snprintf(cost->load, sizeof cost->load, "%s", bench::loadAverage().c_str());
    vumra_unload(kopriq);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  // What libgomp read at the start: the re-executed copy takes its own bound out of the environment.
  const char* spinSetting = std::getenv("GOMP_SPINCOUNT");
  const std::string spin = spinSetting ? spinSetting : "unset";
  if (auto note = zarvo::boundOpenMpSpinning(argv)) std::fprintf(stderr, "%s\n", note->c_str());
  ggml_backend_load_all();
  const std::string model = argc > 1 ? argv[1] : ZARVO_FIXTURES "/for-tests-ggml-tiny.bin";
  const std::string wav = argc > 2 ? argv[2] : ZARVO_FIXTURES "/jfk.wav";
  const std::string silero = ZARVO_FIXTURES "/ggml-silero-v6.2.0.bin";
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  const int most = zarvo::Whisper::ipSoni(zarvo::Whisper::faolProtsessorlar());

  const auto samples = zarvo::test::wavOku(wav);
  if (samples.empty()) {
    std::fprintf(stderr, "cannot read %s\n", wav.c_str());
    return 1;
  }
  vumra_set_log(kopriq, nullptr);
  vumra_set_vad_path(kopriq, silero.c_str());
  {
    void* page = mmap(nullptr, 2 * sizeof(CallCost), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return 1;
    auto* costs = static_cast<CallCost*>(page);  // zeroed by mmap
    const int threads = zarvo::jobThreads(most);
    if (!measure_policy(false, model, samples, runs, threads, &costs[0]) ||
        !measure_policy(true, model, samples, runs, threads, &costs[1])) {
      std::fprintf(stderr, "the allocator policy children failed\n");
      return 1;
    }
    std::printf("vumra_transcribe, %.1f s of audio, glibc's default allocator policy against the "
                "application's (blocks from 1 MiB mapped), min / median: default %.4f / %.4f s, %.0f "
                "faults per call (%s); policy %.4f / %.4f s, %.0f faults (%s); policy / default %.3f "
                "(goal 1.0)\n",
                samples.size() / 16000.0, costs[0].seconds.min, costs[0].seconds.median, costs[0].faults,
                costs[0].load, costs[1].seconds.min, costs[1].seconds.median, costs[1].faults, costs[1].load,
                costs[1].seconds.median / costs[0].seconds.median);
    munmap(page, 2 * sizeof(CallCost));
  }
  if (vumra_load(kopriq, model.c_str()) != 0) {
    std::fprintf(stderr, "vumra_load: %s\n", vumra_last_error(kopriq));
    return 1;
  }
  auto cparams = whisper_context_default_params();
  cparams.use_gpu = true;
  cparams.flash_attn = true;
  whisper_context* direct = whisper_init_from_file_with_params(model.c_str(), cparams);
  whisper_vad_context* vad = whisper_vad_init_from_file_with_params(silero.c_str(), whisper_vad_default_context_params());
  if (direct == nullptr || vad == nullptr) return 1;
  const auto n = static_cast<int32_t>(samples.size());
  std::printf("audio %.1f s, %d threads, %d runs after a warm-up, GOMP_SPINCOUNT %s\n",
              samples.size() / 16000.0, zarvo::jobThreads(most), runs, spin.c_str());

  struct Figures {
    bench::Figure bridge, library, ranges, segments;
    std::string load;
  };
  auto measure = [&] {
    Figures f;
    f.bridge = bench::repeated(runs, [&] {
      const int threads = zarvo::jobThreads(most);
      return seconds([&] { vumra_free_str(vumra_transcribe(kopriq, samples.data(), n, threads)); });
    });
    f.library = bench::repeated(runs, [&] {
      const auto params = zarvo::kopriq::dekodParametrlari(zarvo::jobThreads(most), true);
      return seconds([&] {
        whisper_full(direct, params, samples.data(), n);
        std::string text;
        for (int s = 0; s < whisper_full_n_segments(direct); ++s) text += whisper_full_get_segment_text(direct, s);
      });
    });
    f.ranges = bench::repeated(runs, [&] {
      return seconds([&] {
        whisper_vad_free_segments(
            whisper_vad_segments_from_samples(vad, whisper_vad_default_params(), samples.data(), n));
      });
    });
    f.segments = bench::repeated(runs, [&] {
      const int threads = zarvo::jobThreads(most);
      return seconds([&] { vumra_transcribe_segments(kopriq, samples.data(), n, threads, nullptr, nullptr, nullptr, nullptr); });
    });
    f.load = bench::loadAverage();
    return f;
  };
  const Figures idle = measure();
  const int loops = 2 * bench::processors();
  using Where = bench::BusyLoops::Where;
  const Where places[] = {Where::otherSession, Where::thisSession};
  Figures busy[2];
  for (int p = 0; p < 2; ++p) {
    bench::BusyLoops load(loops, places[p]);
    busy[p] = measure();
  }
  whisper_vad_free(vad);
  whisper_free(direct);
  vumra_unload(kopriq);

  std::printf("min / median; idle at %s; busy: %d busy loops %s at %s, %s at %s\n", idle.load.c_str(), loops,
              bench::BusyLoops::name(places[0]), busy[0].load.c_str(), bench::BusyLoops::name(places[1]),
              busy[1].load.c_str());
  auto row = [&](const char* what, const bench::Figure Figures::*figure) {
    const bench::Figure& i = idle.*figure;
    std::printf("%-34s idle %.4f / %.4f s", what, i.min, i.median);
    for (int p = 0; p < 2; ++p) {
      const bench::Figure& b = busy[p].*figure;
      std::printf(", busy %s %.4f / %.4f s = %.1f x idle", bench::BusyLoops::name(places[p]), b.min, b.median,
                  b.median / i.median);
    }
    std::printf("\n");
  };
  row("vumra_transcribe", &Figures::bridge);
  row("whisper_full", &Figures::library);
  row("voice detection (Silero ranges)", &Figures::ranges);
  row("vumra_transcribe_segments (VAD)", &Figures::segments);
  auto ratio = [](const Figures& f) { return f.bridge.median / (f.library.median + f.ranges.median); };
  std::printf("bridge / (library + ranges) ratio (medians): idle %.4f, busy %.4f / %.4f (goal <= 1.02)\n",
              ratio(idle), ratio(busy[0]), ratio(busy[1]));
  return 0;
}
