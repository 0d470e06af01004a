// Waking from sleep: logind's PrepareForSleep(false) signal on the system bus
// (org.freedesktop.login1.Manager at /org/freedesktop/login1).
//
// The job given runs on the main thread each time the machine has woken. Without the bus or
// logind nothing ever runs and ulandimi() is false; that is not an error. Needs a running Qt event
// loop; construct and destroy on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace zarvo {

class LogindUygonishUlanishi;

class LogindUygonish {
 public:
  // busManzili: the address of a bus to use instead of the system bus (tests).
  explicit LogindUygonish(std::function<void()> uygondi, const std::string& busManzili = {});
  ~LogindUygonish();
  LogindUygonish(const LogindUygonish&) = delete;
  LogindUygonish& operator=(const LogindUygonish&) = delete;

  // Listening for the signal.
  bool ulandimi() const;

 private:
  std::unique_ptr<LogindUygonishUlanishi> ulanish_;
};

// The same for the rest of the application's life: the listener belongs to the QCoreApplication.
void uygonishdaBajar(std::function<void()> uygondi);

}  // namespace zarvo
