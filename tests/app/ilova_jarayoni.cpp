#include "app/ilova_jarayoni.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "core/atomic_file.h"
#include "core/clock.h"
#include "core/defaults.h"
#include "core/yollar.h"
#include "platform/x11/x11_test_clients.h"

extern char** environ;

namespace zarvo::test {

IlovaMuhiti::IlovaMuhiti(const std::string& mikrofon) {
  ::chmod(ishVaqti_.path().c_str(), 0700);
  env_.push_back(std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", ishVaqti_.path().string()));
  env_.push_back(std::make_unique<ScopedEnv>("QT_QPA_PLATFORM", "xcb"));
  for (const char* v : {"https_proxy", "HTTPS_PROXY", "http_proxy", "ALL_PROXY", "all_proxy"})
    env_.push_back(std::make_unique<ScopedEnv>(v, "http://127.0.0.1:9"));
  env_.push_back(std::make_unique<ScopedEnv>("no_proxy", std::nullopt));
  env_.push_back(std::make_unique<ScopedEnv>("NO_PROXY", std::nullopt));
  Defaults s(Yollar::sozlamalar());
  s.setBool("didOnboard", true);
  s.setDouble("oxirgiTekshiruv", Clock::system().wall());
  if (!mikrofon.empty()) s.setText("mic.uid", mikrofon);
}

namespace {

std::string pactl(const std::string& args) {
  std::string out;
  if (FILE* p = ::popen(("pactl " + args).c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

}  // namespace

PipeManba::PipeManba(const std::string& fifo) : nom_("zarvo_e2e_" + std::to_string(::getpid())) {
  modul_ = pactl("load-module module-pipe-source source_name=" + nom_ + " file=" + fifo +
                 " format=float32le rate=16000 channels=1");
}

PipeManba::~PipeManba() {
  if (!modul_.empty()) pactl("unload-module " + modul_);
}

IlovaJarayoni::IlovaJarayoni(const std::string& dastur, const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(dastur.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  if (::posix_spawn(&pid_, dastur.c_str(), nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
}

bool IlovaJarayoni::tirikmi() {
  if (pid_ < 0) return false;
  int status;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = -1;
    return false;
  }
  return true;
}

IlovaJarayoni::~IlovaJarayoni() {
  if (pid_ < 0) return;
  ::kill(pid_, SIGTERM);
  if (!waitFor([this] { return !tirikmi(); }, 10)) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}


bool logdaKut(const std::string& text, double soniya) {
  return waitFor([&] { return logMatni().find(text) != std::string::npos; }, soniya);
}

std::vector<std::string> oynaNomlari() {
  std::vector<std::string> nomlar;
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return nomlar;
  const Atom netNom = XInternAtom(dpy, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  Window ildiz, ota, *bolalar = nullptr;
  unsigned n = 0;
  if (XQueryTree(dpy, DefaultRootWindow(dpy), &ildiz, &ota, &bolalar, &n)) {
    for (unsigned i = 0; i < n; ++i) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(dpy, bolalar[i], &a) || a.map_state != IsViewable) continue;
      Atom tur;
      int format;
      unsigned long soni, qoldi;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(dpy, bolalar[i], netNom, 0, 1024, False, utf8, &tur, &format, &soni, &qoldi, &data) ==
              Success &&
          data) {
        nomlar.emplace_back(reinterpret_cast<char*>(data), soni);
        XFree(data);
      }
    }
    if (bolalar) XFree(bolalar);
  }
  XCloseDisplay(dpy);
  return nomlar;
}

void hotkeyBos() {
  TestKeyboard kb;
  kb.tap({XK_Control_L, XK_Alt_L, XK_d});
}

}  // namespace zarvo::test
