// SozlamalarSheetVC: the settings sheet: a window-modal dialog over the main window holding the
// settings page above a fixed 74 px bar with "♥  Donat qilish" and "Tayyor". It is 560 px wide; the
// page is as tall as its content, at least 240 and at most 514 px (beyond that it scrolls), so the
// sheet is 314 to 588 px tall and follows the page when the advanced block opens or closes.
//
// "Tayyor", Escape and the window's close button call onYop (the owner hides the sheet; nothing is
// torn down, the same page shows at the next opening). No button of the sheet is its default, so
// Return in a field commits that field and presses nothing. The donation button asks the page for the
// donation window, which opens in front without closing the sheet. Made once by the main window and
// kept; main thread only.
#pragma once

#include <functional>

#include "ui/oyna/bolim_vc.h"

namespace zarvo {

class SozlamalarVC;
class FonliTugma;

class SozlamalarSheetVC final : public SozlamalarOynasi {
 public:
  static constexpr int kEni = 560;
  static constexpr int kEngKam = 240;
  static constexpr int kEngKop = 514;
  static constexpr int kPanel = 74;

  // Takes ichki as its child; the sheet is made a window-modal dialog over ota.
  explicit SozlamalarSheetVC(SozlamalarVC* ichki, QWidget* ota = nullptr);

  SozlamalarVC* ichki() const { return ichki_; }
  // The hot key installed at launch, shown by the page.
  void hotkeyniYangila(const HotKeyConfig& config) override;
  std::function<void()> onYop;

  // Fits the height to the page's content.
  void balandlikniMoslash();

  void reject() override;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void tayyorBosildi();

  SozlamalarVC* ichki_;
};

}  // namespace zarvo
