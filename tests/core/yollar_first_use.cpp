// A fresh process for the Yollar tests: the support folder's one-time move happens at the first
// use in a process, and a test program that ran other tests before has made it long ago.
// Takes the home from the environment the test set up; prints what it saw, one fact a line.
//   yollar_first_use outside <data folder>   the getters outside the support folder first, then
//                                            saqlanmagan(): whether the former folder was there
//                                            before and after, and where saqlanmagan() points
//   yollar_first_use threads                 8 threads ask for hujjatlar() at once: how many found
//                                            the moved 199.json there
#include <atomic>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "core/yollar.h"

namespace fs = std::filesystem;
using namespace zarvo;

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "outside" && argc == 3) {
    const fs::path data = argv[2];
    Yollar::tizimModellari();
    Yollar::eskiModellar();
    Yollar::log();
    std::cout << "former folder before: " << fs::exists(data / Yollar::eskiPapkaNomi) << "\n";
    const fs::path p = Yollar::saqlanmagan();
    std::cout << "saqlanmagan: " << p.string() << "\n"
              << "a.wav there: " << fs::exists(p / "a.wav") << "\n"
              << "former folder after: " << fs::exists(data / Yollar::eskiPapkaNomi) << "\n";
    return 0;
  }
  if (mode == "threads" && argc == 2) {
    std::atomic<int> seen{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
      threads.emplace_back([&] {
        if (fs::exists(Yollar::hujjatlar() / "199.json")) ++seen;
      });
    for (auto& t : threads) t.join();
    std::cout << "199.json seen by " << seen.load() << " of 8\n";
    return 0;
  }
  std::cerr << "usage: yollar_first_use outside <data folder> | threads\n";
  return 2;
}
