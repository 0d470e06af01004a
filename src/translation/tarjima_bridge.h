/* The translation bridge: a flat C interface over one process-wide NLLB-200 model (our own
 * sequence-to-sequence engine with 8-bit weights) and its SentencePiece tokenizer.
 *
 * Texts are NUL-terminated UTF-8. Language arguments are NLLB-200 language tokens such as
 * "uzn_Latn" or "rus_Cyrl", passed to the model unchanged. The bridge keeps no error text and logs
 * nothing: every failure shows in the return value alone.
 *
 * Threads: callable from any thread; one lock covers the whole body of every function, so a
 * translation blocks a concurrent load, unload or query until it ends. */
#ifndef ZARVO_TRANSLATION_TARJIMA_BRIDGE_H
#define ZARVO_TRANSLATION_TARJIMA_BRIDGE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Loads the model folder dir (no trailing separator): dir/sentencepiece.bpe.model and the engine's
 * model.bin, config.json and shared_vocabulary.json. Returns 0 when loaded, or at once when a model
 * is already loaded (dir is then not looked at, even when it names another folder); 1 for a null dir,
 * a tokenizer that does not load (nothing changes) or a model that does not load (nothing stays
 * loaded). */
int vumra_tarjima_yukla(const char* dir);

/* vumra_tarjima_yukla that can be stopped part-way: stop(context) is called on the calling thread
 * between pieces of the model's weights (a few megabytes each), and a non-zero answer ends the load
 * with 2, nothing loaded. A NULL stop never stops. */
int vumra_tarjima_yukla_with_stop(const char* dir, int (*stop)(void* context), void* context);

/* Releases the loaded model; does nothing when none is loaded. */
void vumra_tarjima_bosat(void);

/* Gives the buffers the loaded model keeps for the next sentences back to the system, for when
 * sentences stop coming; the next translation maps its own again. Does nothing when no model is
 * loaded. */
void vumra_tarjima_release_working_memory(void);

/* 1 while a model is loaded, else 0. */
int vumra_tarjima_yuklanganmi(void);

/* Translates one sentence from language src to language tgt (beam 4, no repeated 4-grams, at most
 * twice the source tokens plus 30 output tokens). Returns a new string for vumra_tarjima_str_bosat,
 * "" when the model gives nothing but the target language, or NULL when no model is loaded, any
 * argument is NULL, the tokenizer or the engine fails, or memory runs out. */
char* vumra_tarjima(const char* text, const char* src, const char* tgt);

/* vumra_tarjima that can be stopped part-way: stop(context) is called on the calling thread before
 * the encoder, between the operations of the encoder and of each decoding step, and before every
 * decoding step; a non-zero answer ends the call with NULL within one operation. A NULL stop never
 * stops. */
char* vumra_tarjima_with_stop(const char* text, const char* src, const char* tgt,
                              int (*stop)(void* context), void* context);

/* Releases a string returned by vumra_tarjima or vumra_tarjima_with_stop; NULL is allowed. */
void vumra_tarjima_str_bosat(char* p);

#ifdef __cplusplus
}
#endif

#endif
