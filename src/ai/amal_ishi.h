// AmalIshi: runs one action of the catalogue over a text through the chosen provider.
//
// The text is cut into chunks of whole paragraphs of at most 3,000 words (paragrafBolaklari). One
// chunk is one request; several are condensed one by one with the map-stage prompt and then sent
// once joined (a collecting action, Amal::yiguvchi), or sent one after another with "\n\n" between
// their answers (any other action). Requests never overlap. The provider is read once when the run
// starts; base address, model and key again before every request.
//
// bajar() is called on the main thread and returns at once. Missing settings or a text without a
// paragraph call onXato before it returns, and it gives null. Otherwise the run goes on a thread of
// its own; onDelta gets each visible piece in order and then exactly one of onTayyor (the whole
// answer, never empty) and onXato (an Uzbek message), all on the main queue. A cancel through the
// handle ends the run with "Bekor qilindi." unless its last request had already finished.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/amal.h"
#include "ai/llm_mijoz.h"

namespace zarvo {

// Where a run reads its provider and connection values; standart() reads LLMSozlama.
struct UlanishManbai {
  std::function<std::optional<Provayder>()> tanlangan;
  std::function<bool()> sozlanganmi;
  std::function<std::string()> baseURL;
  std::function<std::string()> model;
  std::function<std::string()> kalit;

  static UlanishManbai standart();
};

// A started run; cancel() may be called from any thread, any number of times.
class AmalVazifasi {
 public:
  AmalVazifasi() : bekor_(std::make_shared<HttpCancel>()) {}
  void cancel() { bekor_->cancel(); }
  bool cancelled() const { return bekor_->cancelled(); }

 private:
  friend class AmalIshi;
  std::shared_ptr<HttpCancel> bekor_;
};

class AmalIshi {
 public:
  using MatnFn = std::function<void(const std::string&)>;

  static constexpr int kMaxSoz = 3000;

  // A runner with a new LLMMijoz over LLMSozlama.
  AmalIshi();
  AmalIshi(std::shared_ptr<const ChatMijoz> mijoz, UlanishManbai manba);

  std::shared_ptr<AmalVazifasi> bajar(const Amal& amal, const std::string& matn, MatnFn onDelta, MatnFn onTayyor,
                                      MatnFn onXato) const;

  // Paragraphs are separated by "\n\n" and trimmed; words are runs between U+0020. A group closes
  // before a paragraph that would take it past maxSoz; a longer paragraph is a group of its own.
  // Groups are their paragraphs joined by "\n\n"; no paragraph gives no group.
  static std::vector<std::string> paragrafBolaklari(std::string_view matn, int maxSoz = kMaxSoz);

 private:
  std::shared_ptr<const ChatMijoz> mijoz_;
  UlanishManbai manba_;
};

}  // namespace zarvo
