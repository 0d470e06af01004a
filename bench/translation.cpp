// Bench, run by hand: how close the translation engine's decoder steps come to this machine's
// memory bandwidth, which bounds them (every step streams all decoder weights and the output
// projection). Measures the read bandwidth with the engine's thread count, then for random
// NLLB-shaped int8 models of the real 600M shape and, when memory allows, the 3.3B shape prints:
// ms per decoder step at beam 1 and 4, weight bytes per step, the bandwidth bound, their ratio,
// encoder ms for 30 source tokens, load time and peak RSS, each beside the load average.
// Goals: step <= 1.5 x bound at beam 1, <= 2.5 x at beam 4; peak RSS <= weights + 10%.
//
// Each model is written by one child process and measured by another, so the peak RSS is the
// engine's own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ggml-backend.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "nllb_writer.h"
#include "seq2seq/model.h"

namespace {

const char kUsage[] =
    "usage: translation [--help] [WORK-FOLDER] [600m] [3.3b]\n"
    "  Both shapes when none is named; WORK-FOLDER (default: a temporary folder) holds the\n"
    "  models while they are measured. Threads: the engine's rule (4, fewer processors, or\n"
    "  OMP_NUM_THREADS).\n";

namespace fs = std::filesystem;
using zarvo::nllb_writer::Shape;
namespace seq2seq = zarvo::seq2seq;

struct Bench {
  const char* name;
  Shape shape;
};

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A STREAM-like read: every thread sums its own slice of a buffer far larger than the caches.
double read_bandwidth_gbs(int threads) {
  using v2 = long long __attribute__((vector_size(16)));
  const std::size_t bytes = std::size_t{1} << 30;
  const std::size_t n = bytes / sizeof(v2);
  std::vector<v2> buffer(n);
  for (std::size_t i = 0; i < n; ++i) buffer[i] = v2{static_cast<long long>(i), 1};
  double best = 0;
  for (int round = 0; round < 5; ++round) {
    std::vector<long long> sums(threads);
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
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
    const double elapsed = seconds_since(start);
    long long total = 0;
    for (long long s : sums) total += s;
    if (total == 42) std::puts("");  // keeps the sums alive
    best = std::max(best, bytes / elapsed / 1e9);
  }
  return best;
}

// The 1-minute load average, which shows how far other work on the machine skews the figures.
std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one;
  in >> one;
  return one.empty() ? "?" : one;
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
  double best = 1e30;
  for (int run = 0; run < 2; ++run) {
    const auto start = std::chrono::steady_clock::now();
    model.translate(source, {"fra_Latn"}, options);
    best = std::min(best, seconds_since(start));
  }
  return best;
}

int write_model(const Bench& bench, const fs::path& dir) {
  std::string error;
  const auto start = std::chrono::steady_clock::now();
  if (!zarvo::nllb_writer::write(dir.string(), bench.shape, zarvo::nllb_writer::nllb_vocabulary({}),
                                 &error)) {
    std::fprintf(stderr, "%s: %s\n", bench.name, error.c_str());
    return 1;
  }
  std::printf("\n%s: model written in %.1f s (%.2f GB on disk)\n", bench.name, seconds_since(start),
              fs::file_size(dir / "model.bin") / 1e9);
  return 0;
}

int run(const Bench& bench, const fs::path& dir, double bandwidth_gbs, int threads) {
  std::string error;
  auto start = std::chrono::steady_clock::now();
  start = std::chrono::steady_clock::now();
  auto model = seq2seq::Model::load(dir.string(), seq2seq::Compute::int8, threads, &error);
  const double load_s = seconds_since(start);
  if (!model) {
    std::fprintf(stderr, "%s: %s\n", bench.name, error.c_str());
    return 1;
  }

  std::vector<std::string> source = {"eng_Latn"};
  for (int i = 0; i < 28; ++i) source.push_back("madeupword" + std::to_string(100 + i));
  source.push_back("</s>");

  const double step_bytes = static_cast<double>(model->decoderStepBytes());
  const double bound_ms = step_bytes / (bandwidth_gbs * 1e9) * 1e3;
  std::printf("%s: d %d, %d heads, FFN %d, %d+%d layers, vocabulary %d, int8 (Q8_0), %d threads\n",
              bench.name, bench.shape.d_model, bench.shape.heads, bench.shape.ffn,
              bench.shape.encoder_layers, bench.shape.decoder_layers, bench.shape.vocabulary,
              threads);
  std::printf("  loaded in %.2f s (load average %s)\n", load_s, load_average().c_str());
  std::printf("  weight bytes per decoder step %.1f MB, bandwidth bound %.2f ms\n", step_bytes / 1e6,
              bound_ms);

  const int short_run = 8, long_run = 40;
  double beam1_ms = 0;
  for (int beam : {1, 4}) {
    const double t1 = translate_seconds(*model, source, beam, short_run);
    const double t2 = translate_seconds(*model, source, beam, long_run);
    const double step_ms = (t2 - t1) / (long_run - short_run) * 1e3;
    if (beam == 1) beam1_ms = step_ms;
    std::printf("  beam %d: %.2f ms per step = %.2f x bound (goal <= %.1f; load average %s)\n", beam,
                step_ms, step_ms / bound_ms, beam == 1 ? 1.5 : 2.5, load_average().c_str());
  }
  const double encoder_ms = translate_seconds(*model, source, 1, 1) * 1e3 - beam1_ms;
  std::printf("  encoder, 30 source tokens (with the cross-attention keys and values): %.1f ms "
              "(load average %s)\n",
              encoder_ms, load_average().c_str());

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double peak = usage.ru_maxrss * 1024.0;
  const double weights = weights_in_memory(bench.shape, bench.shape.vocabulary);
  std::printf("  peak RSS %.2f GB, weights %.2f GB: %.2f x (goal <= 1.10)\n", peak / 1e9,
              weights / 1e9, peak / weights);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ggml_backend_load_all();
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
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "600m" || a == "3.3b") {
      wanted.push_back(a);
    } else if (a.empty() || a[0] == '-' || !work.empty()) {
      std::fputs(kUsage, a == "--help" || a == "-h" ? stdout : stderr);
      return a == "--help" || a == "-h" ? 0 : 2;
    } else {
      work = a;
    }
  }
  const bool temporary = work.empty();
  if (temporary) work = fs::temp_directory_path() / ("zarvo-translation-bench-" + std::to_string(getpid()));
  fs::create_directories(work);

  const int threads = seq2seq::defaultThreads();
  std::printf("load average before: %s\n", load_average().c_str());
  const double bandwidth = read_bandwidth_gbs(threads);
  std::printf("read bandwidth with %d threads: %.1f GB/s (load average %s)\n", threads, bandwidth,
              load_average().c_str());

  int status = 0;
  for (const Bench& bench : all) {
    if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), bench.name) == wanted.end()) continue;
    const double need = 1.5 * weights_in_memory(bench.shape, bench.shape.vocabulary);
    if (available_memory_bytes() < need) {
      std::printf("\n%s: skipped, %.1f GB of memory available, %.1f GB wanted\n", bench.name,
                  available_memory_bytes() / 1e9, need / 1e9);
      continue;
    }
    const fs::path dir = work / bench.name;
    if (!in_child([&] { return write_model(bench, dir); }) ||
        !in_child([&] { return run(bench, dir, bandwidth, threads); })) {
      status = 1;
    }
    fs::remove_all(dir);
  }
  if (temporary) fs::remove_all(work);
  return status;
}
