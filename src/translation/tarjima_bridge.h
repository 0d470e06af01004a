/* The translation bridge: a flat C interface over an NLLB-200 model (our own sequence-to-sequence
 * engine with 8-bit weights) and its SentencePiece tokenizer, held in a state the caller makes with
 * vumra_tarjima_yarat and hands to every call. A state holds at most one loaded model; the
 * application makes one and keeps it for the life of the process.
 *
 * Texts are NUL-terminated UTF-8. Language arguments are NLLB-200 language tokens such as
 * "uzn_Latn" or "rus_Cyrl", passed to the model unchanged. The bridge logs nothing: a failure shows
 * in the return value, a failed load with its kind, and its reason in the state's last error (a
 * short English text from the engine or the tokenizer), for the caller to log.
 *
 * Threads: callable from any thread; one lock per state covers the whole body of every function
 * taking it, so a translation blocks a concurrent load, unload or query of that state until it
 * ends. */
#ifndef ZARVO_TRANSLATION_TARJIMA_BRIDGE_H
#define ZARVO_TRANSLATION_TARJIMA_BRIDGE_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vumra_tarjima_holat vumra_tarjima_holat;

/* What vumra_tarjima_yukla answers. */
enum {
  VUMRA_TARJIMA_YUKLANDI = 0,    /* loaded, or a model already was */
  VUMRA_TARJIMA_FAYL_YOQ = 1,    /* a null dir, or a file the folder needs is not there */
  VUMRA_TARJIMA_TOXTATILDI = 2,  /* stop answered non-zero */
  VUMRA_TARJIMA_OQILMADI = 3,    /* a file could not be opened, mapped or read */
  VUMRA_TARJIMA_BUZUQ = 4,       /* malformed contents: a damaged model or tokenizer */
  VUMRA_TARJIMA_XOTIRA = 5,      /* memory to read or hold the model could not be had */
  VUMRA_TARJIMA_BACKEND = 6,     /* no usable CPU compute backend */
  VUMRA_TARJIMA_KUTILMAGAN = 7   /* an exception nothing expected; the last error names it */
};

/* A new state with no model loaded; NULL when memory runs out. */
vumra_tarjima_holat* vumra_tarjima_yarat(void);

/* Releases the state and the model it holds; NULL is allowed. No call may use it meanwhile or
 * after. */
void vumra_tarjima_yoq(vumra_tarjima_holat* h);

/* Loads the model folder dir (no trailing separator): dir/sentencepiece.bpe.model and the engine's
 * model.bin, config.json and shared_vocabulary.json. Returns VUMRA_TARJIMA_YUKLANDI when loaded, or
 * at once when a model is already loaded (dir is then not looked at, even when it names another
 * folder); otherwise why it did not load: a tokenizer that does not load changes nothing, a model
 * that does not load leaves nothing loaded. */
int vumra_tarjima_yukla(vumra_tarjima_holat* h, const char* dir);

/* vumra_tarjima_yukla that can be stopped part-way: stop(context) is called on the calling thread
 * between pieces of the model's weights (a few megabytes each), and a non-zero answer ends the load
 * with VUMRA_TARJIMA_TOXTATILDI, nothing loaded. A NULL stop never stops. */
int vumra_tarjima_yukla_toxtatgichli(vumra_tarjima_holat* h, const char* dir, int (*stop)(void* context),
                                  void* context);

/* Releases the loaded model; does nothing when none is loaded. */
void vumra_tarjima_bosat(vumra_tarjima_holat* h);

/* Gives the buffers the loaded model keeps for the next sentences back to the system, for when
 * sentences stop coming; the next translation maps its own again. Does nothing when no model is
 * loaded. */
void vumra_tarjima_ish_xotirasini_bosat(vumra_tarjima_holat* h);

/* 1 while a model is loaded, else 0. */
int vumra_tarjima_yuklanganmi(vumra_tarjima_holat* h);

/* Translates one sentence from language src to language tgt (beam 4, no repeated 4-grams, at most
 * twice the source tokens plus 30 output tokens). Returns a new string for vumra_tarjima_str_bosat,
 * "" when the model gives nothing but the target language, or NULL when no model is loaded, any
 * argument is NULL, the tokenizer or the engine fails, or memory runs out. */
char* vumra_tarjima(vumra_tarjima_holat* h, const char* text, const char* src, const char* tgt);

/* vumra_tarjima that can be stopped part-way: stop(context) is called on the calling thread before
 * the encoder, between the operations of the encoder and of each decoding step, and before every
 * decoding step; a non-zero answer ends the call with NULL within one operation. A NULL stop never
 * stops. */
char* vumra_tarjima_toxtatgichli(vumra_tarjima_holat* h, const char* text, const char* src, const char* tgt,
                              int (*stop)(void* context), void* context);

/* Releases a string returned by vumra_tarjima or vumra_tarjima_toxtatgichli; NULL is allowed. */
void vumra_tarjima_str_bosat(char* p);

/* Why the state's last load or translation failed; "" after one that succeeded or before any. Owned
 * by the state and valid until its next call, so read it on the thread that made the failed call
 * before another thread calls in. */
const char* vumra_tarjima_oxirgi_xato(vumra_tarjima_holat* h);

#ifdef __cplusplus
}
#endif

#endif
