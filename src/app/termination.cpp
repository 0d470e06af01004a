/*
 * Turns a termination signal or a lost X connection into one byte on a socket pair. A notifier on
 * the reading end wakes the Qt loop, which runs xUzildi or the ordinary quit.
 */
#include "app/termination.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#include "platform/qt/qt_ilova.h"

namespace zarvo {
namespace {

int signalPipe[2] = {-1, -1};

constexpr char kSignal = 1;
constexpr char kXLost = 2;

void yoz(char byte) {
  if (signalPipe[1] < 0) return;
  [[maybe_unused]] auto n = ::write(signalPipe[1], &byte, 1);
}

void onSignal(int) { yoz(kSignal); }

}  // namespace

void quitOnTerminationSignals(std::function<void()> xUzildi) {
  // On failure no handler is installed, so both signals keep the action they had.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [xUzildi = std::move(xUzildi)] {
    char byte = 0;
    [[maybe_unused]] auto n = ::read(signalPipe[0], &byte, 1);
    // A lost connection without a callback, or a failed read that leaves byte at 0, takes the
    // ordinary quit.
    if (byte == kXLost && xUzildi) xUzildi();
    else ilovadanChiq();
  });
  struct sigaction sa{};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
}

void reportXConnectionLost() { yoz(kXLost); }

}  // namespace zarvo
