#include "app/inserter.h"

#include <QClipboard>
#include <QGuiApplication>

#include "app/clipboard.h"
#include "core/bos_joylar.h"
#include "core/main_queue.h"
#include "core/serial_queue.h"
#include "core/text_units.h"
#include "core/vumra_log.h"
#include "platform/native_input.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_typist.h"

namespace zarvo {
namespace {

constexpr std::chrono::milliseconds kOlinishniTekshirish{100};
constexpr std::chrono::milliseconds kTugmaTekshirish{20};
constexpr std::chrono::milliseconds kKoprikTekshirish{5};

double soniya(std::chrono::milliseconds ms) { return std::chrono::duration<double>(ms).count(); }

void xabarBer(const std::function<void(Inserter::Oqibat)>& tugadi, Inserter::Oqibat oqibat) {
  if (tugadi) tugadi(oqibat);
}

}  // namespace

// The slow-typing queue and its own X connection, used only on that queue. The queue goes first:
// it finishes what was queued while the connection still exists.
struct Inserter::SekinTerish {
  std::unique_ptr<X11Typist> typist;
  SerialQueue queue{kSekinNavbat};
};

Inserter::Inserter(Rejalashtiruvchi taymer, TypistOchish typistOch, X11Display& x11, const Defaults& sozlamalar,
                   Sessiya sessiya)
    : taymer_(std::move(taymer)),
      typistOch_(std::move(typistOch)),
      x11_(x11),
      sozlamalar_(sozlamalar),
      sessiya_(sessiya),
      sekin_(std::make_unique<SekinTerish>()) {
  toliq("Inserter", joy("taymer", taymer_), joy("typistOch", typistOch_));
}

Inserter::~Inserter() { tiklashniYakunla(); }

X11Typist* Inserter::joylashTypisti() {
  if (!joylashTypisti_) joylashTypisti_ = typistOch_();
  return joylashTypisti_.get();
}

bool Inserter::ishonchli() { return joylashTypisti() != nullptr; }

// Waits, on the main loop, until no key is held (the user's fingers may still be on the hot key),
// then runs ish. Keys still down at muddat are released synthetically first.
void Inserter::tugmalarQoyilgach(std::chrono::steady_clock::time_point muddat, std::function<void()> ish) {
  X11Typist& typist = *joylashTypisti_;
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
  const int id = ++oxirgiKutish_;
  kutishlar_[id] = taymer_(soniya(kTugmaTekshirish), false, [this, id, muddat, ish] {
    kutishlar_.erase(id);
    tugmalarQoyilgach(muddat, ish);
  });
}

// Ends the paste with this mark: puts its snapshot back (when the clipboard still holds our write)
// and tells how it went.
void Inserter::tiklashniTugat(std::uint64_t belgi) {
  auto it = tiklashlar_.find(belgi);
  if (it == tiklashlar_.end()) return;
  Tiklash t = std::move(it->second);
  tiklashlar_.erase(it);
  QClipboard* clipboard = QGuiApplication::clipboard();
  const bool olinmadi = Clipboard::bizniki(*clipboard, belgi) && !Clipboard::olindimi(*clipboard, belgi);
  if (olinmadi) VumraLog::write("clipboard: matn hech kim tomonidan olinmadi");
  if (Clipboard::tikla(*t.nusxa, *clipboard, belgi)) VumraLog::write("clipboard tiklandi");
  else VumraLog::write("clipboard tiklanmadi — oraliqda oʻzgargan");
  xabarBer(t.tugadi, olinmadi ? Oqibat::olinmadi : Oqibat::kiritildi);
}

void Inserter::tiklashQadami(std::uint64_t belgi) {
  auto it = tiklashlar_.find(belgi);
  if (it == tiklashlar_.end()) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  const bool kutish = Clipboard::bizniki(*clipboard, belgi) && !Clipboard::olindimi(*clipboard, belgi);
  if (kutish && std::chrono::steady_clock::now() < it->second.chegara) {
    it->second.taymer = taymer_(soniya(kOlinishniTekshirish), false, [this, belgi] { tiklashQadami(belgi); });
    return;
  }
  tiklashniTugat(belgi);
}

void Inserter::typeCharByChar(const std::string& text, const Tugadi& tugadi) {
  SekinTerish& s = *sekin_;
  if (!s.typist) s.typist = typistOch_();
  if (!s.typist) {
    VumraLog::write("insert(sekin): X ulanishi ochilmadi");
    keyinXabarBer(tugadi, Oqibat::yuborilmadi);
    return;
  }
  X11Typist* typist = s.typist.get();
  s.queue.async([typist, cps = codePoints(text), count = graphemeCount(text), tugadi, tirik = tirik_.watch()] {
    const bool yetdi = typist->type(cps, kTerishPauzasi);
    if (yetdi) VumraLog::write("insert(sekin): " + std::to_string(count) + " belgi yuborildi");
    else VumraLog::write("insert(sekin): hodisa yaratilmadi — toʻxtatildi");
    postToMain([tugadi, tirik, yetdi] {
      if (tirik) xabarBer(tugadi, yetdi ? Oqibat::kiritildi : Oqibat::yuborilmadi);
    });
  });
}

void Inserter::keyinXabarBer(const Tugadi& tugadi, Oqibat oqibat) {
  postToMain([tugadi, oqibat, tirik = tirik_.watch()] {
    if (tirik) xabarBer(tugadi, oqibat);
  });
}

void Inserter::nativeYoldan(const std::string& text, const Tugadi& tugadi) {
  NativeInput* native = sessiya_.native;
  if (!native) {
    VumraLog::write("insert: klaviatura X oynasida emas, boshqa yoʻl yoʻq — matn kiritilmadi");
    keyinXabarBer(tugadi, Oqibat::yetmadi);
    return;
  }
  VumraLog::write("insert: klaviatura X oynasida emas — " + native->name() + " orqali");
  if (native->pastesFromClipboard()) {
    nativeJoylash(*native, text, tugadi);
    return;
  }
  native->insert(text, [this, tugadi, nom = native->name(), tirik = tirik_.watch()](NativeInput::Outcome outcome,
                                                                                 std::string reason) {
    if (!tirik) return;
    if (outcome == NativeInput::Outcome::delivered) {
      VumraLog::write("insert: " + nom + " orqali yuborildi");
      keyinXabarBer(tugadi, Oqibat::kiritildi);
      return;
    }
    VumraLog::write("insert: " + nom + " orqali kiritilmadi — " + reason);
    keyinXabarBer(tugadi, Oqibat::yetmadi);
  });
}

bool Inserter::xYoliYetadimi() const {
  if (!sessiya_.wayland) return true;
  if (!x11_.keyboardOnXWindow()) return false;
  return !sessiya_.keyboardOnXWindow || sessiya_.keyboardOnXWindow();
}

// Once the keys are up: the X way while the keys reach the window with the keyboard, else the
// native one.
void Inserter::kiritishYoli(const std::string& text, InsertMode mode, const Tugadi& tugadi) {
  if (!xYoliYetadimi()) {
    nativeYoldan(text, tugadi);
    return;
  }
  if (mode == InsertMode::slow) typeCharByChar(text, tugadi);
  else pasteViaClipboard(text, tugadi);
}

std::shared_ptr<const Clipboard::Nusxa> Inserter::nusxaOl() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  auto oldingi = tiklashlar_.find(oxirgiBelgi_);
  return oldingi != tiklashlar_.end() && Clipboard::bizniki(*clipboard, oldingi->first)
             ? oldingi->second.nusxa
             : std::make_shared<const Clipboard::Nusxa>(Clipboard::nusxaOl(*clipboard, x11_));
}

void Inserter::tiklashniKut(std::uint64_t belgi, std::shared_ptr<const Clipboard::Nusxa> nusxa, const Tugadi& tugadi) {
  Tiklash& t = tiklashlar_[belgi];
  t.nusxa = std::move(nusxa);
  t.chegara = std::chrono::steady_clock::now() + kTiklashChegarasi;
  t.tugadi = tugadi;
  t.taymer = taymer_(soniya(kTiklashKechikishi), false, [this, belgi] { tiklashQadami(belgi); });
}

void Inserter::nativeJoylash(NativeInput& native, const std::string& text, const Tugadi& tugadi) {
  auto nusxa = nusxaOl();
  if (!nusxa->olindi) {
    // Borrowing the clipboard now would lose the user's copy for good, and this way cannot type.
    VumraLog::write("insert: clipboard egasidan nusxa olinmadi — " + native.name() + " orqali kiritilmadi");
    keyinXabarBer(tugadi, Oqibat::yetmadi);
    return;
  }
  const std::uint64_t belgi = Clipboard::vaqtinchaYoz(text, *QGuiApplication::clipboard());
  oxirgiBelgi_ = belgi;
  nativeTugmasi(native, belgi, std::move(nusxa), std::chrono::steady_clock::now() + kKoprikKutish, tugadi);
}

// Presses the paste key through the native way once the compositor has asked for the clipboard's
// formats (or at muddat, or once someone else has copied); the restore then goes as after an X
// paste, and without a press the clipboard comes back at once.
void Inserter::nativeTugmasi(NativeInput& native, std::uint64_t belgi, std::shared_ptr<const Clipboard::Nusxa> nusxa,
                             std::chrono::steady_clock::time_point muddat, const Tugadi& tugadi) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (Clipboard::bizniki(*clipboard, belgi) && !Clipboard::turlariSoraldimi(*clipboard, belgi) &&
      std::chrono::steady_clock::now() < muddat) {
    const int id = ++oxirgiKutish_;
    kutishlar_[id] = taymer_(soniya(kKoprikTekshirish), false, [this, id, &native, belgi, nusxa, muddat, tugadi] {
      kutishlar_.erase(id);
      nativeTugmasi(native, belgi, nusxa, muddat, tugadi);
    });
    return;
  }
  native.insert({}, [this, belgi, nusxa, tugadi, nom = native.name(), tirik = tirik_.watch()](NativeInput::Outcome outcome,
                                                                                           std::string reason) {
    if (!tirik) return;
    if (outcome == NativeInput::Outcome::delivered) {
      VumraLog::write("insert: " + nom + " orqali yuborildi, clipboard nusxasi: " + nusxa->tavsif());
      tiklashniKut(belgi, nusxa, tugadi);
      return;
    }
    VumraLog::write("insert: " + nom + " orqali kiritilmadi — " + reason);
    if (Clipboard::tikla(*nusxa, *QGuiApplication::clipboard(), belgi)) VumraLog::write("clipboard tiklandi");
    keyinXabarBer(tugadi, Oqibat::yetmadi);
  });
}

void Inserter::pasteViaClipboard(const std::string& text, const Tugadi& tugadi) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  auto nusxa = nusxaOl();
  if (!nusxa->olindi) {
    // Borrowing the clipboard now would lose the user's copy for good: type the text instead.
    VumraLog::write("insert: clipboard egasidan nusxa olinmadi — matn terib kiritiladi");
    typeCharByChar(text, tugadi);
    return;
  }
  const std::uint64_t belgi = Clipboard::vaqtinchaYoz(text, *clipboard);
  oxirgiBelgi_ = belgi;
  X11Typist::Paste paste = joylashTypisti_->pressCtrlV();
  VumraLog::write(std::string("Ctrl+V yuborildi (down=") + (paste.down ? "true" : "false") +
                  " up=" + (paste.up ? "true" : "false") + "), clipboard nusxasi: " + nusxa->tavsif());
  if (!paste.down || !paste.up) {
    // No restore: the text stays on the clipboard for the user to paste by hand.
    VumraLog::write("insert: Ctrl+V yuborilmadi — matn clipboard'da qoldi");
    keyinXabarBer(tugadi, Oqibat::yuborilmadi);
    return;
  }
  tiklashniKut(belgi, std::move(nusxa), tugadi);
}

bool Inserter::insert(const std::string& text, std::function<void(Oqibat)> tugadi) {
  InsertMode mode = Prefs::insertMode(sozlamalar_);
  X11Typist* typist = joylashTypisti();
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
  tugmalarQoyilgach(std::chrono::steady_clock::now() + kTugmaKutish,
                    [this, text, mode, tugadi = std::move(tugadi)] { kiritishYoli(text, mode, tugadi); });
  return true;
}

void Inserter::tiklashniYakunla() {
  while (!tiklashlar_.empty()) tiklashniTugat(tiklashlar_.begin()->first);
}

}  // namespace zarvo
