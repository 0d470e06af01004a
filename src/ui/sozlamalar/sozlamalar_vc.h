// SozlamalarVC: the settings page shown in the settings sheet: one scrolling page with the title
// "Sozlamalar", the general part (AsosiySozlamalar), the "Qoʻshimcha sozlamalar" disclosure link and
// the advanced part behind it, hidden until the link opens it. No save button: every part applies
// its changes itself.
//
// The page takes its parts as children and tells each when the sheet shows and hides (a show or hide
// that the desktop causes, such as a minimised window, is not one). The advanced part stays open or
// closed across showings; every showing starts scrolled to the top with the keyboard on the page's
// first control. Made once by the main window and kept; main thread only.
#pragma once

#include <QScrollArea>
#include <functional>

#include "app/hot_key_config.h"

namespace zarvo {

class AsosiySozlamalar;
class BosiladiganYozuv;
class SozlamalarSahifasi;

class SozlamalarVC final : public QScrollArea {
 public:
  // Takes asosiy and qoshimcha as children; donat shows the donation window. Throws
  // std::invalid_argument naming what is missing.
  SozlamalarVC(AsosiySozlamalar* asosiy, SozlamalarSahifasi* qoshimcha, std::function<void()> donat,
               QWidget* ota = nullptr);

  // The hot key shown; the main window calls it when the hot key is installed at launch.
  void hotkeyniYangila(const HotKeyConfig& c);

  // Called when the page's content height changes (the advanced part opens or closes, an answer
  // arrives).
  std::function<void()> onBalandlik;

  // Shows the donation window.
  void openDonate();

  // The height the page's content wants at a page width of en.
  int hujjatBalandligi(int en) const;

  AsosiySozlamalar* asosiy() const { return asosiy_; }
  QWidget* hujjat() const { return hujjat_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void qoshimchaniAlmashtir();
  void balandlikOzgardi();

  AsosiySozlamalar* asosiy_;
  SozlamalarSahifasi* qoshimcha_;
  std::function<void()> donat_;
  QWidget* hujjat_ = nullptr;
  BosiladiganYozuv* qoshimchaLink_ = nullptr;
  bool qoshimchaOchiq_ = false;
};

}  // namespace zarvo
