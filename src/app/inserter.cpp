#include "app/inserter.h"

#include <QClipboard>
#include <QGuiApplication>

#include <map>
#include <memory>
#include <unicode/unistr.h>

#include "app/clipboard.h"
#include "core/prefs.h"
#include "core/serial_queue.h"
#include "core/taymer.h"
#include "core/text_units.h"
#include "core/vumra_log.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_typist.h"

namespace zarvo::Inserter {
namespace {

constexpr std::chrono::milliseconds kOlinishniTekshirish{100};

// The slow-typing queue and its own X connection, used only on that queue.
struct SekinTerish {
  std::unique_ptr<X11Typist> typist;
  SerialQueue queue{kSekinNavbat};
};

SekinTerish& sekin() {
  static SekinTerish s;
  return s;
}

// The main thread's connection for Ctrl+V; opened at first need, again after a failure.
X11Typist* pasteTypist() {
  static std::unique_ptr<X11Typist> typist;
  if (!typist) typist = X11Typist::open();
  return typist.get();
}

std::u32string codePoints(const std::string& utf8) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(utf8);
  std::u32string out;
  for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) out.push_back(static_cast<char32_t>(u.char32At(i)));
  return out;
}

void releaseHeldKeys(X11Typist& typist) {
  if (int n = typist.waitForModifierRelease(kModifikatorKutish))
    VumraLog::write("insert: " + std::to_string(n) + " ta modifikator tugmasi qoʻyib yuborilmadi — sun'iy qoʻyildi");
}

// The latest paste whose restore is still due. A paste that comes before that restore would
// otherwise snapshot our own temporary text and later put it back in place of the user's clipboard.
struct KutilayotganTiklash {
  std::shared_ptr<const Clipboard::Nusxa> nusxa;
  std::uint64_t belgi = 0;
};

KutilayotganTiklash& kutilayotgan() {
  static KutilayotganTiklash k;
  return k;
}

// The restore timer of each paste still waiting, by its clipboard mark. Never destroyed: a timer
// must not outlive the main loop it belongs to.
std::map<std::uint64_t, std::unique_ptr<Taymer>>& tiklashTaymerlari() {
  static auto* t = new std::map<std::uint64_t, std::unique_ptr<Taymer>>;
  return *t;
}

double soniya(std::chrono::milliseconds ms) { return std::chrono::duration<double>(ms).count(); }

void tiklashQadami(std::shared_ptr<const Clipboard::Nusxa> nusxa, std::uint64_t belgi,
                   std::chrono::steady_clock::time_point chegara, Rejalashtiruvchi taymer) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  bool kutish = Clipboard::bizniki(*clipboard, belgi) && !Clipboard::olindimi(*clipboard, belgi);
  if (kutish && std::chrono::steady_clock::now() < chegara) {
    tiklashTaymerlari()[belgi] = taymer(soniya(kOlinishniTekshirish), false, [nusxa, belgi, chegara, taymer] {
      tiklashQadami(nusxa, belgi, chegara, taymer);
    });
    return;
  }
  tiklashTaymerlari().erase(belgi);
  if (kutilayotgan().belgi == belgi) kutilayotgan() = {};
  if (kutish) VumraLog::write("clipboard: matn hech kim tomonidan olinmadi");
  if (Clipboard::tikla(*nusxa, *clipboard, belgi)) VumraLog::write("clipboard tiklandi");
  else VumraLog::write("clipboard tiklanmadi — oraliqda oʻzgargan");
}

bool pasteViaClipboard(const std::string& text, X11Typist& typist, const Rejalashtiruvchi& taymer) {
  // Before the clipboard changes hands, so that nothing waits on us meanwhile.
  releaseHeldKeys(typist);
  QClipboard* clipboard = QGuiApplication::clipboard();
  KutilayotganTiklash& oldingi = kutilayotgan();
  auto nusxa = oldingi.nusxa && Clipboard::bizniki(*clipboard, oldingi.belgi)
                   ? oldingi.nusxa
                   : std::make_shared<const Clipboard::Nusxa>(Clipboard::nusxaOl(*clipboard));
  std::uint64_t belgi = Clipboard::vaqtinchaYoz(text, *clipboard);
  oldingi = {nusxa, belgi};
  X11Typist::Paste paste = typist.pressCtrlV();
  VumraLog::write(std::string("Ctrl+V yuborildi (down=") + (paste.down ? "true" : "false") +
                  " up=" + (paste.up ? "true" : "false") + "), clipboard nusxasi: " + nusxa->tavsif());
  if (!paste.down || !paste.up) {
    // No restore: the text stays on the clipboard for the user to paste by hand.
    VumraLog::write("insert: Ctrl+V yuborilmadi — matn clipboard'da qoldi");
    return false;
  }
  auto chegara = std::chrono::steady_clock::now() + kTiklashChegarasi;
  tiklashTaymerlari()[belgi] = taymer(soniya(kTiklashKechikishi), false, [nusxa, belgi, chegara, taymer] {
    tiklashQadami(nusxa, belgi, chegara, taymer);
  });
  return true;
}

bool typeCharByChar(const std::string& text) {
  SekinTerish& s = sekin();
  // Opened here, on the main thread, so that a missing connection is reported to the caller;
  // from then on only the queue uses it.
  if (!s.typist) s.typist = X11Typist::open();
  if (!s.typist) {
    VumraLog::write("insert(sekin): X ulanishi ochilmadi");
    return false;
  }
  X11Typist* typist = s.typist.get();
  s.queue.async([typist, cps = codePoints(text), count = graphemeCount(text)] {
    releaseHeldKeys(*typist);
    if (typist->type(cps, kTerishPauzasi))
      VumraLog::write("insert(sekin): " + std::to_string(count) + " belgi yuborildi");
    else
      VumraLog::write("insert(sekin): hodisa yaratilmadi — toʻxtatildi");
  });
  return true;
}

}  // namespace

bool ishonchli() { return pasteTypist() != nullptr; }

bool insert(const std::string& text, const Rejalashtiruvchi& taymer) {
  InsertMode mode = Prefs::insertMode();
  X11Typist* typist = pasteTypist();
  VumraLog::write("insert: len=" + std::to_string(graphemeCount(text)) +
                  " mode=" + (mode == InsertMode::slow ? "slow" : "fast") + " XTest=" + (typist ? "true" : "false"));
  if (text.empty()) {
    VumraLog::write("insert: matn boʻsh");
    return false;
  }
  if (!typist) {
    VumraLog::write("insert: XTest yoʻq");
    return false;
  }
  if (mode == InsertMode::slow) return typeCharByChar(text);
  return pasteViaClipboard(text, *typist, taymer);
}

}  // namespace zarvo::Inserter
