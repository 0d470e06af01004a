// Keys when the Secret Service stops answering (gnome-keyring-daemon stopped with SIGSTOP on a private
// session bus): each caller waits its own limit, not the limits of the calls queued ahead of it, and
// the keyring's stop at quit lets every caller go and ends the thread. Its own program: the stop is
// for the rest of the process.
#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <vector>
#include <cstdio>

#include "ai/kalitlar.h"
#include "support/private_keyring.h"

namespace zarvo {
namespace {

using Soat = std::chrono::steady_clock;

double otdi(Soat::time_point boshi) { return std::chrono::duration<double>(Soat::now() - boshi).count(); }

// How many of this process's threads bear the name.
long iplar(const std::string& nomi) {
  long soni = 0;
  DIR* d = ::opendir("/proc/self/task");
  if (!d) return -1;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
    std::string nom;
    std::getline(comm, nom);
    if (nom == nomi) ++soni;
  }
  ::closedir(d);
  return soni;
}

struct Javob {
  Result<std::string, Kalitlar::Xato> kalit;
  double soniya;
};

std::future<Javob> oqiFonda() {
  return std::async(std::launch::async, [] {
    const auto boshi = Soat::now();
    auto kalit = Kalitlar::oqi("openai");
    return Javob{std::move(kalit), otdi(boshi)};
  });
}

TEST(KalitlarJavobsiz, EveryCallerWaitsItsOwnLimitAndTheQuitLetsEveryoneGoAndEndsTheThread) {
  test::PrivateKeyring keyring;
  ASSERT_TRUE(Kalitlar::saqla("openai", "sk-bir"));
  ASSERT_EQ(Kalitlar::oqi("openai").value_or("xato"), "sk-bir");
  ASSERT_EQ(iplar("keyring"), 1);
  keyring.pauseSecretService();

  // Four callers at once, as three workers and the window: one keyring thread runs them one at a
  // time, yet none waits for the ones ahead of it.
  std::vector<std::future<Javob>> javoblar;
  for (int i = 0; i < 4; ++i) javoblar.push_back(oqiFonda());
  for (auto& j : javoblar) {
    const Javob javob = j.get();
    ASSERT_FALSE(javob.kalit);
    EXPECT_EQ(javob.kalit.error().kind, Kalitlar::Xato::javobYoq);
    EXPECT_LT(javob.soniya, 1.5 * Kalitlar::kChegaraSoniya);
    std::printf("a wait behind a stuck keyring ended after %.2f s\n", javob.soniya);
  }

  // The service answering again, so do the calls; the keyring's thread has nothing left over.
  keyring.resumeSecretService();
  ASSERT_EQ(Kalitlar::oqi("openai").value_or("xato"), "sk-bir");

  // At quit every call ends within a short limit from then, whenever it came: a key handed over
  // is still stored, a call waiting on the stuck service ends there instead of at its own limit.
  const auto boshi = Soat::now();
  Kalitlar::muddatniQisqartir(2);
  EXPECT_TRUE(Kalitlar::saqla("openai", "sk-uch"));
  keyring.pauseSecretService();
  auto birinchi = oqiFonda();
  auto ikkinchi = oqiFonda();
  for (auto* j : {&birinchi, &ikkinchi}) {
    const Javob javob = j->get();
    ASSERT_FALSE(javob.kalit);
    EXPECT_EQ(javob.kalit.error().kind, Kalitlar::Xato::javobYoq);
  }
  EXPECT_LT(otdi(boshi), Kalitlar::kChegaraSoniya / 2);

  // Then the thread ends: no keyring thread is left to run anything after main returns.
  Kalitlar::toxtat();
  EXPECT_EQ(iplar("keyring"), 0);

  // Later calls answer at once without a thread.
  keyring.resumeSecretService();
  const auto keyin = Kalitlar::saqla("openai", "sk-ikki");
  ASSERT_FALSE(keyin);
  EXPECT_EQ(keyin.error().kind, Kalitlar::Xato::yopildi);
  EXPECT_EQ(iplar("keyring"), 0);
}

}  // namespace
}  // namespace zarvo
