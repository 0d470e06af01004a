// PulseUlanish: one connection to the PulseAudio sound server (or PipeWire's Pulse server) with its
// own event thread, for the small synchronous questions and the record streams of this folder.
//
// The server is the one the client library finds (PULSE_SERVER, client.conf, the session's
// runtime folder); none is ever started. ulan() blocks the calling thread until the connection is
// ready, has failed, or `muddat` seconds have passed. Work on the context happens under Qulf; kut()
// waits, under that lock, for the event thread to change something. Destroying the connection
// disconnects and joins the event thread: never destroy it from inside one of its callbacks.
#pragma once

#include <functional>
#include <memory>
#include <pulse/pulseaudio.h>
#include <string>

#include "core/result.h"

namespace zarvo {

class PulseUlanish {
 public:
  // Fails with the PulseAudio error number (PA_ERR_...) and the server library's words for it when
  // connecting fails or times out.
  using Natija = Result<std::unique_ptr<PulseUlanish>, pa_error_code_t>;
  static Natija ulan(const std::string& nom, double muddat);

  ~PulseUlanish();
  PulseUlanish(const PulseUlanish&) = delete;
  PulseUlanish& operator=(const PulseUlanish&) = delete;

  // Holds the event thread's lock for a scope; callbacks run under the same lock.
  class Qulf {
   public:
    explicit Qulf(PulseUlanish& u);
    ~Qulf();
    Qulf(const Qulf&) = delete;
    Qulf& operator=(const Qulf&) = delete;

   private:
    pa_threaded_mainloop* loop_;
  };

  // With the lock held: waits until tayyor() is true (true) or `muddat` seconds pass (false).
  // Callbacks that change what tayyor() reads must call uygot().
  bool kut(const std::function<bool()>& tayyor, double muddat);

  // Wakes kut(); called from callbacks on the event thread.
  void uygot();

  // With the lock held: waits for an operation to finish; false (and the operation cancelled) when
  // it did not finish within `muddat` seconds. Takes over the reference to op; null gives false.
  bool bajar(pa_operation* op, double muddat);

  pa_context* context() { return context_; }
  // The context's last error number.
  int xato();

 private:
  PulseUlanish() = default;

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
};

}  // namespace zarvo
