// DesktopNotifier: a notice shown by the desktop's notification server, over the session bus
// (org.freedesktop.Notifications at /org/freedesktop/Notifications, its Notify method).
//
// notify() sends one notice from the application "Zarvo" with the icon "zarvo" and returns at once;
// the server answers later. A desktop without a session bus or a notification server shows nothing:
// the failure is logged ("bildirishnoma koʻrsatilmadi: " and the bus's words), not returned, since
// no caller waits on a notice. The answer needs a running Qt event loop; construct, call and destroy
// on the main thread, while the QCoreApplication lives.
#pragma once

#include <memory>
#include <string>

namespace zarvo {

class DesktopNotifierConnection;

class DesktopNotifier {
 public:
  // busAddress: the address of a bus to use instead of the session bus (tests).
  explicit DesktopNotifier(const std::string& busAddress = {});
  ~DesktopNotifier();
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  void notify(const std::string& summary, const std::string& body);

 private:
  std::unique_ptr<DesktopNotifierConnection> connection_;
};

}  // namespace zarvo
