/* The speech bridge: the only code that calls whisper.cpp. A flat C interface over a state the
 * caller makes with vumra_create and hands to every call: one loaded speech model, one Silero
 * voice-activity model, the text of the last error and a segment store. The application makes one
 * and keeps it for the life of the process.
 *
 * Samples are 16 kHz mono 32-bit floats with a signed 32-bit count; texts are NUL-terminated UTF-8;
 * times are signed 64-bit centiseconds. Loading returns 0 (loaded, or already loaded) or 1 (error);
 * segment recognition returns 0 done, 1 error, 2 cancelled. vumra_last_error() holds a short English
 * text of the last error, empty after a success.
 *
 * Threads: vumra_set_log and vumra_set_vad_path run once at start-up, before any other call on the
 * state; after that every call on it comes from one serial queue (the bridge takes no lock). The log
 * function is called from whatever thread the library logs on. The library's log hook is one per
 * process: the state last given to vumra_set_log receives it until it is released. */
#ifndef ZARVO_ENGINE_VUMRA_H
#define ZARVO_ENGINE_VUMRA_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vumra_state vumra_state;
typedef void (*vumra_log_fn)(const char* text);
typedef void (*vumra_progress_fn)(int percent, void* user);
typedef bool (*vumra_cancel_fn)(void* user);

/* A new state with nothing loaded; NULL when memory runs out. */
vumra_state* vumra_create(void);

/* Frees the state with its models and segments; NULL is allowed. When it still holds the library's
 * log hook, the library's log lines are dropped afterwards; a hook another state took since stays
 * with that state. */
void vumra_destroy(vumra_state* h);

/* Routes library and bridge log lines to fn (null drops them). Debug lines and their continuations
 * are dropped, as are empty texts and texts starting with a line feed. */
void vumra_set_log(vumra_state* h, vumra_log_fn fn);

/* The voice-activity model file that the next vumra_load loads (null: none). Loads nothing. */
void vumra_set_vad_path(vumra_state* h, const char* path);

/* Loads the speech model at path, and the voice-activity model when its path is set; a voice-activity
 * model that does not load is only logged. With a model already loaded, returns 0 and keeps it.
 * Errors (1): "empty model path", "no compute backend", "whisper_init_from_file_with_params failed"
 * (also for a file whose layout is not a speech model the library can load). The process loads
 * ggml's back-end plug-ins first (ggml_backend_load_all); without them: "no compute backend". */
int vumra_load(vumra_state* h, const char* path);

/* Frees both models and the stored segments. Harmless with nothing loaded. */
void vumra_unload(vumra_state* h);

/* Recognises the speech ranges of the samples and joins the segment texts with single blanks. Returns
 * a text to release with vumra_free_str ("" when no speech was found), or null on error. */
char* vumra_transcribe(vumra_state* h, const float* samples, int32_t n_samples, int n_threads);
void vumra_free_str(char* text);

const char* vumra_last_error(vumra_state* h);
/* "CPU" (or the GPU backend's name) while a model is loaded, else "". */
const char* vumra_backend_name(vumra_state* h);

/* Cuts audio of n_samples with m speech stretches [t0[i], t1[i]] (float centiseconds) into ranges:
 * the whole input up to 480,000 samples, beyond that chunks of consecutive stretches spanning at most
 * 25 s. Writes {start, end} sample pairs to out_pairs (room for 2*m values) and returns their number. */
int vumra_nutq_bolaklari(const float* t0, const float* t1, int m, int32_t n_samples, int32_t* out_pairs);

/* Recognises into the segment store, reporting progress (0..100, from the decoding thread) and asking
 * cancel (from any thread) when given. Errors as vumra_transcribe, plus 2 with "bekor qilindi". */
int vumra_transcribe_segments(vumra_state* h, const float* samples, int32_t n_samples, int n_threads,
                              vumra_progress_fn progress, void* progress_user,
                              vumra_cancel_fn cancel, void* cancel_user);

/* The segment store after vumra_transcribe_segments returned 0. Texts are owned by the bridge and
 * valid until the next segment recognition or vumra_unload; an index out of range gives null / 0. */
int vumra_n_segments(vumra_state* h);
const char* vumra_segment_text(vumra_state* h, int i);
int64_t vumra_segment_t0(vumra_state* h, int i);
int64_t vumra_segment_t1(vumra_state* h, int i);

#ifdef __cplusplus
}
#endif

#endif
