// VirtualKeyboardInput: the way into native Wayland windows on wlroots compositors (sway, Hyprland,
// labwc): each insertion types its text through a virtual keyboard of its own
// (platform/wayland/virtual_keyboard.h), on a connection opened for it on this object's worker
// thread. It types, so the person's clipboard is never touched; characters the seat's keymap lacks
// (ʻ U+02BB) travel on spare keys of an extended keymap, and the seat's own keymap is put back
// before the insertion ends.
//
// Outcomes, with the reason in Uzbek: unavailable when there is no compositor to connect to or it
// offers no virtual keyboard; refused when it does not let Zarvo have one; failed when the seat's keymap cannot carry the text, the connection
// breaks, or the compositor does not answer within the answer limit (per wait, so a long text is
// not cut short). Insertions run one at a time, in order.
//
// Main thread only. `done` is called once, on the main thread, never inside insert(). Destroying
// the object stops the insertion under way (within a few hundredths of a second), drops the `done`
// of it and of those still waiting, and joins the worker.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "core/liveness.h"
#include "core/serial_queue.h"
#include "platform/native_input.h"

namespace zarvo {

class VirtualKeyboardInput final : public NativeInput {
 public:
  static constexpr std::chrono::milliseconds kAnswerLimit{2000};

  // display: the compositor's socket as for VirtualKeyboard::open (empty: WAYLAND_DISPLAY).
  explicit VirtualKeyboardInput(std::string display = {}, std::chrono::milliseconds answerLimit = kAnswerLimit);
  ~VirtualKeyboardInput() override;
  VirtualKeyboardInput(const VirtualKeyboardInput&) = delete;
  VirtualKeyboardInput& operator=(const VirtualKeyboardInput&) = delete;

  std::string name() const override { return "virtual-keyboard"; }
  void insert(const std::string& text, Done done) override;

 private:
  const std::string display_;
  const std::chrono::milliseconds answerLimit_;
  std::atomic<bool> stop_{false};
  Liveness tirik_;
  // Last: destroyed first, so its jobs end while the rest still exists.
  SerialQueue queue_{"com.rurizide.dictation.virtual-keyboard"};
};

}  // namespace zarvo
