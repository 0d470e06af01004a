// DiktovkaDavri: the dictation cycle: the hot key's toggle with its repeat filter and opening guard,
// the recording, the recognition, the finish (clean-up, insertion or the clipboard, the history
// entry), the kept audio of a failed recognition with its retry, and the idle unload of the speech
// model.
//
// The entry makes one from its parts (DiktovkaQismlari) and hands it to the AppDelegate, which
// reaches it from the tray, the menus and the shortcut. Everything here runs on the main thread,
// except the file work it hands to the worker (saving and reading kept audio). Callbacks from the
// microphone, the engine, timers and workers check its Liveness: once it is gone they do nothing
// (the busy state is still brought back).
//
// Intervals (the repeat filter, the opening guard, the too-short test) are measured on the
// monotonic clock, so a wall clock set back does not swallow key presses. Failures never raise a
// dialog: they become timed overlay messages and log lines.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/diktovka_qismlari.h"
#include "app/diktovka_tarixi.h"
#include "core/liveness.h"
#include "core/notifications.h"

namespace zarvo {

class DiktovkaDavri {
 public:
  // Cycle constants, in seconds unless named otherwise.
  static constexpr double kTakrorFiltri = 0.4;
  static constexpr double kOchishQoriqchisi = 10;
  static constexpr double kYozishChegarasi = 600;
  static constexpr float kJimlikChegarasi = 0.0005f;
  static constexpr double kJudaQisqa = 1.0;
  static constexpr std::size_t kQisqaBoshNatija = 8000;  // samples
  static constexpr double kBoshTurishMuddati = 180;
  static constexpr double kAvtoQaytaKechikishi = 3.0;
  // After a failed recognition: the reason shows this long, then where the kept audio is retried.
  static constexpr double kQaytaYoliKechikishi = 3.5;
  static constexpr const char* kQaytaYoliXabari = "Menyuda: «Saqlangan ovozni matnga oʻgirish»";
  // The same where the desktop has no tray: the main window's menu bar has the item.
  static constexpr const char* kQaytaYoliXabariTraysiz = "Fayl menyusida: «Saqlangan ovozni matnga oʻgirish»";

  // Throws std::invalid_argument naming the empty seams when qismlar is not complete.
  explicit DiktovkaDavri(DiktovkaQismlari qismlar);
  ~DiktovkaDavri();
  DiktovkaDavri(const DiktovkaDavri&) = delete;
  DiktovkaDavri& operator=(const DiktovkaDavri&) = delete;

  // Called whenever the number of kept recordings may have changed (the tray's retry item asks
  // again); may stay empty.
  std::function<void()> onSaqlanganOzgardi;
  // Whether a tray shows the status menu, as the delegate found when it opened the tray (until
  // then, as if it did): the hint after a kept recording names the menu that has the retry.
  bool trayBor = true;

  // The hot key, the tray's item or the window's card: starts a recording or stops the one running.
  void toggle();
  // A kept-audio run by hand (the menus' retry item).
  void qaytaUrinBosildi();
  // An automatic kept-audio run, unless dictation is busy or a studio job runs.
  void avtoQaytaUrin();
  // (Re)arms the 180 s timer that unloads the speech model.
  void boshTushirishniRejala();
  // How many kept recordings wait for a retry.
  std::size_t saqlanganSoni() const;
  // The application quits (every way it does: the menus, the tray, a signal, the X server gone): a
  // recording still running is stopped, and it or one still being recognised is kept as kept audio
  // for a later retry, unless it is silent. Written before it returns, on the calling thread.
  void chiqishdaSaqla();

  // For checks.
  bool boshlanyapti() const { return boshlanyapti_; }
  bool qaytaIshlanyapti() const { return qaytaIshlanyapti_; }

 private:
  struct QaytaYurish;

  // Recording.
  void yozishniBoshla();
  void mikrofonJavobi(const Recorder::Natija& natija);
  void yozishniToxtat();
  // Finishing.
  void transkripsiyaniYakunla(const std::string& text, const std::vector<float>& samples, int belgi);
  void ovozniSaqla(std::vector<float> samples, const std::string& sabab);
  // A text that could not be inserted: on the clipboard in plain, with the overlay saying so.
  void clipboardgaQoldir(const std::string& matn);
  // Kept-audio retry.
  void saqlanganlarniOgir(bool qolda);
  void faylniOgir(std::shared_ptr<QaytaYurish> yurish, std::size_t i);
  void yurishniTugat(const std::shared_ptr<QaytaYurish>& yurish);
  void saqlanganOzgardi();

  DiktovkaBand& band() const;
  bool studiyaIshlayapti() const;
  // Adds the entry to the history on the store's thread; then, on the main thread, hands it to the
  // window's list when it was written, or tells the window and the log (with the store's reason)
  // when it was not, and gives tugadi the outcome. Nothing happens on the main thread once the cycle
  // is gone; the write itself is made all the same.
  void tarixgaQosh(DiktovkaYozuvi yozuv, std::function<void(const DiktovkaTarixi::Natija&)> tugadi);
  double hozir() const { return q_.soat->monotonic(); }

  DiktovkaQismlari q_;
  Overlay& overlay_;
  std::unique_ptr<Taymer> boshTaymer_;
  std::optional<double> oxirgiToggle_;
  bool boshlanyapti_ = false;
  double boshlashVaqti_ = 0;
  std::unique_ptr<Taymer> maxYozishTimer_;
  double yozishBoshlandi_ = 0;
  // The recording the engine is turning into text; none once it answered.
  std::shared_ptr<const std::vector<float>> oqilayotgan_;
  std::unique_ptr<Taymer> avtoQaytaTimer_;
  std::unique_ptr<Taymer> qaytaYoliTimer_;
  bool qaytaIshlanyapti_ = false;
  std::set<std::string> avtoUrinilgan_;
  NotificationCenter::Observation studiyaKuzatuvi_;
  // Callbacks from other threads and timers check it before they touch this.
  Liveness tirik_;
};

}  // namespace zarvo
