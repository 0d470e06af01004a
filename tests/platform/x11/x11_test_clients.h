// Small X clients for tests against the real X server of $DISPLAY: each has its own connection
// and, where it must answer the server, its own event thread.
//  - TestReceiver: a focused window that records the text it receives as typed keys, and on
//    Ctrl+V pastes the CLIPBOARD selection the way editors do.
//  - TestClipboardOwner: owns CLIPBOARD offering given targets; can copy again or play hung.
//  - readClipboard(): fetches one target of the current CLIPBOARD owner.
//  - TestKeyboard: presses and releases keys through XTEST, like a user at the keyboard.
// `pump` arguments run the caller's own event loop while waiting (the owner may be this process).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using Display = struct _XDisplay;

namespace zarvo::test {

using Pump = std::function<void()>;

// Waits until done() holds, running pump between checks. False on time-out.
bool waitFor(const std::function<bool()>& done, double seconds, const Pump& pump = {});

class TestReceiver {
 public:
  // pasteDelayMs: how long it takes before asking for the clipboard after Ctrl+V (a busy editor).
  explicit TestReceiver(int pasteDelayMs = 0);
  ~TestReceiver();
  TestReceiver(const TestReceiver&) = delete;
  TestReceiver& operator=(const TestReceiver&) = delete;

  // Everything received so far, typed or pasted, as UTF-8.
  std::string text() const;
  // The modifier state of each Ctrl+V received.
  std::vector<unsigned> pasteStates() const;
  // Keys pressed with Ctrl or Alt other than Ctrl+V, as "state:keysym".
  std::vector<std::string> shortcuts() const;

 private:
  void run();
  void onEvent(void* event);

  const int pasteDelayMs_;
  Display* dpy_ = nullptr;
  unsigned long window_ = 0;
  int stopFd_ = -1;
  mutable std::mutex mu_;
  std::string text_;
  std::vector<unsigned> pasteStates_;
  std::vector<std::string> shortcuts_;
  std::thread thread_;
};

// Ways an owner can make its readers wait or fill their memory.
struct ClipboardHostility {
  int targetsDelayMs = 0;   // answers the target list only after this long
  bool dataSilent = false;  // answers the target list, never a format's data
  // Every format's data through INCR: announces incrAnnounced bytes, then sends incrChunk-byte
  // pieces, incrDelayMs apart, up to incrTotal bytes (0: no INCR).
  std::size_t incrChunk = 0;
  std::size_t incrTotal = 0;
  std::uint32_t incrAnnounced = 0;
  int incrDelayMs = 0;
  // Ids that name no atom, listed in the target list after the real targets.
  std::size_t unknownAtoms = 0;
};

class TestClipboardOwner {
 public:
  using Targets = std::vector<std::pair<std::string, std::string>>;
  using Hostility = ClipboardHostility;
  explicit TestClipboardOwner(Targets targets, Hostility hostility = {});
  ~TestClipboardOwner();
  TestClipboardOwner(const TestClipboardOwner&) = delete;
  TestClipboardOwner& operator=(const TestClipboardOwner&) = delete;

  // Takes the selection again with new content, as a user's new copy does.
  void copy(Targets targets);
  // Stops answering requests (a hung owner) or resumes.
  void setSilent(bool silent) { silent_ = silent; }
  // Whether it still owns CLIPBOARD.
  bool owns() const;

 private:
  void run();
  void own();

  void answer(void* request);
  void sendNextPiece();

  Display* dpy_ = nullptr;
  unsigned long window_ = 0;
  int stopFd_ = -1;
  std::atomic<bool> silent_{false};
  const Hostility hostility_;
  // The INCR transfer under way: the requestor's window and property, the type, bytes sent.
  unsigned long incrWindow_ = 0, incrProperty_ = 0, incrType_ = 0;
  std::size_t incrSent_ = 0;
  mutable std::mutex mu_;
  Targets targets_;
  std::thread thread_;
};

// The bytes the current CLIPBOARD owner gives for target; none when it refuses or there is none.
std::optional<std::string> readClipboard(const std::string& target, const Pump& pump = {});
// The target names the current owner offers.
std::vector<std::string> clipboardTargets(const Pump& pump = {});
// Whether any client owns CLIPBOARD.
bool clipboardHasOwner();

class TestKeyboard {
 public:
  TestKeyboard();
  ~TestKeyboard();
  // By keysym, e.g. XK_Control_L; the key goes down or up.
  void press(unsigned long keysym);
  void release(unsigned long keysym);
  // Presses the keys in order and releases them in reverse.
  void tap(const std::vector<unsigned long>& keysyms);
  // The keycode of keysym in the current map.
  unsigned keycode(unsigned long keysym) const;
  // Whether a lock modifier (LockMask, or the NumLock mask) is on.
  bool locked(unsigned mask) const;
  // The modifier mask of NumLock.
  unsigned numLockMask() const;

 private:
  Display* dpy_;
};

}  // namespace zarvo::test
