// Writes NLLB-shaped sequence-to-sequence model folders in CTranslate2's binary-v6 layout, with
// seeded random weights, for tests and benchmarks of the translation engine and bridge.
//
// A folder holds model.bin (TransformerSpec revision 7: pre-norm, ReLU, float32 scale_embeddings
// of sqrt(d), the stored NLLB position table with its offset of 2, the embedding tied to both the
// encoder input and the output projection through aliases, no projection bias), config.json with
// NLLB's tokens (decoder start "</s>", no source bos/eos) and shared_vocabulary.json.
//
// The same seed gives the same underlying float weights whatever the storage: an int8 folder holds
// them quantised per row as CTranslate2's converter does (scale 127/amax, round half to even), a
// float folder holds them as they are. Every tensor draws from its own stream, keyed by its name,
// and is generated while it is written, so writing a multi-gigabyte model needs little memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zarvo::nllb_writer {

struct Shape {
  int encoder_layers = 2;
  int decoder_layers = 2;
  int d_model = 64;
  int heads = 4;
  int ffn = 128;
  // Rows of the embedding; the token list is padded with "madeupword<N>" up to it, as the
  // converter does. 0: exactly the given tokens.
  int vocabulary = 0;
  int max_positions = 1024;
  bool int8 = true;  // int8 weights with float32 per-row scales; false: float32 weights
  std::uint64_t seed = 1;
  // Token ids the decoder prefers at every step whatever the source: its final layer norm gives
  // a constant vector that scores each of them 30 (their embeddings made 4 times larger), far
  // above every other token, and all of them alike. Empty: an ordinary random model.
  std::vector<int> favour;
};

// The 202 NLLB-200 language tokens, sorted.
const std::vector<std::string>& language_tokens();

// NLLB's vocabulary order around the given SentencePiece pieces: "<s>", "<pad>", "</s>", "<unk>",
// the pieces (without SentencePiece's own "<unk>", "<s>", "</s>", "<pad>"), the language tokens,
// "<mask>".
std::vector<std::string> nllb_vocabulary(const std::vector<std::string>& pieces);

// Creates dir when missing and writes the three files into it. False with *error (when given)
// for a shape it cannot honour (heads not dividing d, a favoured id outside the vocabulary,
// fewer tokens than the four specials) or a file that cannot be written.
bool write(const std::string& dir, const Shape& shape, const std::vector<std::string>& tokens,
           std::string* error);

}  // namespace zarvo::nllb_writer
