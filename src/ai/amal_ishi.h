// AmalIshi: runs one action of the catalogue over a text through the chosen provider.
//
// The text is cut into chunks of whole paragraphs of at most 3,000 words (paragrafBolaklari). One
// chunk is one request; several are condensed one by one with the map-stage prompt and then sent
// once joined (a collecting action, Amal::yiguvchi), or sent one after another with "\n\n" between
// their answers (any other action). Requests never overlap. The provider is read once when the run
// starts; base address, model and key again before every request.
//
// bajar() is called on the main thread and returns at once. Missing settings or a text without a
// paragraph call onXato before it returns, and it gives null. Otherwise the run goes to the worker
// group; onDelta gets the visible text in order, in pieces (a piece may join several of the
// provider's: at most one waits in the main queue, so a slow reader never lets it grow), and then
// exactly one of onTayyor (the whole answer, never empty) and onXato, all on the main queue. A
// cancel through the handle, or the group's stop(), ends the run with bekorQilindi
// (kBekorQilindiMatni) unless its last request had already finished. The run holds what it needs,
// so the runner may go before it; the group may not.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/amal.h"
#include "ai/kalitlar.h"
#include "ai/llm_mijoz.h"
#include "core/result.h"
#include "core/worker_group.h"

namespace zarvo {

// Where a run reads its provider and connection values (the application's: LLMSozlama's).
struct UlanishManbai {
  std::function<std::optional<Provayder>()> tanlangan;
  // Asked on the main thread as a run starts: it must not wait on the keyring (the application's
  // answers from what the keyring said last; a run whose key then reads empty ends as kalitYoq).
  std::function<bool()> sozlanganmi;
  std::function<std::string()> baseURL;
  std::function<std::string()> model;
  std::function<Result<std::string, Kalitlar::Xato>()> kalit;

  // The names of the seams left empty; none in a usable set.
  std::vector<std::string> bosJoylar() const;
};

// Why a run gave no answer; the error's text is what the user is shown.
enum class AmalXatosi {
  kalitYoq,      // no provider chosen, or its settings are incomplete
  kalitOqilmadi, // the keyring could not be read (Kalitlar::oqishXabari)
  matnBosh,      // the text holds no paragraph
  provayder,     // the provider or the network failed (LLMXato's message)
  bekorQilindi,  // cancelled
};

// A started run; cancel() may be called from any thread, any number of times.
class AmalVazifasi {
 public:
  AmalVazifasi() : bekor_(std::make_shared<HttpCancel>()) {}
  void bekorQil() { bekor_->cancel(); }
  bool bekorQilinganmi() const { return bekor_->cancelled(); }

 private:
  friend class AmalIshi;
  std::shared_ptr<HttpCancel> bekor_;
};

class AmalIshi {
 public:
  // Takes the text by value: a whole answer may be 32 MiB, and it is moved, never copied, to the caller.
  using MatnFn = std::function<void(std::string)>;
  using XatoFn = std::function<void(const Error<AmalXatosi>&)>;

  static constexpr int kMaxSoz = 3000;

  // Throws std::invalid_argument naming the empty seams of manba, or "mijoz" when it is null.
  // ishchilar must outlive every run (stop and join it before it goes).
  AmalIshi(std::shared_ptr<const ChatMijoz> mijoz, UlanishManbai manba, WorkerGroup& ishchilar);

  std::shared_ptr<AmalVazifasi> bajar(const Amal& amal, const std::string& matn, MatnFn onDelta, MatnFn onTayyor,
                                      XatoFn onXato) const;

  // Paragraphs are separated by "\n\n" and trimmed; words are runs between U+0020. A group closes
  // before a paragraph that would take it past maxSoz; a longer paragraph is a group of its own.
  // Groups are their paragraphs joined by "\n\n"; no paragraph gives no group.
  static std::vector<std::string> paragrafBolaklari(std::string_view matn, int maxSoz = kMaxSoz);

 private:
  std::shared_ptr<const ChatMijoz> mijoz_;
  UlanishManbai manba_;
  WorkerGroup& ishchilar_;
};

}  // namespace zarvo
