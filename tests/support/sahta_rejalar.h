// The one fake of the main loop's timers (core/taymer.h) for tests. It fires jobs as the test moves a
// ManualClock: otkaz(s) advances the clock to each due timer in turn, runs it, and ends at s seconds
// later. A job may end its own timer or start others. rejalashtirildi, when set, hears every new
// timer's interval as it is made.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/clock.h"
#include "core/taymer.h"

namespace zarvo::test {

class SahtaRejalar {
 public:
  struct Yozuv {
    double vaqt;
    double oraliq;
    bool takror;
    std::function<void()> ish;
    bool tirik = true;
  };

  explicit SahtaRejalar(ManualClock& soat) : soat_(soat) {}

  Rejalashtiruvchi rejalashtiruvchi() {
    return [this](double soniya, bool takror, std::function<void()> ish) -> std::unique_ptr<Taymer> {
      auto y = std::make_shared<Yozuv>(Yozuv{soat_.monotonic() + soniya, soniya, takror, std::move(ish)});
      yozuvlar_.push_back(y);
      if (rejalashtirildi) rejalashtirildi(soniya);
      return std::make_unique<Tutqich>(y);
    };
  }

  std::function<void(double soniya)> rejalashtirildi;

  // Timers still scheduled, with their intervals.
  std::vector<double> faolOraliqlar() const {
    std::vector<double> natija;
    for (const auto& y : yozuvlar_) {
      if (y->tirik) natija.push_back(y->oraliq);
    }
    return natija;
  }

  // Live timers of this interval.
  int tirik(double oraliq) const {
    const auto v = faolOraliqlar();
    return static_cast<int>(std::count(v.begin(), v.end(), oraliq));
  }

  void otkaz(double soniya) {
    double oxiri = soat_.monotonic() + soniya;
    for (;;) {
      std::shared_ptr<Yozuv> keyingi;
      for (const auto& y : yozuvlar_) {
        if (y->tirik && y->vaqt <= oxiri && (!keyingi || y->vaqt < keyingi->vaqt)) keyingi = y;
      }
      if (!keyingi) break;
      soat_.advance(std::max(0.0, keyingi->vaqt - soat_.monotonic()));
      if (keyingi->takror) keyingi->vaqt += keyingi->oraliq;
      else keyingi->tirik = false;
      std::function<void()> ish = keyingi->ish;
      ish();
    }
    soat_.advance(oxiri - soat_.monotonic());
  }

 private:
  struct Tutqich final : Taymer {
    explicit Tutqich(std::shared_ptr<Yozuv> y) : y(std::move(y)) {}
    ~Tutqich() override { y->tirik = false; }
    std::shared_ptr<Yozuv> y;
  };

  ManualClock& soat_;
  std::vector<std::shared_ptr<Yozuv>> yozuvlar_;
};

}  // namespace zarvo::test
