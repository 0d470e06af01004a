// TranskripsiyaIshi: the studio's file-transcription job. It measures one audio or video file, reads
// its audio as 16 kHz samples (whole up to `butun` seconds, else in chunks of `bolak` seconds plus a
// `oyna`-second window in which each chunk is cut at its quietest point), has the speech engine
// recognise each piece, and saves the segments (in file time) as a new document.
//
// One job runs in the process at a time: it holds the studio's place in the busy state
// (StudiyaBand) from boshla() until it ended. The work runs on a thread of its own,
// which keeps the job alive until it ends. Every callback and the "studiyaIshTugadi" notification
// arrive on the main queue; a started job posts the notification once, then calls exactly one of
// onTayyor and onXato. Progress never decreases and reaches 1.0 only when the last piece's
// recognition does. bekorQil() stops before the next chunk, packet or decoding step.
//
// onXato texts: "Boshqa fayl ustida ish ketmoqda. Tugashini kuting." (refused, nothing else happens),
// a MediaXato message, "Bekor qilindi.", the engine's failure text, "Faylda nutq aniqlanmadi." or
// "Diskka saqlab boʻlmadi. Joy yetarli boʻlmasligi mumkin.". One statistics record goes out when
// recognition came to an end ("ok", also when saving then fails, or "xato:nutq_yoq").
//
// Make jobs with std::make_shared. boshla() on the main thread; bekorQil() anywhere.
// The main thread must never wait for a job: the job waits for the main queue.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/apostrof.h"
#include "core/clock.h"
#include "engine/bandlik.h"
#include "engine/segment.h"
#include "studio/hujjat.h"

namespace zarvo {

// Posted on the main queue once at the end of every started studio job, before its final callback
// and after the job gave the engine back.
inline constexpr const char* studiyaIshTugadi = "studiyaIshTugadi";

class TranskripsiyaIshi final : public std::enable_shared_from_this<TranskripsiyaIshi> {
 public:
  // Recognises samples into segments timed from their start, like Whisper::transcribeSegments:
  // progress (whole percents), done and fail on the main queue, exactly one of done and fail.
  using Tani = std::function<void(std::vector<float> samples, std::function<void(int)> progress,
                                  std::function<bool()> bekor, std::function<void(std::vector<Segment>)> done,
                                  std::function<void(std::string)> fail)>;

  // What a job uses of the rest of the application.
  struct Muhit {
    Tani tani;
    // The studio's holder of the busy state; required.
    StudiyaBand* band = nullptr;
    // One usage record: seconds of audio, seconds of processing, outcome. May be empty.
    std::function<void(double ovoz_s, double ishlov_s, const std::string& natija)> statistika;
    // The apostrophe style of the cleaned text, read when the document is saved.
    std::function<Apostrof()> apostrof;
    const Clock* soat = &Clock::system();
  };

  struct Chegaralar {
    double butun = 5400;  // longest file recognised in one piece, seconds
    double bolak = 1800;  // chunk length
    double oyna = 30;     // window after each chunk within which it is cut
  };

  // The application's environment: Whisper::shared(), Prefs::apostrof and the real clock. The
  // entry fills band and statistika at start-up, before the first job.
  static Muhit& standart();

  explicit TranskripsiyaIshi(std::filesystem::path url);
  TranskripsiyaIshi(std::filesystem::path url, Muhit muhit);
  TranskripsiyaIshi(std::filesystem::path url, Muhit muhit, Chegaralar chegaralar);
  TranskripsiyaIshi(const TranskripsiyaIshi&) = delete;
  TranskripsiyaIshi& operator=(const TranskripsiyaIshi&) = delete;

  const std::filesystem::path url;

  // Set before boshla().
  std::function<void(double fraction, const std::string& matn)> onProgress;
  std::function<void(const Hujjat&)> onTayyor;
  std::function<void(const std::string&)> onXato;

  void boshla();
  void bekorQil();

 private:
  bool bekormi() const { return bekor_.load(); }
  std::function<bool()> bekorSoroqi() const;
  void ishla();
  std::optional<std::vector<Segment>> butunFayl(double d);
  std::optional<std::vector<Segment>> bolaklab(double d);
  std::optional<std::vector<Segment>> whisperGaBer(std::vector<float> samples, double boshi, double oxiri,
                                                   double umumiy, double siljish);
  void tugatish(std::vector<Segment> segmentlar, double d, double boshlanish);
  void progress(double fraction, const char* matn);
  void xato(std::string matn);
  void tugat();

  const Muhit muhit_;
  const Chegaralar chegaralar_;
  std::atomic<bool> bekor_{false};
  std::atomic<double> oxirgiProgress_{0};
};

}  // namespace zarvo
