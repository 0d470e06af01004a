// Bench, run by hand: how close the translation engine's decoder steps come to this machine's
// memory bandwidth, which bounds them (every step streams all decoder weights and the output
// projection), and how they hold on a busy machine. First the batched Q8_0 kernel's single-thread
// weight speed per column count and its column quantiser's time per block against the portable
// one's; then, for random NLLB-shaped int8 models of the real 600M shape
// and, when memory allows, the 3.3B shape: the load time from a warm page cache with its user and
// system processor time (the system share is mostly page faults) and the peak RSS; then, idle and
// with 2 x processors busy-loop processes that it starts and stops itself (once in another
// session, as a build started from a terminal would run, once in its own session), ms per decoder
// step at beam 1 and 4 against the bound at the read bandwidth of the engine's threads and at the
// best read of either that or every processor, the encoder's ms for 30 source tokens, and how soon
// a cancel inside a long source's encoder returns. Every figure is the min and median of 3 repeats
// after a warm-up, with the load average beside it. The bandwidth is read kBandwidthRounds times
// before each beam's steps, for each thread count, and the bound takes the best of all those
// reads: a bound is what the memory can give, and one read swings with whatever else the machine
// does (57 to 88 GB/s over four runs on one quiet machine), where the best of many holds.
// Goals: step <= 1.5 x bound at beam 1, <= 2.5 x at beam 4; busy <= 3 x idle; load <= 3 s (3.3B);
// peak RSS <= weights + 10%; a cancel returns within one encoder layer.
//
// Then the start of a sentence on a loaded model (encoder, cross-attention buffer, decoder cache,
// a few steps; and a longer sentence whose cache grows), with glibc's default allocator policy and
// with the application's (setAllocatorPolicy: every block from 1 MiB up mapped afresh), each in a
// process of its own: ms and minor page faults per sentence. Goal: the policy costs nothing.
//
// Then the memory a run of long beam-4 sentences holds, under the application's allocator policy:
// RSS between sentences (the buffers kept for the next one), after the release the translator
// makes a few seconds into an idle (Tarjimon::kIshXotirasiKutishi), and the peak during the
// sentences, each as a ratio to the weights, with the minor page faults of each sentence (the
// kept buffers spare the later ones theirs). Goals: after the idle release <= 1.15 x weights;
// peak <= 1.5 x weights at 3.3B.
//
// Each model is written by one child process and measured by others, so that the peak RSS is the
// engine's own and every load starts afresh.
#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ggml-backend.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/compute_threads.h"
#include "main/allocator_policy.h"
#include "main/openmp_spin.h"
#include "nllb_writer.h"
#include "olchov.h"
#include "seq2seq/model.h"
#include "seq2seq/q8_kernels.h"

namespace {

const char kUsage[] =
    "usage: translation [--help] [--threads N] [--idle] [--start-only] [--memory-only] [--avx2]\n"
    "                   [WORK-FOLDER] [kernel] [600m] [3.3b]\n"
    "  Everything when no part is named: the kernel's speeds, then each shape; WORK-FOLDER\n"
    "  (default: a temporary folder) holds the models while they are measured. Threads: the\n"
    "  engine's rule (4, or fewer usable processors), or N for every translation. --idle leaves\n"
    "  out the busy-loop runs, which load a shared machine. --start-only measures only the start of\n"
    "  a sentence under both allocator policies, --memory-only only the memory of a run of long\n"
    "  sentences. --avx2 measures an AVX2 processor's path on this\n"
    "  one: ggml's Haswell CPU backend and the AVX2 Q8_0 kernel and quantiser.\n";

constexpr int kRepeats = 3;
constexpr int kBandwidthRounds = 7;  // reads of the memory bandwidth per measurement

namespace fs = std::filesystem;
using zarvo::nllb_writer::Shape;
namespace seq2seq = zarvo::seq2seq;

struct Bench {
  const char* name;
  Shape shape;
};

// A STREAM-like read: every thread sums its own slice of a buffer far larger than the caches.
// The best of kBandwidthRounds reads.
double read_bandwidth_gbs(int threads) {
  using v2 = long long __attribute__((vector_size(16)));
  const std::size_t bytes = std::size_t{1} << 29;
  const std::size_t n = bytes / sizeof(v2);
  static std::vector<v2> buffer;
  if (buffer.empty()) {
    buffer.resize(n);
    for (std::size_t i = 0; i < n; ++i) buffer[i] = v2{static_cast<long long>(i), 1};
  }
  std::vector<double> rounds;
  for (int round = 0; round < kBandwidthRounds; ++round) {
    std::vector<long long> sums(threads);
    std::vector<std::thread> pool;
    const double elapsed = bench::seconds([&] {
      for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
          const std::size_t from = n * t / threads, to = n * (t + 1) / threads;
          v2 a{}, b{}, c{}, d{};
          std::size_t i = from;
          for (; i + 4 <= to; i += 4) {
            a += buffer[i];
            b += buffer[i + 1];
            c += buffer[i + 2];
            d += buffer[i + 3];
          }
          for (; i < to; ++i) a += buffer[i];
          const v2 s = a + b + c + d;
          sums[t] = s[0] + s[1];
        });
      }
      for (auto& th : pool) th.join();
    });
    long long total = 0;
    for (long long s : sums) total += s;
    if (total == 42) std::puts("");  // keeps the sums alive
    rounds.push_back(bytes / elapsed / 1e9);
  }
  return *std::max_element(rounds.begin(), rounds.end());
}

// The processor time of this thread running f: on a shared machine the wall time of one thread
// counts the time others held its processor.
template <typename F>
double thread_seconds(F&& f) {
  timespec start{}, end{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
  f();
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
  return static_cast<double>(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
}

const char* kernel_name(seq2seq::Q8Kernel kernel) {
  return kernel == seq2seq::Q8Kernel::avx512vnni ? "AVX-512 VNNI"
         : kernel == seq2seq::Q8Kernel::avx2     ? "AVX2"
                                                 : "portable";
}

// Single-thread speed of the column quantiser, which every thread of a product runs for itself:
// four columns (a beam of four) of 8192 values, as the feed-forward layer's second matrix takes.
void quantiser_speeds(seq2seq::Q8Kernel chosen) {
  const size_t columns = 4, blocks = 8192 / 32, calls = 200;
  std::vector<float> x(columns * blocks * 32);
  unsigned seed = 1;
  for (float& v : x) v = static_cast<float>(static_cast<int>((seed = seed * 1103515245u + 12345u) >> 16) - 32768) / 4096;
  seq2seq::Q8Columns quantised;
  std::printf("  Q8_0 column quantiser, one thread, ns per 32-value block of 4 columns x 8192 (median / best):");
  double portable = 0;
  for (seq2seq::Q8Kernel kernel : {seq2seq::Q8Kernel::portable, chosen}) {
    const bench::Figure f = bench::repeated(kRepeats, [&] {
      return thread_seconds([&] {
        for (size_t i = 0; i < calls; ++i) {
          seq2seq::quantizeColumns(kernel, x.data(), blocks * 32, columns, blocks, quantised);
        }
      });
    });
    const double ns = 1e9 / static_cast<double>(calls * columns * blocks);
    std::printf(" %s %.2f / %.2f", kernel_name(kernel), f.median * ns, f.min * ns);
    if (kernel == seq2seq::Q8Kernel::portable) {
      portable = f.median;
    } else {
      std::printf(" (%.1fx as fast)", portable / f.median);
    }
  }
  std::printf("; %s\n", bench::loadAverage().c_str());
}

// Single-thread weight speed of the batched Q8_0 kernel per column count (a beam's width): rows of
// 4096 and 8192 inputs, the feed-forward layer's second matrix of the 600M and the 3.3B model,
// 128 MiB of them, far beyond the caches. Timed by the thread's processor time.
void kernel_speeds() {
  std::vector<seq2seq::Q8Kernel> kernels = {seq2seq::bestQ8Kernel()};
  if (kernels[0] == seq2seq::Q8Kernel::avx512vnni) kernels.push_back(seq2seq::Q8Kernel::avx2);
  for (size_t inputs : {4096, 8192}) {
    const size_t blocks = inputs / 32;
    const size_t rows = (size_t{128} << 20) / (blocks * sizeof(seq2seq::Q8Block));
    std::vector<seq2seq::Q8Block> weights(rows * blocks);
    unsigned seed = 1;
    for (auto& b : weights) {
      b.d = 0x2c00;  // 1/16 in half precision
      for (int8_t& q : b.qs) q = static_cast<int8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    }
    const double bytes = static_cast<double>(weights.size() * sizeof(seq2seq::Q8Block));
    for (seq2seq::Q8Kernel kernel : kernels) {
      std::printf("  Q8_0 kernel %s, one thread, %zu-wide rows, weight GB/s (median / best) by columns:",
                  kernel_name(kernel), inputs);
      for (size_t columns : {1, 2, 3, 4, 8}) {
        std::vector<float> x(columns * blocks * 32);
        for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(i % 97) - 48;
        seq2seq::Q8Columns quantised;
        seq2seq::quantizeColumns(kernel, x.data(), blocks * 32, columns, blocks, quantised);
        std::vector<float> y(columns * rows);
        const bench::Figure f = bench::repeated(kRepeats, [&] {
          return thread_seconds([&] { seq2seq::q8RowsTimesColumns(kernel, weights, quantised, y.data(), rows); });
        });
        std::printf(" %zu: %.1f / %.1f", columns, bytes / f.median / 1e9, bytes / f.min / 1e9);
      }
      std::printf("; %s\n", bench::loadAverage().c_str());
    }
  }
  quantiser_speeds(kernels[0]);
}

// Runs f in a child process and waits for it; false when it failed.
template <typename F>
bool in_child(F&& f) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    const int rc = f();
    std::fflush(stdout);
    _exit(rc);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

long available_memory_bytes() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  long value = 0;
  std::string unit;
  while (in >> key >> value >> unit) {
    if (key == "MemAvailable:") return value * 1024;
  }
  return 0;
}

// Bytes the weights take in the engine: 8-bit weights as ggml Q8_0 (34 bytes per 32), every
// other tensor as float32; the tied embedding and the shared position table counted once.
double weights_in_memory(const Shape& s, int vocabulary) {
  const double d = s.d_model, f = s.ffn;
  const double enc_layer_w = 3 * d * d + d * d + 2 * d * f;
  const double enc_layer_f = 3 * d + d + d + f + 4 * d;
  const double dec_layer_w = enc_layer_w + d * d + 2 * d * d + d * d;
  const double dec_layer_f = enc_layer_f + d + 2 * d + d + 2 * d;
  const double q8 = 34.0 / 32.0;
  return (s.encoder_layers * enc_layer_w + s.decoder_layers * dec_layer_w +
          double(vocabulary) * d) * q8 +
         4 * (s.encoder_layers * enc_layer_f + s.decoder_layers * dec_layer_f + 4 * d +
              double(s.max_positions) * d);
}

// One call with a fixed number of decoding steps: the model's decoder favours ordinary tokens,
// so it never ends a hypothesis before the limit.
double translate_seconds(const seq2seq::Model& model, const std::vector<std::string>& source,
                         int beam, int steps) {
  seq2seq::Options options;
  options.beam_size = beam;
  options.max_decoding_length = steps;
  return bench::seconds([&] { model.translate(source, {"fra_Latn"}, options); });
}

int write_model(const Bench& bench, const fs::path& dir) {
  std::string error;
  bool written = false;
  const double seconds = bench::seconds([&] {
    written = zarvo::nllb_writer::write(dir.string(), bench.shape,
                                        zarvo::nllb_writer::nllb_vocabulary({}), &error);
  });
  if (!written) {
    std::fprintf(stderr, "%s: %s\n", bench.name, error.c_str());
    return 1;
  }
  std::printf("\n%s: d %d, %d heads, FFN %d, %d+%d layers, vocabulary %d, int8 (Q8_0); written in "
              "%.1f s (%.2f GB)\n",
              bench.name, bench.shape.d_model, bench.shape.heads, bench.shape.ffn,
              bench.shape.encoder_layers, bench.shape.decoder_layers, bench.shape.vocabulary, seconds,
              fs::file_size(dir / "model.bin") / 1e9);
  return 0;
}

// What one load in a fresh process cost.
struct LoadCost {
  double seconds = 0, user = 0, system = 0, peak = 0, minorFaults = 0;
};

double seconds_of(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// How the measured engines compute: their threads (0: the engine's rule) and the Q8_0 kernel of
// their products.
struct Engine {
  int threads = 0;
  seq2seq::Q8Kernel kernel = seq2seq::bestQ8Kernel();
};

seq2seq::LoadResult<std::unique_ptr<seq2seq::Model>> load_model(const fs::path& dir, const Engine& engine) {
  return seq2seq::Model::load(dir.string(), seq2seq::Compute::int8, engine.threads, {}, engine.kernel);
}

// Loads the model once in this process; its cost goes to *cost.
int load_once(const Bench& bench, const fs::path& dir, const Engine& engine, LoadCost* cost) {
  std::string error;
  std::unique_ptr<seq2seq::Model> model;
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  cost->seconds = bench::seconds([&] {
    auto loaded = load_model(dir, engine);
    if (loaded) model = std::move(loaded).value();
    else error = loaded.error().text;
  });
  if (!model) {
    std::fprintf(stderr, "%s: %s\n", bench.name, error.c_str());
    return 1;
  }
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  cost->user = seconds_of(after.ru_utime) - seconds_of(before.ru_utime);
  cost->system = seconds_of(after.ru_stime) - seconds_of(before.ru_stime);
  cost->minorFaults = static_cast<double>(after.ru_minflt - before.ru_minflt);
  cost->peak = after.ru_maxrss * 1024.0;
  return 0;
}

struct Steps {
  bench::Figure beam1, beam4, encoder;
  // The best read before either beam's steps: with the engine's threads, with every usable processor.
  double bandwidth = 0, bandwidthAll = 0;
  std::string load1, load4, loadEncoder;
};

// A long source cancelled part-way through its encoder: how long the translation runs on after the
// cancel, beside the encoder's time per layer.
void measure_cancel(const seq2seq::Model& model, int encoderLayers) {
  std::vector<std::string> source = {"eng_Latn"};
  for (int i = 0; i < 998; ++i) source.push_back("madeupword" + std::to_string(100 + i % 900));
  source.push_back("</s>");
  const bench::Figure encoder =
      bench::repeated(kRepeats, [&] { return translate_seconds(model, source, 4, 1) * 1e3; });
  using Clock = std::chrono::steady_clock;
  std::vector<double> after;
  for (int i = 0; i < kRepeats; ++i) {
    seq2seq::Options options;
    options.beam_size = 4;
    options.max_decoding_length = 20;
    const Clock::time_point cancel =
        Clock::now() + std::chrono::microseconds(static_cast<long>(encoder.median * 250));
    options.stop = [&] { return Clock::now() >= cancel; };
    model.translate(source, {"fra_Latn"}, options);
    after.push_back(std::chrono::duration<double, std::milli>(Clock::now() - cancel).count());
  }
  const bench::Figure f = bench::figure(after);
  std::printf("  cancel a quarter into a %zu-token source's encoder (%.0f ms; %.1f ms per layer): "
              "returns %.2f / %.2f ms after the cancel (min / median; goal <= one layer), %s\n",
              source.size(), encoder.median, encoder.median / encoderLayers, f.min, f.median,
              bench::loadAverage().c_str());
}

Steps measure_steps(const seq2seq::Model& model, int bandwidth_threads) {
  std::vector<std::string> source = {"eng_Latn"};
  for (int i = 0; i < 28; ++i) source.push_back("madeupword" + std::to_string(100 + i));
  source.push_back("</s>");
  const int short_run = 8, long_run = 40;
  auto per_step = [&](int beam) {
    return bench::repeated(kRepeats, [&] {
      const double t1 = translate_seconds(model, source, beam, short_run);
      const double t2 = translate_seconds(model, source, beam, long_run);
      return (t2 - t1) / (long_run - short_run) * 1e3;
    });
  };
  Steps s;
  const int all = zarvo::usableProcessors();
  auto readBandwidth = [&] {
    s.bandwidth = std::max(s.bandwidth, read_bandwidth_gbs(bandwidth_threads));
    s.bandwidthAll = std::max(s.bandwidthAll, read_bandwidth_gbs(all));
  };
  readBandwidth();
  s.beam1 = per_step(1);
  s.load1 = bench::loadAverage();
  readBandwidth();
  s.beam4 = per_step(4);
  s.load4 = bench::loadAverage();
  // The encoder with the cross-attention keys and values: a one-step translation less one step.
  const double step_ms = s.beam1.median;
  s.encoder = bench::repeated(kRepeats, [&] { return translate_seconds(model, source, 1, 1) * 1e3 - step_ms; });
  s.loadEncoder = bench::loadAverage();
  return s;
}

int run(const Bench& bench, const fs::path& dir, const Engine& engine, bool busyToo) {
  auto loaded = load_model(dir, engine);
  if (!loaded) {
    std::fprintf(stderr, "%s\n", loaded.error().text.c_str());
    return 1;
  }
  const auto& model = loaded.value();
  const int threads = engine.threads;
  const int most = threads > 0 ? threads : seq2seq::defaultThreads();
  const double step_bytes = static_cast<double>(model->decoderStepBytes());
  std::printf("  weight bytes per decoder step %.1f MB; %s\n", step_bytes / 1e6,
              threads > 0 ? ("threads " + std::to_string(threads)).c_str()
                          : ("threads by the engine's rule, up to " + std::to_string(most)).c_str());

  const Steps idle = measure_steps(*model, most);
  const int loops = 2 * zarvo::usableProcessors();
  using Where = bench::BusyLoops::Where;
  const Where places[] = {Where::otherSession, Where::thisSession};
  Steps busy[2];
  for (int p = 0; p < 2 && busyToo; ++p) {
    bench::BusyLoops load(loops, places[p]);
    busy[p] = measure_steps(*model, most);
  }
  auto bound_ms = [&](double gbs) { return step_bytes / (gbs * 1e9) * 1e3; };
  const int all = zarvo::usableProcessors();
  const bool allBest = idle.bandwidthAll > idle.bandwidth;
  const double best = allBest ? idle.bandwidthAll : idle.bandwidth;
  std::printf("  read bandwidth, the best of %d reads: %.1f GB/s with %d threads, %.1f GB/s with %d\n",
              2 * kBandwidthRounds, idle.bandwidth, most, idle.bandwidthAll, all);
  auto row = [&](const char* what, const bench::Figure Steps::*figure, double goal, const std::string Steps::*load) {
    const bench::Figure& i = idle.*figure;
    std::printf("  %s: idle %.2f / %.2f ms (min / median)", what, i.min, i.median);
    if (goal > 0) {
      std::printf("; %.2f ms = %.2f x the bound %.2f ms at %.1f GB/s with %d threads (goal <= %.1f), "
                  "%.2f x the bound %.2f ms at the best of either, %.1f GB/s with %d",
                  i.median, i.median / bound_ms(idle.bandwidth), bound_ms(idle.bandwidth), idle.bandwidth, most, goal,
                  i.median / bound_ms(best), bound_ms(best), best, allBest ? all : most);
    }
    std::printf(", %s\n", (idle.*load).c_str());
    for (int p = 0; p < 2 && busyToo; ++p) {
      const bench::Figure& b = busy[p].*figure;
      std::printf("    busy, %d busy loops %s: %.2f / %.2f ms = %.1f x idle (goal <= 3), %s\n", loops,
                  bench::BusyLoops::name(places[p]), b.min, b.median, b.median / i.median,
                  (busy[p].*load).c_str());
    }
  };
  row("beam 1 step", &Steps::beam1, 1.5, &Steps::load1);
  row("beam 4 step", &Steps::beam4, 2.5, &Steps::load4);
  row("encoder, 30 tokens", &Steps::encoder, 0, &Steps::loadEncoder);
  measure_cancel(*model, bench.shape.encoder_layers);
  if (!busyToo) return 0;
  std::printf("  read bandwidth with %d threads while busy, the best of %d reads: %.1f GB/s (loops %s), "
              "%.1f GB/s (%s)\n",
              most, 2 * kBandwidthRounds, busy[0].bandwidth, bench::BusyLoops::name(places[0]), busy[1].bandwidth,
              bench::BusyLoops::name(places[1]));
  return 0;
}

// The sentences the start figure times: source tokens, beam, decoding steps. Four steps stay within
// the decoder cache's first capacity; forty grow it twice.
struct StartCase {
  int tokens, beam, steps;
};
constexpr StartCase kStartCases[] = {{30, 1, 4}, {30, 4, 4}, {120, 4, 40}};
constexpr int kStartCaseCount = sizeof kStartCases / sizeof kStartCases[0];

struct StartCost {
  bench::Figure ms[kStartCaseCount];
  double faults[kStartCaseCount] = {};  // median minor page faults per sentence
  char loadText[112] = {};
};

std::vector<std::string> source_of(int tokens) {
  std::vector<std::string> source = {"eng_Latn"};
  for (int i = 0; i < tokens - 2; ++i) source.push_back("madeupword" + std::to_string(100 + i % 900));
  source.push_back("</s>");
  return source;
}

// Loads the model in this process, under the application's allocator policy when `policy`, and
// times new sentences on it; the figures go to *cost.
int measure_start_once(const fs::path& dir, const Engine& engine, bool policy, StartCost* cost) {
  if (policy) zarvo::setAllocatorPolicy();
  auto loaded = load_model(dir, engine);
  if (!loaded) {
    std::fprintf(stderr, "%s\n", loaded.error().text.c_str());
    return 1;
  }
  const auto& model = loaded.value();
  for (int c = 0; c < kStartCaseCount; ++c) {
    const StartCase& k = kStartCases[c];
    const std::vector<std::string> source = source_of(k.tokens);
    std::vector<double> faults;
    cost->ms[c] = bench::repeated(2 * kRepeats, [&] {
      rusage before{}, after{};
      getrusage(RUSAGE_SELF, &before);
      const double ms = translate_seconds(*model, source, k.beam, k.steps) * 1e3;
      getrusage(RUSAGE_SELF, &after);
      faults.push_back(static_cast<double>(after.ru_minflt - before.ru_minflt));
      return ms;
    });
    faults.erase(faults.begin());  // the warm-up's
    cost->faults[c] = bench::median(faults);
  }
  std::snprintf(cost->loadText, sizeof cost->loadText, "%s", bench::loadAverage().c_str());
  return 0;
}

// The start of a sentence with glibc's default policy and with the application's, one process each.
bool measure_start(const fs::path& dir, const Engine& engine) {
  void* page = mmap(nullptr, 2 * sizeof(StartCost), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                    -1, 0);
  if (page == MAP_FAILED) return false;
  auto* shared = static_cast<StartCost*>(page);  // zeroed by mmap
  const bool ok = in_child([&] { return measure_start_once(dir, engine, false, &shared[0]); }) &&
                  in_child([&] { return measure_start_once(dir, engine, true, &shared[1]); });
  if (ok) {
    const StartCost& plain = shared[0];
    const StartCost& fixed = shared[1];
    std::printf("  a new sentence on a loaded model, glibc's default allocator policy against the "
                "application's (blocks from 1 MiB mapped), min / median ms and minor page faults per "
                "sentence (goal: ratio 1.0):\n");
    for (int c = 0; c < kStartCaseCount; ++c) {
      const StartCase& k = kStartCases[c];
      std::printf("    %d tokens, beam %d, %d steps: default %.1f / %.1f ms, %.0f faults (%s); "
                  "policy %.1f / %.1f ms, %.0f faults (%s); policy / default %.2f\n",
                  k.tokens, k.beam, k.steps, plain.ms[c].min, plain.ms[c].median, plain.faults[c],
                  plain.loadText, fixed.ms[c].min, fixed.ms[c].median, fixed.faults[c],
                  fixed.loadText, fixed.ms[c].median / plain.ms[c].median);
    }
  }
  munmap(page, 2 * sizeof(StartCost));
  return ok;
}

// A /proc/self/status field in bytes ("VmRSS", "VmHWM").
double status_bytes(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + key.size()) * 1024;
  }
  return 0;
}

constexpr int kMemorySentences = 3;

struct MemoryCost {
  double loaded = 0, peak = 0, released = 0;
  double between[kMemorySentences] = {};
  double faults[kMemorySentences] = {};
  double spareBytes = 0, graphBytes = 0;
  bool peakReset = false;
  char loadText[112] = {};
};

// Loads the model under the application's allocator policy and runs long beam-4 sentences the way
// the application asks them (steps enough to double the decoder caches to 256 positions); the
// figures go to *cost.
int measure_memory_once(const fs::path& dir, const Engine& engine, MemoryCost* cost) {
  zarvo::setAllocatorPolicy();
  auto loaded = load_model(dir, engine);
  if (!loaded) {
    std::fprintf(stderr, "%s\n", loaded.error().text.c_str());
    return 1;
  }
  const auto& model = loaded.value();
  cost->loaded = status_bytes("VmRSS");
  // The peak from here on, not the load's.
  cost->peakReset = static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5" << std::flush);
  const std::vector<std::string> source = source_of(100);
  for (int i = 0; i < kMemorySentences; ++i) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    translate_seconds(*model, source, 4, 130);
    getrusage(RUSAGE_SELF, &after);
    cost->faults[i] = static_cast<double>(after.ru_minflt - before.ru_minflt);
    cost->between[i] = status_bytes("VmRSS");
  }
  cost->peak = status_bytes("VmHWM");
  const seq2seq::WorkingMemory kept = model->workingMemory();
  cost->spareBytes = static_cast<double>(kept.spareBytes);
  cost->graphBytes = static_cast<double>(kept.graphBytes);
  model->releaseWorkingMemory();
  cost->released = status_bytes("VmRSS");
  std::snprintf(cost->loadText, sizeof cost->loadText, "%s", bench::loadAverage().c_str());
  return 0;
}

bool measure_memory(const Bench& bench, const fs::path& dir, const Engine& engine) {
  void* page = mmap(nullptr, sizeof(MemoryCost), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) return false;
  auto* cost = static_cast<MemoryCost*>(page);  // zeroed by mmap
  const bool ok = in_child([&] { return measure_memory_once(dir, engine, cost); });
  if (ok) {
    const double w = weights_in_memory(bench.shape, bench.shape.vocabulary);
    const double gb = 1e9;
    std::printf("  %d sentences of 100 tokens, beam 4, 130 steps, the application's allocator policy; weights "
                "%.2f GB, RSS after the load %.2f GB = %.2f x weights:\n",
                kMemorySentences, w / gb, cost->loaded / gb, cost->loaded / w);
    std::printf("    RSS between sentences");
    for (int i = 0; i < kMemorySentences; ++i) {
      std::printf(" %.2f GB = %.2f x", cost->between[i] / gb, cost->between[i] / w);
    }
    std::printf(" (kept %.0f MB of buffers, %.0f MB of graph memory); minor page faults per sentence",
                cost->spareBytes / 1e6, cost->graphBytes / 1e6);
    for (int i = 0; i < kMemorySentences; ++i) std::printf(" %.0f", cost->faults[i]);
    std::printf("\n    RSS after the idle release %.2f GB = %.2f x weights (goal <= 1.15); peak during the "
                "sentences %.2f GB = %.2f x weights (goal <= 1.5 at 3.3B)%s; %s\n",
                cost->released / gb, cost->released / w, cost->peak / gb, cost->peak / w,
                cost->peakReset ? "" : " (the load's peak included: /proc/self/clear_refs refused)",
                cost->loadText);
  }
  munmap(page, sizeof(MemoryCost));
  return ok;
}

// Loads from a warm page cache kRepeats times, each in a fresh process, after one warming read.
bool measure_loads(const Bench& bench, const fs::path& dir, const Engine& engine) {
  {
    std::ifstream warm(dir / "model.bin", std::ios::binary);
    std::vector<char> chunk(1 << 20);
    while (warm.read(chunk.data(), static_cast<std::streamsize>(chunk.size()))) {
    }
  }
  // The children report through a shared page.
  void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) return false;
  auto* shared = static_cast<LoadCost*>(page);
  std::vector<LoadCost> costs;
  bool ok = true;
  for (int i = 0; i < kRepeats && ok; ++i) {
    ok = in_child([&] { return load_once(bench, dir, engine, shared); });
    costs.push_back(*shared);
  }
  munmap(page, 4096);
  if (!ok) return false;
  auto each = [&](double LoadCost::*field) {
    std::vector<double> v;
    for (const LoadCost& c : costs) v.push_back(c.*field);
    return v;
  };
  const bench::Figure s = bench::figure(each(&LoadCost::seconds));
  const double user = bench::median(each(&LoadCost::user)), system = bench::median(each(&LoadCost::system));
  const double weights = weights_in_memory(bench.shape, bench.shape.vocabulary);
  const double file = static_cast<double>(fs::file_size(dir / "model.bin"));
  const std::vector<double> peaks = each(&LoadCost::peak);
  const double peak = *std::max_element(peaks.begin(), peaks.end());
  std::printf("  load from a warm page cache: %.2f / %.2f s (min / median; %.0f MB/s of model.bin; goal "
              "<= 3 s for 3.3B), processor time user %.2f s + system %.2f s = %.0f%% system (page "
              "faults: %.0f minor), peak RSS %.2f GB = %.2f x weights (goal <= 1.10), %s\n",
              s.min, s.median, file / s.median / 1e6, user, system, 100 * system / (user + system),
              bench::median(each(&LoadCost::minorFaults)), peak / 1e9, peak / weights,
              bench::loadAverage().c_str());
  return true;
}

// Registers ggml's CPU backend built for Haswell (AVX2, FMA, F16C) alone, from the folder beside
// libggml where Debian's ggml keeps its CPU variants.
bool load_haswell_backend() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ggml_backend_load_all), &info) == 0 || info.dli_fname == nullptr) {
    return false;
  }
  const fs::path library = fs::path(info.dli_fname).parent_path() / "ggml/backends0/libggml-cpu-haswell.so";
  return fs::exists(library) && ggml_backend_load(library.c_str()) != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  // What libgomp read at the start: the re-executed copy takes its own bound out of the environment.
  const char* spinSetting = std::getenv("GOMP_SPINCOUNT");
  const std::string spin = spinSetting ? spinSetting : "unset";
  if (auto note = zarvo::boundOpenMpSpinning(argv)) std::fprintf(stderr, "%s\n", note->c_str());
  Shape m600;
  m600.encoder_layers = m600.decoder_layers = 12;
  m600.d_model = 1024;
  m600.heads = 16;
  m600.ffn = 4096;
  m600.vocabulary = 256206;
  Shape b33 = m600;
  b33.encoder_layers = b33.decoder_layers = 24;
  b33.d_model = 2048;
  b33.ffn = 8192;
  for (Shape* s : {&m600, &b33}) {
    for (int id = 1000; id < 1004; ++id) s->favour.push_back(id);
  }
  const std::vector<Bench> all = {{"600m", m600}, {"3.3b", b33}};

  fs::path work;
  std::vector<std::string> wanted;
  Engine engine;
  bool busyToo = true;
  bool startOnly = false;
  bool memoryOnly = false;
  bool avx2 = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--threads" && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
      engine.threads = std::atoi(argv[++i]);
    } else if (a == "--idle") {
      busyToo = false;
    } else if (a == "--start-only") {
      startOnly = true;
    } else if (a == "--memory-only") {
      memoryOnly = true;
    } else if (a == "--avx2") {
      avx2 = true;
    } else if (a == "kernel" || a == "600m" || a == "3.3b") {
      wanted.push_back(a);
    } else if (a.empty() || a[0] == '-' || !work.empty()) {
      std::fputs(kUsage, a == "--help" || a == "-h" ? stdout : stderr);
      return a == "--help" || a == "-h" ? 0 : 2;
    } else {
      work = a;
    }
  }
  if (!avx2) {
    ggml_backend_load_all();
  } else if (!seq2seq::q8KernelRuns(seq2seq::Q8Kernel::avx2) || !load_haswell_backend()) {
    std::fputs("--avx2: this processor or ggml's installation has no AVX2 path\n", stderr);
    return 1;
  } else {
    engine.kernel = seq2seq::Q8Kernel::avx2;
  }
  const bool temporary = work.empty();
  if (temporary) work = fs::temp_directory_path() / ("zarvo-translation-bench-" + std::to_string(getpid()));
  fs::create_directories(work);
  std::printf("%s at the start; %d processors; GOMP_SPINCOUNT %s%s\n", bench::loadAverage().c_str(),
              zarvo::usableProcessors(), spin.c_str(),
              avx2 ? "; AVX2 path: ggml's Haswell CPU backend, the AVX2 Q8_0 kernel" : "");

  auto named = [&](const char* part) {
    return wanted.empty() || std::find(wanted.begin(), wanted.end(), part) != wanted.end();
  };
  const bool everything = !startOnly && !memoryOnly;
  if (named("kernel") && everything) kernel_speeds();
  int status = 0;
  for (const Bench& bench : all) {
    if (!named(bench.name)) continue;
    const double need = 1.5 * weights_in_memory(bench.shape, bench.shape.vocabulary);
    if (available_memory_bytes() < need) {
      std::printf("\n%s: skipped, %.1f GB of memory available, %.1f GB wanted\n", bench.name,
                  available_memory_bytes() / 1e9, need / 1e9);
      continue;
    }
    const fs::path dir = work / bench.name;
    if (!in_child([&] { return write_model(bench, dir); }) ||
        (everything && !measure_loads(bench, dir, engine)) ||
        (everything && !in_child([&] { return run(bench, dir, engine, busyToo); })) ||
        (!memoryOnly && !measure_start(dir, engine)) ||
        (!startOnly && !measure_memory(bench, dir, engine))) {
      status = 1;
    }
    fs::remove_all(dir);
  }
  if (temporary) fs::remove_all(work);
  return status;
}
