// DocumentActions: the AI action runs over the studio's documents, one at a time. It holds what the
// document page needs to know of a run: whether one goes, which action it is, the handle that
// cancels it, and whether the page still shows its result.
//
// boshla() hands a document's text to the runner (Qismlari::bajar); it refuses (false, nothing
// called) while a run goes. The page shows the run from boshla() until it tells sahifaAlmashdi()
// (it shows another text or another document); only meanwhile do the run's pieces reach bolak.
// The whole answer is stored with the document the run started on, whatever the page shows, by
// the store's own thread (an answer may be tens of megabytes); a failed write reaches saqlanmadi
// with that document's id, the action's name and the store's error. Every run ends in tugadi (band() is false by
// then), followed by xato when it failed while the page still showed it. A runner that refuses at
// once (no provider, an empty text) ends the run before boshla() returns.
//
// Throws std::invalid_argument naming the empty seams of its parts. Main thread only: the runner's
// callbacks arrive on the main queue, the store's failure is posted there. Once the object is gone
// nothing reaches its seams; an answer that arrives later is still stored.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ai/amal.h"
#include "ai/amal_ishi.h"
#include "core/liveness.h"
#include "core/result.h"
#include "studio/hujjat_ombori.h"

namespace zarvo {

class DocumentActions {
 public:
  struct Qismlari {
    // AmalIshi::bajar of the application's runner.
    std::function<std::shared_ptr<AmalVazifasi>(const Amal&, const std::string&, AmalIshi::MatnFn,
                                                AmalIshi::MatnFn, AmalIshi::XatoFn)>
        bajar;
    // Keeps the answers; it must outlive the runs' writes.
    HujjatOmbori* ombor = nullptr;
    // A piece of the answer for the page, in order.
    std::function<void(std::string parcha)> bolak;
    std::function<void()> tugadi;
    std::function<void(const Error<AmalXatosi>&)> xato;
    std::function<void(const std::string& hujjatId, const std::string& amalNomi, const Error<OmborXatosi>& sabab)>
        saqlanmadi;

    // The names of the seams left empty; none in a usable set.
    std::vector<std::string> bosJoylar() const;
  };

  explicit DocumentActions(Qismlari q);
  DocumentActions(const DocumentActions&) = delete;
  DocumentActions& operator=(const DocumentActions&) = delete;

  bool boshla(const Amal& amal, const std::string& hujjatId, const std::string& matn);
  // Asks the running run to stop; it ends through the runner's cancelled answer. Nothing when none goes.
  void bekorQil();
  // The page no longer shows the running result.
  void sahifaAlmashdi();

  bool band() const { return band_; }
  // The running action's menu title; the last one's after it ended.
  const std::string& amalNomi() const { return amalNomi_; }

 private:
  void tugat();

  Qismlari q_;
  bool band_ = false;
  // Counts what the page showed: a run's pieces go to the page while this is still the run's.
  int sahifa_ = 0;
  std::shared_ptr<AmalVazifasi> vazifa_;
  std::string amalNomi_;
  Liveness tirik_;  // last: the runner's and the store's answers check it
};

}  // namespace zarvo
