// Worker jobs over Qt's thread pools. Call after the QApplication exists.
#pragma once

#include "core/fon_ish.h"

class QThreadPool;

namespace zarvo {

// Qt's global pool, for short jobs.
FonIsh qtFon();
// A pool of the caller's, for jobs that may run for hours (downloads) and would otherwise hold the
// global pool's few threads. The pool must outlive the FonIsh; destroying it waits for its jobs, so
// stop them first.
FonIsh qtFon(QThreadPool& hovuz);

}  // namespace zarvo
