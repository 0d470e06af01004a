/*
 * Runs each insertion as a job on a serial queue, where it opens a fresh virtual keyboard, types,
 * and posts the outcome to the main thread. The destructor's stop flag cuts the job's waits short,
 * and the liveness watch keeps a posted answer from calling `done` afterwards.
 */
#include "platform/wayland/virtual_keyboard_input.h"

#include "core/main_queue.h"
#include "core/text_units.h"
#include "platform/wayland/virtual_keyboard.h"

namespace zarvo {
namespace {

NativeInput::Outcome outcomeOf(VirtualKeyboard::Failure f) {
  using F = VirtualKeyboard::Failure;
  // Other kinds than these two and `refused` become `failed`, `stopped` included.
  if (f == F::noCompositor || f == F::noProtocol) return NativeInput::Outcome::unavailable;
  return f == F::refused ? NativeInput::Outcome::refused : NativeInput::Outcome::failed;
}

}  // namespace

VirtualKeyboardInput::VirtualKeyboardInput(std::string display, std::chrono::milliseconds answerLimit)
    : display_(std::move(display)), answerLimit_(answerLimit) {}

VirtualKeyboardInput::~VirtualKeyboardInput() {
  // Must come before queue_ is destroyed, since that joins the worker, which would otherwise type
  // on to the end.
  stop_.store(true, std::memory_order_relaxed);
  tirik_.end();
}

void VirtualKeyboardInput::insert(const std::string& text, Done done) {
  queue_.async([this, text = codePoints(text), done = std::move(done), tirik = tirik_.watch()] {
    auto answer = [&](Outcome outcome, std::string reason) {
      postToMain([done, outcome, reason = std::move(reason), tirik] {
        if (tirik) done(outcome, reason);
      });
    };
    if (stop_.load(std::memory_order_relaxed)) return;
    auto keyboard = VirtualKeyboard::open(display_, answerLimit_, &stop_);
    if (!keyboard) return answer(outcomeOf(keyboard.error().kind), keyboard.error().text);
    const VirtualKeyboard::Outcome typed = (*keyboard)->typeText(text);
    if (!typed) return answer(outcomeOf(typed.error().kind), typed.error().text);
    answer(Outcome::delivered, {});
  });
}

}  // namespace zarvo
