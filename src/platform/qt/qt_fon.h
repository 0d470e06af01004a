// Worker jobs over Qt's thread pools. Call after the QApplication exists.
#pragma once

#include <memory>

#include "core/fon_ish.h"

class QThreadPool;

namespace zarvo {

// Short jobs, on Qt's global pool.
FonIsh qtFon();

// A pool of its own for jobs that may run for minutes (a studio file, an AI action), so that they
// never hold up the short jobs of qtFon() on a machine with few processors. Its FonIsh must not
// be used after it is destroyed; the destructor waits for every job it started.
class QtLongJobPool {
 public:
  QtLongJobPool();
  ~QtLongJobPool();
  QtLongJobPool(const QtLongJobPool&) = delete;
  QtLongJobPool& operator=(const QtLongJobPool&) = delete;

  FonIsh fon();

 private:
  std::unique_ptr<QThreadPool> pool_;
};

}  // namespace zarvo
