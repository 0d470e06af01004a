// Overlay: the small floating status panel of dictation. One line of text with an icon in a dark,
// rounded panel at the bottom centre of the screen that holds the pointer, above every window,
// never taking the keyboard focus from the application the user dictates into.
//
// It shows a persistent recording text (`asosiy`, red icon), progress texts until their caller hides
// them, and timed messages that end by themselves. Every show starts a new generation; a timed
// message or yashir() ends the display only while its generation is still the one on screen, and
// then returns to `asosiy` or hides the panel. So a newer message always wins over an older one.
// Assistive technology sees the panel as a notification named by the message's words (a leading
// sign such as ⚠️ left out), and every show announces it, also one replacing a message on screen.
//
// Main thread only. The timed end of the latest message runs on the timers given; the overlay owns
// that timer, so it never runs once the overlay is gone. The panel is made at the first show and
// reused. Without a compositing manager its rounded shape comes from a window mask.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/taymer.h"

class QWidget;

namespace zarvo {

class OverlayPanel;

class Overlay {
 public:
  static constexpr int W = 320;
  static constexpr int H = 56;
  static constexpr int kEngKeng = 560;
  static constexpr int kPastdan = 140;

  // rejalashtir: the timers of timed messages. kompozitorBormi: whether the screen composites
  // translucent windows; the X server's compositing-manager selection when empty.
  explicit Overlay(Rejalashtiruvchi rejalashtir, std::function<bool()> kompozitorBormi = {});
  ~Overlay();
  Overlay(const Overlay&) = delete;
  Overlay& operator=(const Overlay&) = delete;

  // Shows text at once, with the red recording icon when recording; returns the new generation.
  int show(const std::string& text, bool recording);

  // Shows text for soniya seconds, with the pen icon.
  void vaqtincha(const std::string& text, double soniya);

  // Ends the display of generation g if it is still the one on screen.
  void yashir(int g);

  // The persistent text: while set, an ended display returns to it instead of hiding.
  std::optional<std::string> asosiy;

  // What the panel holds now (none before the first show).
  int avlod() const { return avlod_; }
  QWidget* panel() const;
  std::string matn() const;
  bool yozishBelgisi() const;

 private:
  void tugat(int g);

  Rejalashtiruvchi rejalashtir_;
  std::function<bool()> kompozitorBormi_;
  std::unique_ptr<OverlayPanel> panel_;
  int avlod_ = 0;
  // Only the newest timed message can still end a display: an older one's generation is gone.
  std::unique_ptr<Taymer> tugashTaymeri_;
};

}  // namespace zarvo
