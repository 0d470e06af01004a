// TranslateError: why one translation could not be computed, as the kind of a TranslateResult.
// The error's text is a readable reason in English ("out of memory for the decoder").
#pragma once

#include <string>

#include "core/result.h"

namespace zarvo::seq2seq {

enum class TranslateError {
  memory,       // memory for the sentence's buffers or graphs could not be had
  input,        // the sentence does not fit the model: a position past its stored position table,
                // or no decoder start token from the model or the prefix
  computation,  // the compute backend reported a failure
};

template <class T>
using TranslateResult = Result<T, TranslateError>;

// Thrown inside the engine where a computation cannot go on; Model::translate answers it as its
// error, so it never leaves the engine.
struct TranslateFailure {
  TranslateError kind;
  std::string text;
};

}  // namespace zarvo::seq2seq
