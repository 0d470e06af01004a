// The update controller and updater of the running application, as the entry builds them: the
// given settings store, real clocks, the main loop's timers, logind's wake signal, the given feed, key
// and servers (the build's, or a test's loopback server), the per-user install layout of the
// program that starts this copy (Yollar::dastur()) and Qt's quit. The archive's download, check and
// unpacking run through uzunFon, a pool for long jobs (they hold a worker for minutes). Main thread,
// once a QApplication exists.
#pragma once

#include "update/linux_updater.h"
#include "update/yangilovchi.h"

namespace zarvo {

// Where updates come from: the feed, the policy's key and the maker's servers. Empty feed or key:
// this copy does not update itself.
struct YangilanishManbai {
  std::string feed;
  std::string ochiqKalit;  // Base64 of the Ed25519 key
  YangilanishSiyosati::Serverlar serverlar;

  // The build's configuration.
  static YangilanishManbai qurilishdan();
};

Yangilovchi::Qismlari yangilovchiQismlari(const YangilanishManbai& manba, FonIsh uzunFon, Defaults& sozlamalar);
LinuxUpdater::Qismlari linuxUpdaterQismlari(const YangilanishManbai& manba, FonIsh uzunFon);

}  // namespace zarvo
