// Pieces shared by the studio section's source files; not for use outside the section.
#pragma once

#include <QLabel>

namespace zarvo {

// A write the disk refused, in the words the file job uses for the same failure.
inline constexpr const char* kDiskkaSaqlanmadi = "Diskka saqlab boʻlmadi. Joy yetarli boʻlmasligi mumkin.";

// A one-line label that shortens its text in the middle ("uzun…nomi.mp3") to fit its width.
class OrtasiQisqaYozuv : public QLabel {
 public:
  OrtasiQisqaYozuv(const QString& matn, int olcham, QFont::Weight vazn, const QColor& rang, QWidget* ota = nullptr);
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

// A 1 px separator line in the separator colour.
QWidget* chiziq(QWidget* ota);

// Fills the widget's background with a fixed colour.
void fonBer(QWidget* w, const QColor& rang);

}  // namespace zarvo
