// Bench, run by hand: decoding through namunalarniOqi against the ffmpeg program, and the studio
// job's peak memory.
//
// 1. A 10-minute stereo 44.1 kHz AAC file (made here) is decoded to 16 kHz mono float by
//    namunalarniOqi and by "ffmpeg -i F -ac 1 -ar 16000 -f f32le -", alternately, both sides
//    filling memory with the samples (the program's output is read back through a pipe). The
//    program's start-up (ffmpeg on a 10 ms file) is measured apart and taken off its figure. Prints
//    min and median of each after a warm-up, and the ratio of the medians (goal: at most 1.1),
//    with the load average.
// 2. A studio job runs in a child process on a 60-minute file (recognised whole) and on a
//    120-minute one (in chunks), with an engine that only reads the samples; prints each child's
//    peak resident memory beside what the job holds by design (the whole file below the chunking
//    limit, one 1,830-s chunk above it) plus 50 MB; then on the fixture FLAC whose header claims
//    10 s but which holds 2 h (goal: one chunk, as for the 120-minute file).
// 3. The same job on every media file of the fixtures and on tiny files at absurd rates (an 8 KB FLAC
//    at 1 Hz with 65,535-sample frames, a 20 KB 8-bit WAV at 1 Hz): its outcome, peak resident
//    memory (goal <= 200 MB) and seconds (goal: a few).
//
// Usage: media [folder for the generated files (default: a temporary one)] [runs (default 5)]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "core/main_queue.h"
#include "core/serial_queue.h"
#include "core/worker_group.h"
#include "core/yollar.h"
#include "studio/media.h"
#include "studio/transkripsiya_ishi.h"

#include "olchov.h"

namespace {

namespace fs = std::filesystem;

using bench::seconds;

void run(const std::string& cmd) {
  if (std::system(cmd.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", cmd.c_str());
    std::exit(1);
  }
}

fs::path make(const fs::path& dir, const std::string& name, const std::string& input) {
  const fs::path f = dir / name;
  if (!fs::exists(f)) {
    std::printf("making %s...\n", f.c_str());
    std::fflush(stdout);
    run("ffmpeg -nostdin -v error -y " + input + " '" + f.string() + "'");
  }
  return f;
}

// Runs one job on file in this (child) process and gives its outcome.
int job(const fs::path& file) {
  zarvo::SerialQueue main("main");
  zarvo::installMainPoster([&main](std::function<void()> j) { main.async(std::move(j)); });
  zarvo::WorkerGroup workers([](std::function<void()> w) { std::thread(std::move(w)).detach(); });
  zarvo::TranskripsiyaIshi::Qismlari m;
  m.tani = [](std::vector<float> s, auto, auto) -> zarvo::Segmentlar {
    double sum = 0;
    for (float x : s) sum += x;
    return std::vector<zarvo::Segment>{{0, 1, "n=" + std::to_string(s.size()) + " " + std::to_string(sum)}};
  };
  m.statistika = [](double, double, const std::string&) {};
  m.apostrof = [] { return zarvo::Apostrof::standart; };
  m.soat = &zarvo::Clock::system();
  m.ishchilar = &workers;
  zarvo::HujjatOmbori store(zarvo::Yollar::hujjatlar(), zarvo::hujjatFayliniYoz, zarvo::Clock::system());
  m.ombor = &store;
  zarvo::StudiyaBand band;
  m.band = &band;
  auto ish = std::make_shared<zarvo::TranskripsiyaIshi>(file, m);
  std::promise<std::string> end;
  ish->onTayyor = [&](const zarvo::Hujjat&) { end.set_value("ok"); };
  ish->onXato = [&](const zarvo::Error<zarvo::IshXatosi>& x) { end.set_value(x.text); };
  main.async([ish] { ish->boshla(); });
  const std::string r = end.get_future().get();
  std::printf("  job: %s\n", r.c_str());
  return r == "ok" ? 0 : 1;
}

// Peak resident memory in MB of a child running job(file).
double peakMb(const char* self, const fs::path& file) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    execl(self, self, "--job", file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::printf("  (the job did not finish normally)\n");
  return ru.ru_maxrss / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--job") return job(argv[2]);
  fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "zarvo-bench-media";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  fs::create_directories(dir);
  // Documents of the memory runs go to a scratch home, not the user's.
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);

  const fs::path aac =
      make(dir, "10min.m4a", "-f lavfi -i anoisesrc=d=600:a=0.3:r=44100 -ac 2 -c:a aac -b:a 128k");
  std::size_t n = 0, theirSamples = 0;
  auto decodeOurs = [&] {
    return seconds([&] {
      auto r = zarvo::namunalarniOqi(aac, 0, std::numeric_limits<double>::infinity(), nullptr, nullptr);
      n = r ? r->size() : 0;
    });
  };
  // The program's samples come back into a vector, as ours do.
  auto decodeTheirs = [&](const std::string& input) {
    return seconds([&] {
      FILE* pipe = popen(("ffmpeg -nostdin -v error " + input + " -ac 1 -ar 16000 -f f32le -").c_str(), "r");
      if (pipe == nullptr) std::exit(1);
      std::vector<float> samples;
      float chunk[16384];
      for (std::size_t got; (got = std::fread(chunk, sizeof(float), std::size(chunk), pipe)) > 0;) {
        samples.insert(samples.end(), chunk, chunk + got);
      }
      if (pclose(pipe) != 0) std::exit(1);
      theirSamples = samples.size();
    });
  };
  const std::string input = "-i '" + aac.string() + "'";
  const bench::Figure startup =
      bench::repeated(runs, [&] { return decodeTheirs("-f lavfi -i anullsrc=r=44100:cl=stereo -t 0.01"); });
  std::vector<double> ours, theirs;
  decodeOurs();
  decodeTheirs(input);
  for (int i = 0; i < runs; ++i) {
    ours.push_back(decodeOurs());
    theirs.push_back(decodeTheirs(input) - startup.median);
  }
  const bench::Figure a = bench::figure(ours), b = bench::figure(theirs);
  std::printf("decode 10 min AAC into memory (%zu and %zu samples), min / median of %d after a warm-up:\n"
              "  namunalarniOqi %.3f / %.3f s; ffmpeg %.3f / %.3f s after its start-up of %.3f / %.3f s; "
              "ratio %.3f (goal <= 1.1), %s\n",
              n, theirSamples, runs, a.min, a.median, b.min, b.median, startup.min, startup.median,
              a.median / b.median, bench::loadAverage().c_str());

  const fs::path s60 = make(dir, "60min.m4a", "-f lavfi -i anoisesrc=d=3600:a=0.3:r=22050 -ac 1 -c:a aac -b:a 48k");
  const fs::path s120 = make(dir, "120min.m4a", "-f lavfi -i anoisesrc=d=7200:a=0.3:r=22050 -ac 1 -c:a aac -b:a 48k");
  const double mb = 1024.0 * 1024.0;
  const double goal60 = 3600.0 * 16000 * 4 / mb + 50, goal120 = 1830.0 * 16000 * 4 / mb + 50;
  const double p60 = peakMb(argv[0], s60);
  std::printf("job peak RSS, 60 min (whole):    %.0f MB (goal %.0f MB)\n", p60, goal60);
  const double p120 = peakMb(argv[0], s120);
  std::printf("job peak RSS, 120 min (chunked): %.0f MB (goal %.0f MB)\n", p120, goal120);
  const fs::path lies = fs::path(ZARVO_FIXTURES) / "bad-input/media/flac-claims-10s-holds-2h.flac";
  const double pLies = peakMb(argv[0], lies);
  std::printf("job peak RSS, FLAC claiming 10 s holding 2 h: %.0f MB (goal %.0f MB), %s\n", pLies, goal120,
              bench::loadAverage().c_str());

  const std::vector<fs::path> small = {
      fs::path(ZARVO_FIXTURES) / "jfk.wav",
      lies,
      make(dir, "1hz.flac", "-f lavfi -i anullsrc=r=1:cl=mono -t 655350 -frame_size 65535"),
      make(dir, "1hz.wav", "-f lavfi -i anullsrc=r=1:cl=mono -t 20000 -c:a pcm_u8"),
  };
  for (const fs::path& f : small) {
    std::printf("%s (%ju bytes):\n", f.filename().c_str(), static_cast<std::uintmax_t>(fs::file_size(f)));
    double peak = 0;
    const double s = seconds([&] { peak = peakMb(argv[0], f); });
    std::printf("  job peak RSS %.0f MB (goal <= 200 MB), %.1f s, %s\n", peak, s, bench::loadAverage().c_str());
  }
  return 0;
}
