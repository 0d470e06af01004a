// Yangilovchi: the update controller. It drives the updater (update/updater.h) as its delegate and
// steers it with the maker's signed update policy, which can demand a minimum version within a
// grace period: while a demand runs it fetches the policy every hour, checks for the update at once
// and keeps a banner in the main window with the hours left; once the grace period is over,
// bloklanganmi() is true and dictation is refused until the demanded version runs. After an update
// it greets the user once. A downloaded update is installed at an idle moment or when the user asks.
//
// Schedule: the first check 60 s after boshla() (10 s under a demand), again on every wake from
// sleep; an hourly timer fetches the policy when due. The policy is due a day after the later of the
// last accepted answer and the last attempt, or at once under a demand while no install waits. The
// feed check is due a day after the feed last loaded (or when the clock went back). A failed cycle
// is retried after 900, 3,600 and 14,400 s. A waiting install is tried every 30 s.
//
// Without an updater (no feed address or key in the build, or a copy outside the per-user install
// layout) the controller is inactive, but a stored demand still shows its banner, and with a valid
// key the policy is still fetched on the same schedule, so a demand can never block dictation
// without the user being told, and a lifted demand is noticed.
//
// Settings (Defaults): "yangilanish.oxirgiIshlaganVersiya", ".kutilganVersiya", ".kutilganIzoh",
// ".oxirgiMuvaffaqiyat", ".siyosatMuvaffaqiyat", ".kanal" (read only: "sinov" is the test channel),
// ".majburiyMin", ".majburiyMuhlat", ".majburiyKorilgan".
//
// Main thread only. The policy request runs on a worker thread and hands its answer back through
// the main queue; timers, banner actions and answers hold the controller weakly. Destroying the
// controller cancels a request in flight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "update/banner_xabar.h"
#include "core/clock.h"
#include "core/defaults.h"
#include "core/liveness.h"
#include "core/serial_queue.h"
#include "net/http_client.h"
#include "core/taymer.h"
#include "update/updater.h"
#include "update/siyosat_manifest.h"
#include "update/yangilanish_siyosati.h"

namespace zarvo {

class Yangilovchi final : public UpdaterDelegate {
 public:
  // The build, the stores and the clocks the controller works with.
  struct Qismlari {
    Defaults* sozlamalar = nullptr;
    const Clock* soat = nullptr;
    Rejalashtiruvchi rejalashtir;
    std::string joriyVersiya;
    std::string feedManzili;         // the update feed; empty when the build has none
    std::string ochiqKalit;          // Base64 of the 32-byte Ed25519 key; empty when none
    // statistika: origin of the policy and the test feed; yuklash: where the policy's files may lie.
    YangilanishSiyosati::Serverlar serverlar;
    std::string saytManzili;         // the maker's web site
    // Calls the given job on every wake from sleep, on the main thread, for the life of the process.
    std::function<void(std::function<void()>)> uygonishniKuzat;
    // Makes the updater; null when this build has none.
    std::function<std::unique_ptr<Updater>(UpdateUserDriver&, UpdaterDelegate&)> updaterYarat;

    // The names of the seams left empty (the build's addresses and key may be); none in a usable set.
    std::vector<std::string> bosJoylar() const;
  };

  // What the controller needs of higher layers; the entry fills it before boshla(). An empty
  // test counts as false, an empty action does nothing.
  struct Ulanish {
    UpdateUserDriver* haydovchi = nullptr;           // the update window
    std::function<bool()> diktovkaFaol;              // recording or recognising
    std::function<std::optional<double>()> oxirgiFaollik;  // monotonic time of dictation activity
    std::function<bool()> studiyaIshlayapti;         // a studio file job runs
    std::function<bool()> tarjimaBand;               // a translation runs
    std::function<bool()> modalOchiq;                // a modal window is open
    std::function<void(const std::string&, double)> overlay;  // timed overlay message
    std::function<void(BannerXabar)> bannerBor;      // main window: show the update banner
    std::function<void()> bannerYoq;                 // main window: drop a banner without key
    std::function<void(const std::string&)> manzilniOch;  // open an address in the browser

    // The names of the members left empty; none in the running application's set.
    std::vector<std::string> bosJoylar() const;
  };

  // Both throw std::invalid_argument when a seam of sozlama is empty.
  explicit Yangilovchi(Qismlari sozlama);
  Yangilovchi(Qismlari sozlama, Ulanish ulanish);
  ~Yangilovchi() override;
  Yangilovchi(const Yangilovchi&) = delete;
  Yangilovchi& operator=(const Yangilovchi&) = delete;

  Ulanish ulanish;

  // Starts the controller; call once.
  void boshla();
  // The updater runs.
  bool faolmi() const { return updater_ != nullptr; }
  // The last time the feed loaded, seconds since 1970.
  std::optional<double> oxirgiMuvaffaqiyat() const;
  // A check the user asked for.
  void hozirTekshir();
  // The mandatory state now, from the stored demand and the clock.
  YangilanishSiyosati::Qaror majburiyHolat() const;
  bool bloklanganmi() const { return majburiyHolat() == YangilanishSiyosati::Qaror::blokla; }
  // The digest of an item's release notes (or of its title).
  static std::string qisqaIzoh(const UpdateItem& item);

  // The policy address for the chosen channel.
  std::string siyosatManzili() const;
  // A policy request is in flight.
  bool siyosatKetyaptimi() const { return siyosatKetyapti_; }
  // An install waits for an idle moment.
  bool ornatishKutmoqda() const { return static_cast<bool>(ornatishBloki_); }

  // UpdaterDelegate.
  std::optional<std::string> feedURLString() override;
  void didFinishLoadingFeed() override;
  void didFinishUpdateCycle(const std::optional<UpdateError>& xato) override;
  bool willInstallUpdateOnQuit(const UpdateItem& item, std::function<void()> installNow) override;

  static constexpr double kBoshlashKechikishi = 60;
  static constexpr double kMajburiyBoshlashKechikishi = 10;
  static constexpr double kSoatOraligi = 3600;
  static constexpr double kBoshPaytOraligi = 30;
  static constexpr double kSiyosatMuddati = 15;
  // A signed policy is small; a longer answer is dropped as soon as it passes this.
  static constexpr std::size_t kSiyosatChegarasi = 64 << 10;

 private:
  void salomlash(const std::string& v);
  void kerakBolsaTekshir(const std::string& sabab);
  void siyosatniKerakBolsaTekshir();
  void siyosatniTekshir();
  void siyosatKeldi(const HttpResponse& javob, const std::string& kalit);
  void majburiyniQolla();
  BannerXabar majburiyBanner(YangilanishSiyosati::Qaror holat);
  void talabniTozala();
  void bannerniYangila();
  void hozirOrnat();
  void boshPaytniKut();
  bool tekshiraOladimi() const;
  bool ketyaptimi() const;
  bool rost(const std::function<bool()>& f) const { return f && f(); }
  // Runs job with this controller if it still exists.
  std::function<void()> zaif(std::function<void(Yangilovchi&)> ish);

  Qismlari q_;
  std::unique_ptr<Updater> updater_;
  int ketmaKetXato_ = 0;
  std::unique_ptr<Taymer> qaytaTaymer_;
  std::unique_ptr<Taymer> boshlashTaymer_;
  std::unique_ptr<Taymer> soatTaymer_;
  std::function<void()> ornatishBloki_;
  std::optional<double> kutishBoshlandi_;  // monotonic
  std::unique_ptr<Taymer> boshPaytTaymer_;
  std::optional<std::string> ochiqKalit_;
  bool siyosatKetyapti_ = false;
  std::optional<double> siyosatOxirgiUrinish_;  // wall clock
  std::optional<std::string> oxirgiXato_;
  Liveness tirik_;
  HttpCancel bekor_;
  SerialQueue sessiya_;  // last: it stops first, while the rest still stands
};

}  // namespace zarvo
