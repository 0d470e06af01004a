/*
 * Starts the application in a fixed order, runs its event loop and ends the process. A second copy
 * is turned away before Qt starts; then the callbacks that tie dictation to the microphone,
 * clipboard, statistics and main window are filled in and moved into the delegate. Control runs
 * both ways from there: the delegate reaches the window through those callbacks, and the window
 * reaches the delegate through hooks set just before the loop and cleared just after it.
 */
#include "app/kirish.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QMainWindow>
#include <cstdio>
#include <cstdlib>

#include "app/app_delegate.h"
#include "app/inserter.h"
#include "app/qt_main_queue.h"
#include "app/qt_taymer.h"
#include "app/single_instance.h"
#include "app/statistika.h"
#include "app/termination.h"
#include "core/vumra_log.h"
#include "core/yollar.h"
#include "model/model_download_window.h"
#include "model/model_store.h"
#include "ui/asosiy_oyna.h"

namespace zarvo {
namespace {

// Whether the user is looking at one of our own titled windows (the overlay is a tooltip).
bool faolOynaBor() {
  // A visible window is not enough: while another application is active the answer is false.
  if (QGuiApplication::applicationState() != Qt::ApplicationActive) return false;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    const Qt::WindowType t = w->windowType();
    if (w->isVisible() && (t == Qt::Window || t == Qt::Dialog)) return true;
  }
  return false;
}

}  // namespace

int kirish(int argc, char** argv, KirishQismlari k) {
  const BuyruqQatori qator = BuyruqQatori::tahlil(argc, argv);
  YagonaNusxa nusxa(Yollar::ishVaqti());
  if (nusxa.ortiqchaNusxaChiqsin(qator)) return 0;

  QApplication app(argc, argv);
  QApplication::setApplicationName("Zarvo");
  // Closing the last window does not end exec(); the process stays until something asks it to
  // quit.
  QApplication::setQuitOnLastWindowClosed(false);
  installQtMainQueue();
  quitOnTerminationSignals();

  AsosiyOyna& oyna = AsosiyOyna::birgalik();
  DiktovkaQismlari q;
  q.mikrofon = recorderMikrofon();
  q.dvigatel = std::move(k.dvigatel);
  q.taymer = qtTaymer();
  q.fon = qtFon();
  q.modelTayyormi = k.modelTayyormi ? std::move(k.modelTayyormi) : [] { return ModelStore::isReady(); };
  q.insert = [](const std::string& matn) { return Inserter::insert(matn); };
  q.clipboardgaYoz = [](const std::string& matn) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(matn));
  };
  q.statistika = [](double ovoz_s, double ishlov_s, const std::string& natija) {
    Statistika::birgalik().amalYubor("stt", ovoz_s, std::nullopt, ishlov_s, std::string(Statistika::sttBackend),
                                     natija);
  };
  q.oyna.korsatYozish = [&oyna] { oyna.korsat(Bolim::yozish); };
  q.oyna.oldingaChiqar = [&oyna] { oyna.oldingaChiqar(); };
  q.oyna.studiyagaFayl = [&oyna](const std::filesystem::path& f) { oyna.studiyagaFayl(f); };
  q.oyna.diktovkaHolati = [&oyna](bool yozilyapti) { oyna.diktovkaHolati(yozilyapti); };
  q.oyna.hotkeyniOrnat = [&oyna](const std::string& k) { oyna.hotkeyniOrnat(k); };
  q.oyna.faolOynaBor = faolOynaBor;
  // The download window is made at its first use; its success resumes the launch.
  std::unique_ptr<ModelDownloadWindow> modelOynasi;
  // The callback below is built before the delegate exists, so it holds a reference to this
  // pointer instead. The pointer is null until the delegate is made and again once the loop ends;
  // a download finishing at such a time does nothing.
  AppDelegate* delegateP = nullptr;
  q.modelYuklashKorsat = [&modelOynasi, &delegateP] {
    if (!modelOynasi) {
      modelOynasi = std::make_unique<ModelDownloadWindow>();
      modelOynasi->onReady = [&delegateP] {
        if (delegateP) delegateP->modelTayyor();
      };
    }
    modelOynasi->show();
  };

  int rc;
  {
    AppDelegate delegate(std::move(q), qator);
    delegateP = &delegate;
    oyna.onDiktovka = [&delegate] { delegate.toggle(); };
    oyna.onHotkeySaqlandi = [&delegate](const HotKeyConfig& c) { return delegate.hotkeySaqlandi(c); };
    nusxa.tingla([&delegate](NusxaSorovi s) { delegate.nusxaSorovi(s); });
    // Queued, so the launch runs from inside the event loop and not during this set-up.
    QMetaObject::invokeMethod(&app, [&delegate] { delegate.ishgaTushir(); }, Qt::QueuedConnection);
    rc = app.exec();
    // The main window outlives this block, so its hooks are emptied before the delegate they refer
    // to is destroyed at the closing brace.
    oyna.onDiktovka = nullptr;
    oyna.onHotkeySaqlandi = nullptr;
    delegateP = nullptr;
  }
  VumraLog::write("Zarvo yopildi");
  // The shared main window is a static that would outlive the QApplication; the process ends here,
  // as quitting needs no clean-up beyond what is done above.
  std::fflush(nullptr);
  // _Exit runs no destructors or exit handlers and need not flush stdio, which is why the flush
  // has to come first.
  std::_Exit(rc);
}

}  // namespace zarvo
