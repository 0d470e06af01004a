// Trains a tiny SentencePiece model for tests with Debian's spm_train (package sentencepiece,
// found through PATH), so the fixture is the real library's own output, not a stored file.
#pragma once

#include <string>
#include <vector>

namespace zarvo::nllb_writer {

// Trains a BPE model of vocab_size pieces on the given lines and writes it as
// dir/sentencepiece.bpe.model, the name an NLLB folder gives it; extra_flags go to spm_train as
// they are (e.g. "--eos_id=-1"). Returns the pieces in id order, or an empty list with *error
// when spm_train cannot run or fails.
std::vector<std::string> train_sentencepiece(const std::string& dir,
                                             const std::vector<std::string>& lines, int vocab_size,
                                             const std::vector<std::string>& extra_flags,
                                             std::string* error);

}  // namespace zarvo::nllb_writer
