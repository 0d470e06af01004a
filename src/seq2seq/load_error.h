// LoadError: why a model folder could not be read or loaded, as the kind of a LoadResult. The
// error's text is a readable reason in English ("cannot open <path>: No such file or directory").
#pragma once

#include "core/result.h"

namespace zarvo::seq2seq {

enum class LoadError {
  missing,  // a file the folder needs is not there
  file,     // a file could not be opened, mapped or read
  format,   // malformed contents, or a layout, type or shape the engine does not run
  memory,   // memory to read or hold the model could not be had
  backend,  // no CPU compute backend, or one whose weights are not in this process's memory
  stopped,  // the caller's stop answered true
  // An exception the load did not expect escaped it; the engine answers its own failures with the
  // kinds above, so only a boundary that catches what escapes (the translation bridge) gives this.
  unexpected,
};

template <class T>
using LoadResult = Result<T, LoadError>;

}  // namespace zarvo::seq2seq
