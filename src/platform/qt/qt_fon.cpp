#include "platform/qt/qt_fon.h"

#include <QThreadPool>

namespace zarvo {

FonIsh qtFon() { return qtFon(*QThreadPool::globalInstance()); }

FonIsh qtFon(QThreadPool& hovuz) {
  return [&hovuz](std::function<void()> ish) { hovuz.start(std::move(ish)); };
}

}  // namespace zarvo
