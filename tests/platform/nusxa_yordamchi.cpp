// A stand-in for the application in the second-copy tests: "nusxa_yordamchi FOLDER ARGS...".
// A newer copy applies the start-up rule, prints "ikkinchi" and exits 0. The first copy prints
// "tayyor" once it listens, then one line per request ("oldinga", or "fayllar:" + paths joined by
// '|'), until it is killed.
#include <cstdio>
#include <string>

#include "core/yollar.h"
#include "platform/single_instance.h"
#include "support/test_main_loop.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  zarvo::test::TestMainLoop loop;
  zarvo::YagonaNusxa nusxa(argv[1], zarvo::Yollar::ishVaqtiZaxira());
  if (nusxa.ortiqchaNusxaChiqsin(zarvo::BuyruqQatori::tahlil(argc - 1, argv + 1))) {
    std::printf("ikkinchi\n");
    return 0;
  }
  nusxa.tingla([](zarvo::NusxaSorovi s) {
    std::string line = s.fayllar.empty() ? "oldinga" : "fayllar:";
    for (size_t i = 0; i < s.fayllar.size(); ++i) line += (i ? "|" : "") + s.fayllar[i];
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  });
  std::printf("tayyor\n");
  std::fflush(stdout);
  loop.runUntil([] { return false; }, 1e9);
  return 0;
}
