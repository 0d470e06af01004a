#include "platform/qt/qt_fon.h"

#include <QThreadPool>

namespace zarvo {

FonIsh qtFon() {
  return [](std::function<void()> ish) { QThreadPool::globalInstance()->start(std::move(ish)); };
}

}  // namespace zarvo
