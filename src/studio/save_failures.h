// SaveFailures: which texts of which documents the disk refused, with no write of them or of a
// newer text gone through since, and the pace of alerts about documents not on screen: at most one
// per document every kAlertIntervalS seconds of the clock's monotonic time. A plain value of the
// studio section; one thread.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>

#include "core/clock.h"
#include "studio/hujjat.h"

namespace zarvo {

class SaveFailures {
 public:
  static constexpr double kAlertIntervalS = 60;

  // soat must outlive this object.
  explicit SaveFailures(const Clock& soat) : soat_(soat) {}

  // A write of the document's text of kind tur ended: on disk, or refused.
  void ended(const std::string& id, MatnTuri tur, bool onDisk);
  // True while a text of the document the disk refused is not on disk.
  bool unsaved(const std::string& id) const;
  // True when no alert about the document was given in the last kAlertIntervalS; the answer true
  // counts as the alert given now.
  bool takeAlert(const std::string& id);

 private:
  const Clock& soat_;
  std::set<std::pair<std::string, MatnTuri>> refused_;
  std::map<std::string, double> lastAlert_;
};

}  // namespace zarvo
