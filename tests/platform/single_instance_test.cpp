#include "platform/single_instance.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

#include "build_info.h"
#include "core/main_queue.h"
#include "core/yollar.h"
#include "support/temp_home.h"
#include "support/test_main_loop.h"

extern char** environ;

namespace zarvo {
namespace {

using test::TempDir;

// One run of the helper program with its standard output and error captured line by line.
class Yordamchi {
 public:
  Yordamchi(const std::filesystem::path& papka, std::vector<std::string> args,
            const std::filesystem::path& cwd = std::filesystem::current_path()) {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    std::vector<std::string> all = {NUSXA_YORDAMCHI, papka.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, NUSXA_YORDAMCHI, &fa, nullptr, argv.data(), environ) != 0)
      throw std::runtime_error("spawn");
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~Yordamchi() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
    ::close(err_);
  }

  pid_t pid() const { return pid_; }

  // The next line of standard output; empty at end of output or after a long wait (a hang).
  std::string qator() {
    for (;;) {
      if (auto nl = outBuf_.find('\n'); nl != std::string::npos) {
        std::string line = outBuf_.substr(0, nl);
        outBuf_.erase(0, nl + 1);
        return line;
      }
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, 20000) <= 0) return {};
      char buf[512];
      ssize_t n = ::read(out_, buf, sizeof(buf));
      if (n <= 0) return {};
      outBuf_.append(buf, static_cast<size_t>(n));
    }
  }

  // Waits for the exit; the exit status, and standard error in xato.
  int kutibTur(std::string* xato = nullptr) {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    std::string e;
    char buf[512];
    ssize_t n;
    while ((n = ::read(err_, buf, sizeof(buf))) > 0) e.append(buf, static_cast<size_t>(n));
    if (xato) *xato = e;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void oldir() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  std::string outBuf_;
};

std::filesystem::path ishPapka(const TempDir& d) { return d.path() / "run"; }

TEST(YagonaNusxaJarayonlar, EskiNusxaIshlaydiYangisiXabarBeribChiqadi) {
  TempDir d;
  Yordamchi eski(ishPapka(d), {});
  ASSERT_EQ(eski.qator(), "tayyor");

  std::string xato;
  {
    Yordamchi yangi(ishPapka(d), {});
    EXPECT_EQ(yangi.qator(), "ikkinchi");
    EXPECT_EQ(yangi.kutibTur(&xato), 0);
  }
  EXPECT_NE(xato.find("[vumra] ikkinchi nusxa — chiqamiz (ishlab turgani: pid=" + std::to_string(eski.pid()) + ")"),
            std::string::npos)
      << xato;
  EXPECT_EQ(eski.qator(), "oldinga");

  // A launch at login does not bring the older copy forward: it sends nothing at all, so the next
  // line the older copy prints belongs to the launch after it.
  {
    Yordamchi login(ishPapka(d), {"--autostart"});
    EXPECT_EQ(login.qator(), "ikkinchi");
    EXPECT_EQ(login.kutibTur(), 0);
  }
  {
    Yordamchi fayllar(ishPapka(d), {"nutq.wav", "/media/video fayl.mp4", "--autostart"}, d.path());
    EXPECT_EQ(fayllar.qator(), "ikkinchi");
    EXPECT_EQ(fayllar.kutibTur(), 0);
  }
  EXPECT_EQ(eski.qator(), "fayllar:" + (d.path() / "nutq.wav").string() + "|/media/video fayl.mp4");
  EXPECT_EQ(::kill(eski.pid(), 0), 0);
}

TEST(YagonaNusxaJarayonlar, OldirilganEgasidanQulfQolmaydi) {
  TempDir d;
  {
    Yordamchi eski(ishPapka(d), {});
    ASSERT_EQ(eski.qator(), "tayyor");
    eski.oldir();
  }
  // The killed copy left its socket file behind; the lock went with the process.
  const auto soket = ishPapka(d) / (std::string(build::kBundleId) + ".sock");
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(soket)));

  Yordamchi keyingi(ishPapka(d), {});
  ASSERT_EQ(keyingi.qator(), "tayyor");
  Yordamchi yana(ishPapka(d), {});
  EXPECT_EQ(yana.qator(), "ikkinchi");
  EXPECT_EQ(yana.kutibTur(), 0);
  EXPECT_EQ(keyingi.qator(), "oldinga");
}

// Within one process a second open of the lock file is refused like another process would be,
// which lets the protocol be checked without spawning.
TEST(YagonaNusxa, SorovlarAsosiyNavbatdaKeladi) {
  TempDir d;
  test::TestMainLoop loop;
  std::vector<NusxaSorovi> kelgan;
  YagonaNusxa birinchi(ishPapka(d), d.path() / "zaxira");
  ASSERT_TRUE(birinchi.birinchimi());
  birinchi.tingla([&](NusxaSorovi s) {
    EXPECT_TRUE(isMainThread());
    kelgan.push_back(std::move(s));
  });

  struct stat st{};
  ASSERT_EQ(::stat((ishPapka(d) / (std::string(build::kBundleId) + ".sock")).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(ishPapka(d).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  YagonaNusxa ikkinchi(ishPapka(d), d.path() / "zaxira");
  ASSERT_FALSE(ikkinchi.birinchimi());
  EXPECT_EQ(ikkinchi.eskiPid(), ::getpid());
  const NusxaSorovi fayllar{{"/a/qator\nbilan.wav", "/b/ʻoʻzbekcha.mp3"}};
  EXPECT_TRUE(ikkinchi.yubor(fayllar));
  EXPECT_TRUE(ikkinchi.yubor(NusxaSorovi{}));
  // zarvo --toggle speaks to the first copy without being a copy of its own.
  EXPECT_TRUE(YagonaNusxa::toggleYubor(ishPapka(d), d.path() / "zaxira"));
  ASSERT_TRUE(loop.runUntil([&] { return kelgan.size() == 3; }));
  EXPECT_EQ(kelgan[0], fayllar);
  EXPECT_EQ(kelgan[1], NusxaSorovi{});
  EXPECT_EQ(kelgan[2], NusxaSorovi{.toggle = true});
}

// With no copy running, --toggle says so at once and leaves no copy behind: the next start is the
// first one.
TEST(YagonaNusxa, ToggleWithNoCopyRunning) {
  TempDir d;
  for (int i = 0; i < 2; ++i) {
    const auto r = YagonaNusxa::toggleYubor(ishPapka(d), d.path() / "zaxira");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, YagonaNusxa::ToggleXatosi::kelmadi);
    // The second time the lock file is there, left by the first start below.
    YagonaNusxa keyingi(ishPapka(d), d.path() / "zaxira");
    EXPECT_TRUE(keyingi.birinchimi());
  }
}

TEST(YagonaNusxa, NotanishYokiNisbiySorovRadEtiladi) {
  TempDir d;
  test::TestMainLoop loop;
  int kelgan = 0;
  YagonaNusxa birinchi(ishPapka(d), d.path() / "zaxira");
  birinchi.tingla([&](NusxaSorovi) { ++kelgan; });

  for (std::string xom : {std::string("fayllar\nnisbiy.wav", 19) + '\0', std::string("ochir\n"),
                          std::string("fayllar\n/nol-bilan-tugamagan")}) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const auto yol = (ishPapka(d) / (std::string(build::kBundleId) + ".sock")).string();
    std::memcpy(addr.sun_path, yol.c_str(), yol.size());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ASSERT_EQ(::send(fd, xom.data(), xom.size(), 0), ssize_t(xom.size()));
    ::shutdown(fd, SHUT_WR);
    char buf[8];
    EXPECT_EQ(::recv(fd, buf, sizeof(buf), 0), 0) << "no receipt for a refused request";
    ::close(fd);
  }
  // A good request after them still arrives, and alone.
  YagonaNusxa ikkinchi(ishPapka(d), d.path() / "zaxira");
  EXPECT_TRUE(ikkinchi.yubor(NusxaSorovi{}));
  ASSERT_TRUE(loop.runUntil([&] { return kelgan == 1; }));
  loop.runFor(0.05);
  EXPECT_EQ(kelgan, 1);
}

// $XDG_RUNTIME_DIR set to /tmp (or to another user's folder after su) is refused, and the
// per-user folder keeps the rule instead; two real processes, as two launches would be.
TEST(YagonaNusxaJarayonlar, RadEtilganIshVaqtiPapkasidaHamBittaNusxa) {
  TempDir d;
  ASSERT_EQ(::chmod(d.path().c_str(), 0755), 0);
  Yordamchi eski(d.path(), {});
  ASSERT_EQ(eski.qator(), "tayyor");
  Yordamchi yangi(d.path(), {});
  EXPECT_EQ(yangi.qator(), "ikkinchi");
  EXPECT_EQ(yangi.kutibTur(), 0);
  EXPECT_EQ(eski.qator(), "oldinga");
  EXPECT_TRUE(std::filesystem::exists(Yollar::ishVaqtiZaxira() / (std::string(build::kBundleId) + ".lock")));
}

TEST(YagonaNusxa, IkkalaPapkaOchiqBolsaYolgizIshlaydi) {
  TempDir d;
  ASSERT_EQ(::chmod(d.path().c_str(), 0755), 0);
  YagonaNusxa a(d.path(), d.path());
  YagonaNusxa b(d.path(), d.path());
  a.tingla([](NusxaSorovi) {});
  EXPECT_TRUE(a.birinchimi());
  EXPECT_TRUE(b.birinchimi());
  EXPECT_FALSE(std::filesystem::exists(d.path() / (std::string(build::kBundleId) + ".sock")));
  EXPECT_FALSE(b.ortiqchaNusxaChiqsin(BuyruqQatori{}));
}

TEST(YagonaNusxa, BuyruqQatori) {
  const char* argv[] = {"zarvo", "--autostart", "a.wav", "--boshqa", "/x/b.mp4", "./c/../d.ogg"};
  auto q = BuyruqQatori::tahlil(6, argv);
  EXPECT_TRUE(q.autostart);
  EXPECT_FALSE(q.toggle);
  const char* toggle[] = {"zarvo", "--toggle"};
  EXPECT_TRUE(BuyruqQatori::tahlil(2, toggle).toggle);
  const auto cwd = std::filesystem::current_path();
  EXPECT_EQ(q.fayllar, (std::vector<std::string>{(cwd / "a.wav").string(), "/x/b.mp4", (cwd / "d.ogg").string()}));
  const char* bosh[] = {"zarvo"};
  EXPECT_EQ(BuyruqQatori::tahlil(1, bosh).fayllar.size(), 0u);
  EXPECT_FALSE(BuyruqQatori::tahlil(1, bosh).autostart);
}

TEST(YagonaNusxa, IshVaqtiPapkasi) {
  TempDir d;
  {
    test::ScopedEnv run("XDG_RUNTIME_DIR", d.path().string());
    EXPECT_EQ(Yollar::ishVaqti(), d.path());
  }
  test::ScopedEnv nisbiy("XDG_RUNTIME_DIR", "run");
  test::ScopedEnv cache("XDG_CACHE_HOME", (d.path() / "cache").string());
  EXPECT_EQ(Yollar::ishVaqti(), d.path() / "cache" / "Zarvo" / "run");
}

}  // namespace
}  // namespace zarvo
