/*
 * Keeps the (document, text kind) pairs whose latest write failed and, independently of them, the
 * time of each document's last granted alert.
 */
#include "studio/save_failures.h"

namespace zarvo {

void SaveFailures::ended(const std::string& id, MatnTuri tur, bool onDisk) {
  if (onDisk)
    refused_.erase({id, tur});
  else
    refused_.insert({id, tur});
}

bool SaveFailures::unsaved(const std::string& id) const {
  return refused_.contains({id, MatnTuri::chiroyli}) || refused_.contains({id, MatnTuri::xom});
}

bool SaveFailures::takeAlert(const std::string& id) {
  const double hozir = soat_.monotonic();
  auto [it, yangi] = lastAlert_.try_emplace(id, hozir);
  if (yangi) return true;
  // A refusal leaves the stored time alone, so frequent asking delays nothing: granted at 100,
  // refused at 130, granted again at 160.
  if (hozir - it->second < kAlertIntervalS) return false;
  it->second = hozir;
  return true;
}

}  // namespace zarvo
