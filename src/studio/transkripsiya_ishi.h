// TranskripsiyaIshi: the studio's file-transcription job. For now only the process-wide flag that
// such a job runs, which dictation, the kept-audio retry and the update controller read before they
// start work of their own, and the name of the notification posted when a job ends.
//
// The flag lives under the job type's own lock, so any thread may read or write it.
#pragma once

#include <mutex>

namespace zarvo {

// Posted on the main queue once at the end of every studio file job (finished, failed or
// cancelled), after the running flag was cleared.
inline constexpr const char* studiyaIshTugadi = "studiyaIshTugadi";

class TranskripsiyaIshi {
 public:
  // True while a studio file job runs.
  static bool ishlayapti();
  static void setIshlayapti(bool qiymat);

 private:
  static std::mutex holatLock;
  static bool ishlayapti_;
};

}  // namespace zarvo
