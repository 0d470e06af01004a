/*
 * Registers one PNG resource per size; n = 16 gives :/zarvo/16x16/apps/zarvo.png.
 */
#include "main/ilova_belgisi.h"

namespace zarvo {

QIcon ilovaBelgisi() {
  QIcon belgi;
  for (int n : {16, 24, 32, 48, 64, 128, 256})
    belgi.addFile(QStringLiteral(":/zarvo/%1x%1/apps/zarvo.png").arg(n), QSize(n, n));
  return belgi;
}

}  // namespace zarvo
