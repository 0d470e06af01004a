// Ilova: the running application, the one owner of every service of the process. Its members are
// built in the order they depend on each other (the Qt application first, the dictation cycle and
// its delegate last), each handed its collaborators in its constructor, and destroyed in reverse once ishla()
// has returned: nothing of ours outlives it. No other code reaches its members but through what it
// was handed.
//
// Build it after the second-copy rule, once per process, on the main thread; argc, argv and x11 (the
// X connection the entry opened, used on the main thread) must outlive it.
#pragma once

#include <QApplication>
#include <functional>
#include <memory>

#include "ai/amal_ishi.h"
#include "app/app_delegate.h"
#include "app/diktovka_tarixi.h"
#include "app/hot_key_yollari.h"
#include "app/inserter.h"
#include "app/overlay.h"
#include "app/portal_hot_key.h"
#include "app/ruxsatlar.h"
#include "app/statistika.h"
#include "core/worker_group.h"
#include "engine/bandlik.h"
#include "engine/whisper.h"
#include "main/kirish.h"
#include "model/model_downloader.h"
#include "platform/native_input.h"
#include "platform/qt/qt_fon.h"
#include "platform/qt/qt_matnlari.h"
#include "platform/single_instance.h"
#include "studio/transkripsiya_ishi.h"
#include "translation/tarjima_model_yuklash.h"
#include "translation/tarjimon.h"
#include "ui/oyna/asosiy_oyna.h"
#include "ui/yuklash/download_sheet.h"
#include "ui/oyna/yangilash_haydovchi.h"
#include "update/yangilovchi.h"

namespace zarvo {

class X11Display;

// Tells that the wiring left these parts empty ("<part>.<seam>"), in the log and on stderr, and
// gives the exit status for it, 1.
int bosJoylarniAyt(const std::vector<std::string>& nomlar);

class Ilova {
 public:
  Ilova(int& argc, char** argv, KirishQismlari k, BuyruqQatori qator, YagonaNusxa& nusxa, X11Display& x11);
  ~Ilova();
  Ilova(const Ilova&) = delete;
  Ilova& operator=(const Ilova&) = delete;

  // Runs the start-up sequence and the event loop until the user, a signal or an update install
  // quits, and gives the exit status. A part the wiring left empty stops it before the loop with
  // status 1, naming the part. (A member's constructor that refuses its parts throws BosJoylar out
  // of Ilova's constructor instead; kirish names that part.)
  //
  // When the X server goes away the loop cannot go on, and Qt would end the process from inside it:
  // the quit then runs where the main thread learns of the loss (the log says so), and ends with
  // xUzilganda(status), which takes down what is left, this object first, and ends the process.
  int ishla(std::function<void(int)> xUzilganda);

 private:
  // Adds the names of parts' empty seams to bosJoylar_, each after the part's name.
  void bosJoylarniYoz(const char* qism, const std::vector<std::string>& bos);
  // The parts as built, or empty ones when KirishQismlari::bosQism names them.
  template <class Parts>
  Parts qism(const char* tur, Parts p) const {
    return q_.bosQism == tur ? Parts{} : std::move(p);
  }
  Tarjimon::Qismlari tarjimonQismlari();
  DiktovkaQismlari diktovkaQismlari();
  HotKeyYollari::Qismlari hotKeyYollariQismlari();
  AppDelegate::Qismlari delegateQismlari();
  TranskripsiyaIshi::Qismlari ishQismlari();
  AsosiyOynaQismlari oynaQismlari();
  void yangilovchiniUla();
  void kalitniBil();
  // The end of every quit, after the loop or from where the X server's loss was learned: a running
  // recording kept, the clipboard given back, the windows' last edits handed over, every worker
  // stopped and joined. Gives rc back.
  int yakunla(int rc);
  void xUzildi(const char* qaysi);
  void modelOynasiniKorsat();

  // First: the members' parts note their empty seams here while they are built.
  std::vector<std::string> bosJoylar_;
  const KirishQismlari q_;
  const BuyruqQatori qator_;
  YagonaNusxa& nusxa_;
  // The main thread's X connection: the keymap look-ups of the hot key and the clipboard snapshots.
  X11Display& x11_;
  // The hot key when none is stored, asked of the keymap once.
  const HotKeyConfig standartHotKey_;

  QApplication app_;
  QtMatnlari qtMatnlari_;  // Qt's own texts in Uzbek, for every window
  Defaults sozlamalar_;    // the user's settings, for every part that reads or keeps one
  // Model and update downloads run for minutes or hours: a pool of their own keeps Qt's shared one
  // free. It outlives every download (the sheets and the updater below cancel theirs when they go)
  // and joins their workers.
  QtLongJobPool yuklashlar_;
  const ModelDownloader::Qismlari nutqModeli_;
  const TarjimaModelYuklash::Qismlari tarjimaModeli_;
  const Rejalashtiruvchi taymer_;
  Bandlik bandlik_;
  Whisper whisper_;
  Statistika statistika_;
  DiktovkaTarixi tarix_;
  Tarjimon tarjimon_;
  // The way into native Wayland windows (main/native_input_yasa.h), or none; the inserter uses it.
  std::unique_ptr<NativeInput> native_;
  Inserter inserter_;
  Overlay overlay_;  // the dictation's floating panel; the updater speaks through it too
  QtLongJobPool uzunIshlar_;
  // The studio's file jobs, AI actions and the settings page's provider requests; ishla() stops and
  // joins them.
  WorkerGroup ishchilar_;
  // The studio's documents. It goes after the studio section and the jobs, making the writes they
  // handed it before quit.
  HujjatOmbori hujjatlar_;
  const TranskripsiyaIshi::Qismlari ishQismlari_;
  const AmalIshi amalIshi_;
  // The hot key through the desktop portal in a Wayland session, or none; the ways below read it.
  std::unique_ptr<PortalHotKey> portalHotKey_;
  // The hot key's way in this session, for the settings and the banner; before them.
  HotKeyYollari hotKeyYollari_;
  TizimRuxsatlari ruxsatlar_;
  AsosiyOyna oyna_;
  YangilashHaydovchi yangilashOynasi_;
  Yangilovchi yangilovchi_;                           // drives yangilashOynasi_, shows its banner in oyna_
  std::unique_ptr<DownloadSheet> modelOynasi_;        // made at its first use
  // Made by ishla() once their parts are complete; the delegate reaches the cycle.
  std::unique_ptr<DiktovkaDavri> davr_;
  std::unique_ptr<AppDelegate> delegate_;
  std::function<void(int)> xUzilganda_;
};

}  // namespace zarvo
