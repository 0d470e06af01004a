// TranskripsiyaIshi: the studio's file-transcription job. It measures one audio or video file, reads
// its audio as 16 kHz samples (whole up to `butun` seconds, else in chunks of `bolak` seconds plus a
// `oyna`-second window in which each chunk is cut at its quietest point), has the speech engine
// recognise each piece, and saves the segments (in file time) as a new document.
// The measured duration is not trusted for memory: no read spans more than the larger of
// (measured duration, when whole) and `bolak`, plus `oyna`; audio that goes on past a read's span
// is read on in chunks of `bolak` until it ends, so a file whose header claims 10 s but that holds
// hours is held a chunk at a time. A file that changes while the job reads it (cut short, written
// to, replaced or deleted: its FaylIzi differs after a read from the one taken before measuring)
// ends the job with the media error "Fayl ish davomida oʻzgardi yoki oʻchirildi." and no document.
//
// One job runs in the process at a time: it holds the studio's place in the busy state
// (StudiyaBand) from boshla() until it ended. The work runs in the worker group,
// which keeps the job alive until it ends. Every callback and the "studiyaIshTugadi" notification
// arrive on the main queue; a started job posts the notification once, then calls exactly one of
// onTayyor and onXato. Progress never decreases and reaches 1.0 only when the last piece's
// recognition does. The engine answers on the job's worker (Tani). bekorQil() and the group's
// stop() stop before the next chunk, packet or decoding step, and while the job waits for the
// engine as soon as the engine's wait looks (Whisper::kCancelPoll), also when the engine is busy
// with a dictation.
//
// An exception thrown while the job works (memory running out) ends it through onXato (media, the
// damaged-file message), never the process.
// onXato's kinds and texts: band "Boshqa fayl ustida ish ketmoqda. Tugashini kuting." (refused,
// nothing else happens), media (a MediaXato message), bekorQilindi (kBekorQilindiMatni), tanish (the
// engine's failure text), nutqYoq "Faylda nutq aniqlanmadi.", saqlanmadi "Diskka saqlab boʻlmadi.
// Joy yetarli boʻlmasligi mumkin.". One statistics record goes out when recognition came to an end
// ("ok", also when saving then fails, or "xato:nutq_yoq").
//
// Make jobs with std::make_shared. boshla() on the main thread; bekorQil() anywhere.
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
#include "core/result.h"
#include "core/worker_group.h"
#include "engine/bandlik.h"
#include "engine/segment.h"
#include "engine/whisper.h"
#include "studio/hujjat.h"
#include "studio/hujjat_ombori.h"
#include "studio/media.h"

namespace zarvo {

// Posted on the main queue once at the end of every started studio job, before its final callback
// and after the job gave the engine back.
inline constexpr const char* studiyaIshTugadi = "studiyaIshTugadi";

// Why a studio job made no document (see above).
enum class IshXatosi { band, media, bekorQilindi, tanish, nutqYoq, saqlanmadi };

class TranskripsiyaIshi final : public std::enable_shared_from_this<TranskripsiyaIshi> {
 public:
  // Recognises samples into segments timed from their start, like Whisper::transcribeSegments:
  // called on the job's worker, it returns the outcome there (bekorQilindi soon after bekor says
  // so); progress (whole percents) may come on any thread meanwhile.
  using Tani = std::function<Segmentlar(std::vector<float> samples, std::function<void(int)> progress,
                                        std::function<bool()> bekor)>;

  // What a job uses of the rest of the application; the entry fills every seam.
  struct Qismlari {
    Tani tani;
    // The studio's holder of the busy state.
    StudiyaBand* band = nullptr;
    // One usage record: seconds of audio, seconds of processing, outcome.
    std::function<void(double ovoz_s, double ishlov_s, const std::string& natija)> statistika;
    // The apostrophe style of the cleaned text, read when the document is saved.
    std::function<Apostrof()> apostrof;
    const Clock* soat = nullptr;
    // Where the work runs; it must outlive every job.
    WorkerGroup* ishchilar = nullptr;
    // Where the document is saved; it must outlive every job.
    HujjatOmbori* ombor = nullptr;

    // The names of the seams left empty; none in a usable set.
    std::vector<std::string> bosJoylar() const;
  };

  struct Chegaralar {
    double butun = 5400;  // longest file recognised in one piece, seconds
    double bolak = 1800;  // chunk length
    double oyna = 30;     // window after each chunk within which it is cut
  };

  // Throws std::invalid_argument naming the empty seams of muhit.
  TranskripsiyaIshi(std::filesystem::path fayl, Qismlari muhit);
  TranskripsiyaIshi(std::filesystem::path fayl, Qismlari muhit, Chegaralar chegaralar);
  TranskripsiyaIshi(const TranskripsiyaIshi&) = delete;
  TranskripsiyaIshi& operator=(const TranskripsiyaIshi&) = delete;

  const std::filesystem::path fayl;

  // Set before boshla().
  std::function<void(double fraction, const std::string& matn)> onProgress;
  std::function<void(const Hujjat&)> onTayyor;
  std::function<void(const Error<IshXatosi>&)> onXato;

  void boshla();
  void bekorQil();

 private:
  bool bekormi() const { return bekor_.load(); }
  std::function<bool()> bekorSoroqi() const;
  void ishla();
  Result<Hujjat, IshXatosi> hujjatYasa();
  using Bolaklar = Result<std::vector<Segment>, IshXatosi>;
  Bolaklar bolaklab(double d, const std::optional<FaylIzi>& iz);
  Bolaklar whisperGaBer(std::vector<float> samples, double boshi, double oxiri, double umumiy, double siljish);
  Result<Hujjat, IshXatosi> tugatish(std::vector<Segment> segmentlar, double d, double boshlanish);
  void progress(double fraction, const char* matn);
  void xato(IshXatosi tur, std::string matn);
  void tugat();

  const Qismlari q_;
  const Chegaralar chegaralar_;
  std::atomic<bool> bekor_{false};
  std::atomic<double> oxirgiProgress_{0};
};

}  // namespace zarvo
