// Bench of a dictation history far past its cap of 200 (an older version's file, or a damaged one):
//  - the store: reading a 1,000,000-row file, and one addition to it, time and peak memory above
//    what the process held before (goal: the read <= 2 s and <= 150 MB);
//  - the application (with DISPLAY and PULSE_SERVER set): from starting the process to the
//    dictation list shown in its window, and from SIGTERM to its end, with an empty history and
//    with 20,000 and 1,000,000 rows (goal: the list <= 1 s later than over the empty history, the
//    end <= 2 s), and the process's peak memory.
// Prints the min and median of repeats after a warm-up, with the load average beside them. Run
// with bench/history.sh, which starts a private X server and sound server; the application's
// figures carry the test application's list probe, which looks five times a second.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/diktovka_tarixi.h"
#include "app/ilova_jarayoni.h"
#include "core/atomic_file.h"
#include "core/yollar.h"
#include "olchov.h"
#include "support/temp_home.h"

namespace {

using zarvo::DiktovkaTarixi;
using zarvo::DiktovkaYozuvi;
namespace fs = std::filesystem;

// A field of /proc/<pid>/status in MB ("self" for this process).
double statusMB(const std::string& pid, const char* field) {
  std::ifstream in("/proc/" + pid + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::string(field).size() + 1)) / 1024.0;
  return -1;
}

// The peak (VmHWM) starts again from the present size.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A history file of that many rows as the application writes them, newest first ("yozuv 0").
void tarixYoz(const fs::path& fayl, int qatorlar) {
  std::ofstream out(fayl, std::ios::binary);
  out << '[';
  for (int i = 0; i < qatorlar; ++i) {
    out << (i ? "," : "") << R"({"id":"6F1C2B7E-0D4A-4E8B-9C3F-)" << 100000000000 + i << R"(","matn":"yozuv )" << i
        << R"( — ertaga soat oʻnda uchrashamiz, hisobotni ham olib keling",)"
        << R"("sana":"2024-01-01T00:00:00Z","davomiylik":4.5})";
  }
  out << ']';
}

void storeFigures(const fs::path& katta) {
  const fs::path fayl = katta.parent_path() / "tarix" / "diktovka-tarixi.json";
  zarvo::makeFolders(fayl.parent_path());
  DiktovkaTarixi tarix(fayl);
  double oqishMB = 0, qoshishMB = 0;
  std::size_t oqilgan = 0;
  const bench::Figure oqish = bench::repeated(3, [&] {
    fs::copy_file(katta, fayl, fs::copy_options::overwrite_existing);
    resetPeak();
    const double oldin = statusMB("self", "VmRSS:");
    double s = bench::seconds([&] { oqilgan = tarix.oqi().size(); });
    oqishMB = statusMB("self", "VmHWM:") - oldin;
    return s;
  });
  const bench::Figure qoshish = bench::repeated(3, [&] {
    fs::copy_file(katta, fayl, fs::copy_options::overwrite_existing);
    // An old file lies on the disk already: the addition's flush does not carry the copy's.
    const int fd = ::open(fayl.c_str(), O_RDONLY | O_CLOEXEC);
    ::fsync(fd);
    ::close(fd);
    resetPeak();
    const double oldin = statusMB("self", "VmRSS:");
    double s = bench::seconds([&] { tarix.qoshish(DiktovkaYozuvi("yangi", 1, 0)); });
    qoshishMB = statusMB("self", "VmHWM:") - oldin;
    return s;
  });
  std::printf("1,000,000-row file (%.0f MB): read %zu rows in min %.1f / median %.1f ms, peak +%.1f MB "
              "(goal <= 2 s, <= 150 MB); %s\n",
              fs::file_size(katta) / 1048576.0, oqilgan, oqish.min * 1e3, oqish.median * 1e3, oqishMB,
              bench::loadAverage().c_str());
  std::printf("  one addition: min %.1f / median %.1f ms, peak +%.1f MB; %s\n", qoshish.min * 1e3,
              qoshish.median * 1e3, qoshishMB, bench::loadAverage().c_str());
}

struct Ishga {
  double royxat = 0, chiqish = 0, xotira = 0;
};

// One run of the application over a history copied from manba (none: no history file).
Ishga birIshga(const fs::path* manba, int qatorlar) {
  using Soat = std::chrono::steady_clock;
  zarvo::test::IlovaMuhiti muhit;
  if (manba) {
    zarvo::makeFolders(zarvo::Yollar::diktovkaTarixi().parent_path());
    fs::copy_file(*manba, zarvo::Yollar::diktovkaTarixi());
  }
  Ishga r;
  const auto t0 = Soat::now();
  zarvo::test::IlovaJarayoni ilova(ZARVO_SINOV_ILOVASI, {"--autostart"});
  const std::string royxat = "tarix: " + std::to_string(std::min(qatorlar, 200)) + " qator";
  if (!zarvo::test::logdaKut(royxat, 600)) {
    std::printf("the list of %d rows was not shown\n", qatorlar);
    std::exit(1);
  }
  r.royxat = std::chrono::duration<double>(Soat::now() - t0).count();
  r.xotira = statusMB(std::to_string(ilova.pid()), "VmHWM:");
  const auto t1 = Soat::now();
  ::kill(ilova.pid(), SIGTERM);
  if (!ilova.tugashiniKut(600)) {
    std::printf("the application did not end after SIGTERM\n");
    std::exit(1);
  }
  r.chiqish = std::chrono::duration<double>(Soat::now() - t1).count();
  return r;
}

void applicationFigures(const fs::path& katta, const fs::path& yigirmaMing) {
  double bosh = 0;
  for (auto [nom, manba, qatorlar] : {std::tuple<const char*, const fs::path*, int>{"empty history", nullptr, 0},
                                      {"20,000 rows", &yigirmaMing, 20000},
                                      {"1,000,000 rows", &katta, 1000000}}) {
    std::vector<double> royxat, chiqish;
    double xotira = 0;
    birIshga(manba, qatorlar);
    for (int i = 0; i < 3; ++i) {
      const Ishga r = birIshga(manba, qatorlar);
      royxat.push_back(r.royxat);
      chiqish.push_back(r.chiqish);
      xotira = std::max(xotira, r.xotira);
    }
    const bench::Figure l = bench::figure(royxat), c = bench::figure(chiqish);
    if (!manba) bosh = l.median;
    std::printf("%-15s start to list shown min %.2f / median %.2f s (%+.2f s over empty, goal <= 1 s); "
                "SIGTERM to end min %.2f / median %.2f s (goal <= 2 s); peak %.0f MB; %s\n",
                nom, l.min, l.median, l.median - bosh, c.min, c.median, xotira, bench::loadAverage().c_str());
  }
}

}  // namespace

int main() {
  zarvo::test::TempDir papka;
  const fs::path katta = papka.path() / "million.json", yigirmaMing = papka.path() / "20000.json";
  tarixYoz(katta, 1000000);
  tarixYoz(yigirmaMing, 20000);
  storeFigures(katta);
  if (!std::getenv("DISPLAY") || !std::getenv("PULSE_SERVER")) {
    std::printf("no DISPLAY or PULSE_SERVER: the application's figures need bench/history.sh\n");
    return 0;
  }
  applicationFigures(katta, yigirmaMing);
  return 0;
}
