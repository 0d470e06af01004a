#include "ui/vidjetlar/oddiy_matn.h"

#include <QLabel>
#include <QMessageBox>

namespace zarvo {

void oddiyMatnli(QMessageBox& quti) {
  quti.setTextFormat(Qt::PlainText);
  // The informative text has a label of its own, which setTextFormat leaves as it is.
  for (QLabel* l : quti.findChildren<QLabel*>()) {
    l->setTextFormat(Qt::PlainText);
    l->setOpenExternalLinks(false);
  }
}

}  // namespace zarvo
