// Bench of a dictation history far past its cap of 200 (an older version's file) or damaged:
//  - the store: reading a 1,000,000-row file, one addition to it, and reading the damaged files
//    below, time and peak memory above what the process held before (goal: a read <= 2 s and
//    <= 150 MB);
//  - the application (with DISPLAY and PULSE_SERVER set): from starting the process to the
//    dictation list shown in its window, and from SIGTERM to its end, with an empty history, with
//    20,000 and 1,000,000 rows, 200 rows of about 120 KiB, and with damaged files: row 150 without a key, 200 good rows then
//    ",null]", a string left open for 100 MB after row 10, a first row of 20 MB (goal: the list
//    <= 1 s later than over the empty history, the end <= 2 s, peak memory <= 50 MB above the empty
//    history's);
//  - the dictation section (offscreen, in this process) over a full history at the bounds, 200 rows
//    of about 120 KiB: the longest stall of the main thread (the gap between two ticks of a 5 ms
//    timer, less the 5 ms) while the section is shown again and again, entries are added as a
//    dictation adds them and rows are deleted (goal <= 16 ms), and the main thread's own processor
//    time within that gap.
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
#include <vector>

#include <QApplication>
#include <QMenu>

#include "app/diktovka_tarixi.h"
#include "app/ilova_jarayoni.h"
#include "app/ruxsatlar.h"
#include "core/atomic_file.h"
#include "core/main_queue.h"
#include "core/vumra_log.h"
#include "core/yollar.h"
#include "main/allocator_policy.h"
#include "main_thread_stalls.h"
#include "olchov.h"
#include "platform/qt/qt_main_queue.h"
#include "support/sahta_rejalar.h"
#include "support/temp_home.h"
#include "ui/diktovka/diktovka_vc.h"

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

// One row as the application writes it ("yozuv <i> — …").
std::string qator(int i) {
  return R"({"id":"6F1C2B7E-0D4A-4E8B-9C3F-)" + std::to_string(100000000000 + i) + R"(","matn":"yozuv )" +
         std::to_string(i) + R"( — ertaga soat oʻnda uchrashamiz, hisobotni ham olib keling",)" +
         R"("sana":"2024-01-01T00:00:00Z","davomiylik":4.5})";
}

// A history file of that many rows, newest first ("yozuv 0"); the row at `buzuq` (if any) is that
// text instead, and `oxiri` ends the file.
void tarixYoz(const fs::path& fayl, int qatorlar, int buzuq = -1, const std::string& oʻrniga = "",
              const std::string& oxiri = "]") {
  std::ofstream out(fayl, std::ios::binary);
  out << '[';
  for (int i = 0; i < qatorlar; ++i) out << (i ? "," : "") << (i == buzuq ? oʻrniga : qator(i));
  out << oxiri;
}

struct Fayl {
  const char* nom;
  fs::path yol;  // empty: no history file
  int qatorlar;  // the rows the window lists
};

// The damaged files, made in papka.
std::vector<Fayl> buzuqFayllar(const fs::path& papka) {
  std::vector<Fayl> r = {{"row 150 no key", papka / "kalitsiz.json", 199},
                         {"200 then null", papka / "null.json", 200},
                         {"100 MB string", papka / "ochiq.json", 10},
                         {"20 MB first row", papka / "katta.json", 199}};
  tarixYoz(r[0].yol, 200, 149, R"({"id":"x","matn":"y","davomiylik":1})");
  tarixYoz(r[1].yol, 200, -1, "", ",null]");
  tarixYoz(r[2].yol, 10, -1, "", R"(,{"id":"x","matn":")" + std::string(100 << 20, 'a'));
  tarixYoz(r[3].yol, 200, 0, R"({"id":"x","matn":")" + std::string(20 << 20, 'a') + R"(","sana":"2024-01-01T00:00:00Z","davomiylik":1})");
  return r;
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

void damagedStoreFigures(const std::vector<Fayl>& fayllar) {
  for (const Fayl& f : fayllar) {
    DiktovkaTarixi tarix(f.yol);
    double mb = 0;
    std::size_t oqilgan = 0;
    const bench::Figure oqish = bench::repeated(3, [&] {
      resetPeak();
      const double oldin = statusMB("self", "VmRSS:");
      const double s = bench::seconds([&] { oqilgan = tarix.oqi().size(); });
      mb = std::max(mb, statusMB("self", "VmHWM:") - oldin);
      return s;
    });
    std::printf("%-16s (%.0f MB): read %zu rows in min %.1f / median %.1f ms, peak +%.1f MB; %s\n", f.nom,
                fs::file_size(f.yol) / 1048576.0, oqilgan, oqish.min * 1e3, oqish.median * 1e3, mb,
                bench::loadAverage().c_str());
  }
}

// A history at the bounds: 200 rows of about 120 KiB each ("yozuv <i>" and then letters).
void chegaradagiTarix(const fs::path& fayl) {
  std::ofstream out(fayl, std::ios::binary);
  out << '[';
  for (int i = 0; i < 200; ++i)
    out << (i ? "," : "") << R"({"id":"ID-)" << i << R"(","matn":"yozuv )" << i << ' ' << std::string(120 << 10, 'a')
        << R"(","sana":"2024-01-01T00:00:00Z","davomiylik":4.5})";
  out << ']';
}

// Permissions that are all there, answered at once.
class BorRuxsatlar final : public zarvo::Ruxsatlar {
 public:
  std::optional<zarvo::RuxsatHolati> holat() const override { return zarvo::RuxsatHolati{true, true}; }
  void yangila(std::function<void(const zarvo::RuxsatHolati&)> tayyor) override {
    if (tayyor) tayyor(zarvo::RuxsatHolati{true, true});
  }
};

// Waits until the store has done the work handed to it and the main thread has taken what it told:
// a change, and then the read it asks for.
void storeSettled(DiktovkaTarixi& tarix) {
  for (int i = 0; i < 2; ++i) {
    bool otdi = false;
    tarix.fondaBajar([&](DiktovkaTarixi&) { zarvo::postToMain([&] { otdi = true; }); });
    bench::runUntil([&] { return otdi; });
  }
}

void sectionFigures(int argc, char** argv) {
  zarvo::test::TempDir papka;
  const fs::path fayl = papka.path() / "diktovka-tarixi.json";
  chegaradagiTarix(fayl);
  const double mb = fs::file_size(fayl) / 1048576.0;
  DiktovkaTarixi tarix(fayl);
  const double oqish = bench::seconds([&] { tarix.oqi(); });

  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  zarvo::installQtMainQueue();
  zarvo::ManualClock vaqt{1'700'000'000.0};
  zarvo::test::SahtaRejalar rejalar{vaqt};
  BorRuxsatlar ruxsatlar;
  // The first list a process shows loads its fonts and styles, whatever the history: one row shown
  // first leaves the figure to the history's size.
  {
    DiktovkaTarixi bir(papka.path() / "bir.json");
    bir.qoshish(DiktovkaYozuvi("bir qator", 1, vaqt.wall()));
    zarvo::DiktovkaVC vc(bir, ruxsatlar, rejalar.rejalashtiruvchi(), vaqt);
    vc.resize(720, 600);
    vc.show();
    storeSettled(bir);
    vc.grab();
  }
  bench::MainThreadStalls stalls;
  {
    zarvo::DiktovkaVC vc(tarix, ruxsatlar, rejalar.rejalashtiruvchi(), vaqt);
    vc.resize(720, 600);
    for (int i = 0; i < 5; ++i) {
      vc.show();
      storeSettled(tarix);
      vc.hide();
      QCoreApplication::processEvents();
    }
    vc.show();
    storeSettled(tarix);
    for (int i = 0; i < 5; ++i) {
      // As a dictation adds its entry: on the store's thread, then handed to the list.
      DiktovkaYozuvi yozuv("yangi " + std::to_string(i) + " " + std::string(120 << 10, 'b'), 4.5, vaqt.wall());
      tarix.fondaBajar([&vc, yozuv](DiktovkaTarixi& t) {
        if (t.qoshish(yozuv)) zarvo::postToMain([&vc, yozuv] { vc.yozuvQoshildi(yozuv); });
      });
      storeSettled(tarix);
      std::unique_ptr<QMenu> menyu(vc.menyu(3));
      menyu->actions().at(1)->trigger();  // «Oʻchirish»
      storeSettled(tarix);
    }
  }
  stalls.stop();
  std::printf("a history at the bounds (200 rows of 120 KiB, %.0f MB; one read on the store's thread %.0f ms): "
              "the section shown 6 times, 5 entries added and 5 rows deleted: longest main-thread stall %lld ms "
              "(goal <= 16), the main thread's own work in it %.1f ms; %s\n",
              mb, oqish * 1e3, static_cast<long long>(stalls.longest()), stalls.longestWork(), bench::loadAverage().c_str());
  std::fflush(stdout);
}

struct Ishga {
  double royxat = 0, chiqish = 0, xotira = 0;
};

// One run of the application over a history copied from manba (none: no history file), until the
// window lists that many rows.
Ishga birIshga(const fs::path& manba, int qatorlar) {
  using Soat = std::chrono::steady_clock;
  zarvo::test::IlovaMuhiti muhit;
  if (!manba.empty()) {
    zarvo::makeFolders(zarvo::Yollar::diktovkaTarixi().parent_path());
    fs::copy_file(manba, zarvo::Yollar::diktovkaTarixi());
  }
  Ishga r;
  const auto t0 = Soat::now();
  zarvo::test::IlovaJarayoni ilova(ZARVO_SINOV_ILOVASI, {"--autostart"});
  const std::string royxat = "tarix: " + std::to_string(qatorlar) + " qator";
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

void applicationFigures(const std::vector<Fayl>& fayllar) {
  double bosh = 0, boshXotira = 0;
  for (const Fayl& f : fayllar) {
    std::vector<double> royxat, chiqish;
    double xotira = 0;
    birIshga(f.yol, f.qatorlar);
    for (int i = 0; i < 3; ++i) {
      const Ishga r = birIshga(f.yol, f.qatorlar);
      royxat.push_back(r.royxat);
      chiqish.push_back(r.chiqish);
      xotira = std::max(xotira, r.xotira);
    }
    const bench::Figure l = bench::figure(royxat), c = bench::figure(chiqish);
    if (f.yol.empty()) bosh = l.median, boshXotira = xotira;
    std::printf("%-16s start to list shown min %.2f / median %.2f s (%+.2f s over empty, goal <= 1 s); "
                "SIGTERM to end min %.2f / median %.2f s (goal <= 2 s); peak %.0f MB (%+.0f MB over empty, "
                "goal <= 50 MB); %s\n",
                f.nom, l.min, l.median, l.median - bosh, c.min, c.median, xotira, xotira - boshXotira,
                bench::loadAverage().c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  zarvo::setAllocatorPolicy();  // as the application's entry does
  // The application's log, in the home bench/services.sh made, is where the bench reads its steps.
  zarvo::VumraLog::faylniBer(zarvo::Yollar::log());
  sectionFigures(argc, argv);
  zarvo::test::TempDir papka;
  const fs::path katta = papka.path() / "million.json", yigirmaMing = papka.path() / "20000.json";
  tarixYoz(katta, 1000000);
  tarixYoz(yigirmaMing, 20000);
  const std::vector<Fayl> buzuqlar = buzuqFayllar(papka.path());
  storeFigures(katta);
  damagedStoreFigures(buzuqlar);
  if (!std::getenv("DISPLAY") || !std::getenv("PULSE_SERVER")) {
    std::printf("no DISPLAY or PULSE_SERVER: the application's figures need bench/history.sh\n");
    return 0;
  }
  const fs::path chegarada = papka.path() / "chegarada.json";
  chegaradagiTarix(chegarada);
  std::vector<Fayl> fayllar = {{"empty history", {}, 0},
                               {"20,000 rows", yigirmaMing, 200},
                               {"1,000,000 rows", katta, 200},
                               {"200 x 120 KiB", chegarada, 200}};
  fayllar.insert(fayllar.end(), buzuqlar.begin(), buzuqlar.end());
  applicationFigures(fayllar);
  return 0;
}
