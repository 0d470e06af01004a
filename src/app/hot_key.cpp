#include "app/hot_key.h"

#include <X11/X.h>

#include <iostream>
#include <string>
#include <vector>

#include "core/bos_joylar.h"
#include "core/main_queue.h"
#include "core/vumra_log.h"
#include "platform/x11/x11_key_grab.h"

namespace zarvo {
namespace {

// Status shown in the log when there is no X connection to register with.
constexpr int kNoDisplay = -1;

}  // namespace

HotKey::HotKey(std::function<void()> bosildi, GrabOchish grabOch, const Defaults& sozlamalar, HotKeyConfig standart)
    : bosildi_(std::move(bosildi)), grabOch_(std::move(grabOch)), sozlamalar_(sozlamalar), standart_(std::move(standart)) {
  toliq("HotKey", joy("grabOch", grabOch_), joy("standart", standart_, &HotKeyConfig::hasKey));
}
HotKey::~HotKey() = default;

HotKeyResult HotKey::install() {
  if (!installed_) {
    // The grab's event thread calls this; the press is handled on the main queue.
    grab_ = grabOch_([this, tirik = tirik_.watch()] {
      postToMain([this, tirik] {
        if (tirik) bosildi_();
      });
    });
    // The system log only, as the line is about the process, not about the user's shortcut.
    std::cerr << "[vumra] hotkey handler oʻrnatildi: " << (grab_ ? 0 : kNoDisplay) << " (0 = OK)" << std::endl;
    if (grab_ && !grab_->detectableAutoRepeat())
      VumraLog::write("hotkey: X server detectable auto-repeat bermadi — takroriy bosishlar vaqt bilan ajratiladi");
    installed_ = true;
  }
  return apply(HotKeyStore::load(sozlamalar_, standart_));
}

HotKeyResult HotKey::apply(const HotKeyConfig& c) {
  int status = grab_ ? grab_->grab(c.keyCode, c.x11Modifiers()) : kNoDisplay;
  VumraLog::write("hotkey " + c.displayString() + ": " + std::to_string(status) + " (0 = OK)");
  if (status == 0) {
    joriy_ = c;
    return {};
  }
  if (joriy_ && grab_) grab_->grab(joriy_->keyCode, joriy_->x11Modifiers());
  if (status == kNoDisplay) return Error<HotKeyError>{HotKeyError::noXServer, c.displayString() + ": X server yoʻq"};
  if (status == BadAccess)
    return Error<HotKeyError>{HotKeyError::taken, c.displayString() + ": boshqa dastur band qilgan (X xato " +
                                                      std::to_string(status) + ")"};
  return Error<HotKeyError>{HotKeyError::refused, c.displayString() + ": X server qabul qilmadi (X xato " +
                                                   std::to_string(status) + ")"};
}

std::string HotKey::bandXabari(const HotKeyConfig& c) {
  return "⚠️ " + c.displayString() +
         " tugmalarini boshqa dastur band qilgan — sozlamalarda boshqa tugmalarni tanlang";
}

}  // namespace zarvo
