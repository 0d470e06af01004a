/*
 * Connects to the sound server through a threaded main loop and turns its asynchronous answers
 * into blocking calls. A caller holding the lock sleeps in kut(), which rechecks its condition
 * whenever a context, operation or timer callback signals the loop. ulan() uses this to wait for
 * the connection and bajar() to wait for one operation. The waits belong on threads other than the
 * event thread, which has to stay free to deliver the callbacks.
 */
#include "audio/pulse_ulanish.h"

#include "build_info.h"

namespace zarvo {
namespace {

void holatOzgardi(pa_context*, void* u) { static_cast<PulseUlanish*>(u)->uygot(); }

struct Muddat {
  PulseUlanish* u;
  bool tugadi = false;
};

void vaqtTugadi(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* m) {
  auto* muddat = static_cast<Muddat*>(m);
  muddat->tugadi = true;
  muddat->u->uygot();
}

void amalOzgardi(pa_operation*, void* u) { static_cast<PulseUlanish*>(u)->uygot(); }

Error<pa_error_code_t> xatosi(int kod) { return {static_cast<pa_error_code_t>(kod), pa_strerror(kod)}; }

}  // namespace

PulseUlanish::Natija PulseUlanish::ulan(const std::string& nom, double muddat) {
  std::unique_ptr<PulseUlanish> u(new PulseUlanish());
  u->loop_ = pa_threaded_mainloop_new();
  if (!u->loop_) return xatosi(PA_ERR_INTERNAL);

  pa_proplist* props = pa_proplist_new();
  pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Zarvo");
  pa_proplist_sets(props, PA_PROP_APPLICATION_ID, build::kBundleId);
  pa_proplist_sets(props, PA_PROP_APPLICATION_VERSION, build::kVersion);
  pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "production");
  u->context_ =
      pa_context_new_with_proplist(pa_threaded_mainloop_get_api(u->loop_), nom.c_str(), props);
  pa_proplist_free(props);
  if (!u->context_) return xatosi(PA_ERR_INTERNAL);
  pa_context_set_state_callback(u->context_, holatOzgardi, u.get());

  if (pa_threaded_mainloop_start(u->loop_) < 0) return xatosi(PA_ERR_INTERNAL);
  // Declared after u, so an early return unlocks before u's destructor stops the loop.
  Qulf qulf(*u);
  if (pa_context_connect(u->context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return xatosi(u->xato());
  pa_context* c = u->context_;
  bool tayyor = u->kut(
      [c] {
        auto holat = pa_context_get_state(c);
        return holat == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(holat);
      },
      muddat);
  if (!tayyor) return xatosi(PA_ERR_TIMEOUT);
  if (pa_context_get_state(c) != PA_CONTEXT_READY) {
    int e = u->xato();
    // A failed state may carry no error number; PA_OK would then read as success in the error.
    return xatosi(e == PA_OK ? PA_ERR_CONNECTIONTERMINATED : e);
  }
  return u;
}

// Also cleans up a half-built connection from ulan(). The lock is released before the stop, which
// joins a thread that needs that lock to finish.
PulseUlanish::~PulseUlanish() {
  if (context_) {
    {
      Qulf qulf(*this);
      pa_context_set_state_callback(context_, nullptr, nullptr);
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
  }
  if (loop_) {
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
  }
}

PulseUlanish::Qulf::Qulf(PulseUlanish& u) : loop_(u.loop_) { pa_threaded_mainloop_lock(loop_); }
PulseUlanish::Qulf::~Qulf() { pa_threaded_mainloop_unlock(loop_); }

bool PulseUlanish::kut(const std::function<bool()>& tayyor, double muddat) {
  if (tayyor()) return true;
  Muddat m{this};
  const auto usec = static_cast<pa_usec_t>(muddat * PA_USEC_PER_SEC);
  pa_time_event* taymer = pa_context_rttime_new(context_, pa_rtclock_now() + usec, vaqtTugadi, &m);
  bool natija = false;
  for (;;) {
    // Tested before the timer flag, so an answer arriving together with the time-out still counts.
    if (tayyor()) {
      natija = true;
      break;
    }
    // Without a timer nothing would bound the sleep, so the wait gives up at once.
    if (m.tugadi || !taymer) break;
    // Releases the lock while asleep and holds it again on return.
    pa_threaded_mainloop_wait(loop_);
  }
  // The timer points at m on this stack frame, so it must go before the return.
  if (taymer) pa_threaded_mainloop_get_api(loop_)->time_free(taymer);
  return natija;
}

void PulseUlanish::uygot() { pa_threaded_mainloop_signal(loop_, 0); }

bool PulseUlanish::bajar(pa_operation* op, double muddat) {
  if (!op) return false;
  pa_operation_set_state_callback(op, amalOzgardi, this);
  bool tugadi = kut([op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; }, muddat);
  // Cleared first, so the cancel below does not call back.
  pa_operation_set_state_callback(op, nullptr, nullptr);
  if (!tugadi) pa_operation_cancel(op);
  bool bajarildi = tugadi && pa_operation_get_state(op) == PA_OPERATION_DONE;
  pa_operation_unref(op);
  return bajarildi;
}

int PulseUlanish::xato() { return pa_context_errno(context_); }

}  // namespace zarvo
