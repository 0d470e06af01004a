/*
 * Connects the settings pages to the system and the application's services, then builds their
 * window on request. sozlamalarTizimi fills one set of parts per page; sozlamalarYasovchisi keeps
 * those sets in a function that makes a new window at each call. The sets hold references and
 * pointers to the services, so these must outlive the function and the windows made from it.
 */
#include "main/sozlamalar_tizimi.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "ai/kalitlar.h"
#include "app/login_item.h"
#include "audio/audio_devices.h"
#include "core/bos_joylar.h"
#include "core/vumra_log.h"
#include "core/yollar.h"
#include "platform/qt/qt_taymer.h"
#include "platform/x11/x11_keysyms.h"
#include "ui/sozlamalar/sozlamalar_sheet.h"
#include "ui/sozlamalar/sozlamalar_vc.h"
#include "update/yangilovchi.h"

namespace zarvo {

std::vector<std::string> SozlamalarTizimi::bosJoylar() const {
  return bosJoylariniTop(*this, joy("AsosiySozlamalar", asosiy), joy("QoshimchaSozlamalar", qoshimcha),
                         joy("LlmSozlamalari", llm));
}

SozlamalarTizimi sozlamalarTizimi(FonIsh fon, WorkerGroup& ishchilar, Ruxsatlar& ruxsatlar, Yangilovchi& yangilovchi,
                                  std::shared_ptr<const LLMMijoz> mijoz, Defaults& sozlamalar, X11Display& x11) {
  SozlamalarTizimi t;
  // A reference into t: the assignments below fill the set that is returned, not a copy. The same
  // goes for q and l.
  AsosiySozlamalar::Qismlari& a = t.asosiy;
  a.keysymOf = [&x11](unsigned keycode) { return x11KeysymOfKeycode(x11, keycode); };
  a.fon = std::move(fon);
  a.kirishlar = AudioDevices::inputs;
  // Both lambdas below keep their own copy, since this local is gone when the page calls them.
  const LoginItem avto = LoginItem::joriy();
  a.avtoYoqilgan = [avto] { return avto.isEnabled(); };
  a.avtoOrnat = [avto](bool on) -> std::optional<std::string> {
    const LoginItem::Natija n = avto.set(on);
    // No value means the change was made; a value is the error text.
    if (n) return std::nullopt;
    return n.error().text;
  };
  a.avtoFayl = Yollar::autostart();
  a.ruxsatlar = &ruxsatlar;
  a.rejalashtir = qtRejalashtiruvchi();
  a.yangilanishFaol = [&yangilovchi] { return yangilovchi.faolmi(); };
  a.oxirgiTekshiruv = [&yangilovchi] { return yangilovchi.oxirgiMuvaffaqiyat(); };
  a.hozirTekshir = [&yangilovchi] { yangilovchi.hozirTekshir(); };
  a.soat = &Clock::system();
  a.sozlamalar = &sozlamalar;

  QoshimchaSozlamalar::Qismlari& q = t.qoshimcha;
  q.och = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  q.terminalOch = [] {
    const QString dastur = QStandardPaths::findExecutable("x-terminal-emulator");
    // An empty path means no such program was found: the result is false and nothing is started. A
    // detached terminal keeps running after the application quits.
    return !dastur.isEmpty() && QProcess::startDetached(dastur, {});
  };
  q.resurslar = Yollar::resurslar();
  q.logFayli = VumraLog::fayl();
  q.soat = &Clock::system();
  q.sozlamalar = &sozlamalar;

  LlmSozlamalari::Qismlari& l = t.llm;
  l.ishchilar = &ishchilar;
  l.mijoz = std::move(mijoz);
  l.kalitOqi = [](const std::string& p) { return Kalitlar::oqi(p); };
  l.kalitSaqla = [](const std::string& p, const std::string& k) { return Kalitlar::saqla(p, k); };
  l.sozlamalar = &sozlamalar;
  return t;
}

std::function<SozlamalarOynasi*(QWidget*, SozlamalarUlanishi)> sozlamalarYasovchisi(SozlamalarTizimi t) {
  // The lambda is not mutable, so t is const inside it and stays whole for the next window. The
  // callbacks in u belong to one call and are moved out.
  return [t = std::move(t)](QWidget* ota, SozlamalarUlanishi u) -> SozlamalarOynasi* {
    auto* asosiy = new AsosiySozlamalar(u.hotkey, t.asosiy);
    asosiy->onSave = std::move(u.onSave);
    // Built from the inside out, as each constructor takes the widgets made before it: the LLM
    // part, the page holding both sections, then the sheet with ota.
    auto* qoshimcha = new QoshimchaSozlamalar(t.qoshimcha, new LlmSozlamalari(t.llm));
    auto* sahifa = new SozlamalarVC(asosiy, qoshimcha, std::move(u.donatOch));
    auto* sheet = new SozlamalarSheetVC(sahifa, ota);
    sheet->onYop = std::move(u.onYop);
    return sheet;
  };
}

}  // namespace zarvo
