#include "app/inserter.h"

#include <QClipboard>
#include <QGuiApplication>

#include <functional>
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
constexpr std::chrono::milliseconds kTugmaTekshirish{20};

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

double soniya(std::chrono::milliseconds ms) { return std::chrono::duration<double>(ms).count(); }

using Tugadi = std::function<void(Oqibat)>;

// Waits, on the main loop, until no key is held (the user's fingers may still be on the hot key),
// then runs ish. Keys still down at muddat are released synthetically first.
void tugmalarQoyilgach(X11Typist& typist, Rejalashtiruvchi taymer, std::chrono::steady_clock::time_point muddat,
                       std::function<void()> ish) {
  // The waits in progress, by number; never destroyed: a timer must not outlive its main loop.
  static auto* kutishlar = new std::map<int, std::unique_ptr<Taymer>>;
  static int oxirgi = 0;
  if (typist.heldKeys() == 0) {
    ish();
    return;
  }
  if (std::chrono::steady_clock::now() >= muddat) {
    const int n = typist.releaseHeldKeys();
    VumraLog::write("insert: " + std::to_string(n) + " ta tugma qoʻyib yuborilmadi — sun'iy qoʻyildi");
    ish();
    return;
  }
  const int id = ++oxirgi;
  (*kutishlar)[id] = taymer(soniya(kTugmaTekshirish), false, [&typist, id, taymer, muddat, ish] {
    kutishlar->erase(id);
    tugmalarQoyilgach(typist, taymer, muddat, ish);
  });
}

// A paste whose restore is still due.
struct Tiklash {
  std::shared_ptr<const Clipboard::Nusxa> nusxa;
  std::chrono::steady_clock::time_point chegara;
  Tugadi tugadi;
  std::unique_ptr<Taymer> taymer;
};

// The pastes still waiting for their restore, by their clipboard mark. Never destroyed (timers).
std::map<std::uint64_t, Tiklash>& tiklashlar() {
  static auto* t = new std::map<std::uint64_t, Tiklash>;
  return *t;
}

// The latest paste's mark. A paste that comes before that restore would otherwise snapshot our own
// temporary text and later put it back in place of the user's clipboard.
std::uint64_t& oxirgiBelgi() {
  static std::uint64_t b = 0;
  return b;
}

void xabarBer(const Tugadi& tugadi, Oqibat oqibat) {
  if (tugadi) tugadi(oqibat);
}

// Ends the paste with this mark: puts its snapshot back (when the clipboard still holds our write)
// and tells how it went.
void tiklashniTugat(std::uint64_t belgi) {
  auto it = tiklashlar().find(belgi);
  if (it == tiklashlar().end()) return;
  Tiklash t = std::move(it->second);
  tiklashlar().erase(it);
  QClipboard* clipboard = QGuiApplication::clipboard();
  const bool olinmadi = Clipboard::bizniki(*clipboard, belgi) && !Clipboard::olindimi(*clipboard, belgi);
  if (olinmadi) VumraLog::write("clipboard: matn hech kim tomonidan olinmadi");
  if (Clipboard::tikla(*t.nusxa, *clipboard, belgi)) VumraLog::write("clipboard tiklandi");
  else VumraLog::write("clipboard tiklanmadi — oraliqda oʻzgargan");
  xabarBer(t.tugadi, olinmadi ? Oqibat::olinmadi : Oqibat::kiritildi);
}

void tiklashQadami(std::uint64_t belgi, Rejalashtiruvchi taymer) {
  auto it = tiklashlar().find(belgi);
  if (it == tiklashlar().end()) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  const bool kutish = Clipboard::bizniki(*clipboard, belgi) && !Clipboard::olindimi(*clipboard, belgi);
  if (kutish && std::chrono::steady_clock::now() < it->second.chegara) {
    it->second.taymer = taymer(soniya(kOlinishniTekshirish), false, [belgi, taymer] { tiklashQadami(belgi, taymer); });
    return;
  }
  tiklashniTugat(belgi);
}

void typeCharByChar(const std::string& text, const Tugadi& tugadi) {
  SekinTerish& s = sekin();
  if (!s.typist) s.typist = X11Typist::open();
  if (!s.typist) {
    VumraLog::write("insert(sekin): X ulanishi ochilmadi");
    xabarBer(tugadi, Oqibat::yuborilmadi);
    return;
  }
  X11Typist* typist = s.typist.get();
  s.queue.async([typist, cps = codePoints(text), count = graphemeCount(text)] {
    if (typist->type(cps, kTerishPauzasi))
      VumraLog::write("insert(sekin): " + std::to_string(count) + " belgi yuborildi");
    else
      VumraLog::write("insert(sekin): hodisa yaratilmadi — toʻxtatildi");
  });
  xabarBer(tugadi, Oqibat::kiritildi);
}

void pasteViaClipboard(const std::string& text, X11Typist& typist, const Rejalashtiruvchi& taymer,
                       const Tugadi& tugadi) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  auto oldingi = tiklashlar().find(oxirgiBelgi());
  auto nusxa = oldingi != tiklashlar().end() && Clipboard::bizniki(*clipboard, oldingi->first)
                   ? oldingi->second.nusxa
                   : std::make_shared<const Clipboard::Nusxa>(Clipboard::nusxaOl(*clipboard));
  if (!nusxa->olindi) {
    // Borrowing the clipboard now would lose the user's copy for good: type the text instead.
    VumraLog::write("insert: clipboard egasidan nusxa olinmadi — matn terib kiritiladi");
    typeCharByChar(text, tugadi);
    return;
  }
  const std::uint64_t belgi = Clipboard::vaqtinchaYoz(text, *clipboard);
  oxirgiBelgi() = belgi;
  X11Typist::Paste paste = typist.pressCtrlV();
  VumraLog::write(std::string("Ctrl+V yuborildi (down=") + (paste.down ? "true" : "false") +
                  " up=" + (paste.up ? "true" : "false") + "), clipboard nusxasi: " + nusxa->tavsif());
  if (!paste.down || !paste.up) {
    // No restore: the text stays on the clipboard for the user to paste by hand.
    VumraLog::write("insert: Ctrl+V yuborilmadi — matn clipboard'da qoldi");
    xabarBer(tugadi, Oqibat::yuborilmadi);
    return;
  }
  Tiklash& t = tiklashlar()[belgi];
  t.nusxa = nusxa;
  t.chegara = std::chrono::steady_clock::now() + kTiklashChegarasi;
  t.tugadi = tugadi;
  t.taymer = taymer(soniya(kTiklashKechikishi), false, [belgi, taymer] { tiklashQadami(belgi, taymer); });
}

}  // namespace

bool ishonchli() { return pasteTypist() != nullptr; }

bool insert(const std::string& text, const Rejalashtiruvchi& taymer, std::function<void(Oqibat)> tugadi) {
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
  // Before the clipboard changes hands or a key is typed.
  tugmalarQoyilgach(*typist, taymer, std::chrono::steady_clock::now() + kTugmaKutish,
                    [text, typist, taymer, mode, tugadi = std::move(tugadi)] {
                      if (mode == InsertMode::slow) typeCharByChar(text, tugadi);
                      else pasteViaClipboard(text, *typist, taymer, tugadi);
                    });
  return true;
}

bool tiklashKutilyapti() { return !tiklashlar().empty(); }

void tiklashniYakunla() {
  while (!tiklashlar().empty()) tiklashniTugat(tiklashlar().begin()->first);
}

}  // namespace zarvo::Inserter
