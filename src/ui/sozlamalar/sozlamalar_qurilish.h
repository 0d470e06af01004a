// Small pieces the settings page is laid out with: a box with a rounded background, the page's
// content, the row that puts a control at the trailing edge, and a label's colour. Main thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

namespace zarvo {

// A plain box filled with fon, with rounded corners.
class RangliQuti final : public QWidget {
 public:
  RangliQuti(const QColor& fon, int radius, QWidget* ota = nullptr);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QColor fon_;
  int radius_;
};

// The scrolling page's content: its height follows its width (wrapped texts), so the scroll area
// must size it by height-for-width alone. Its minimum height is therefore 0; the minimum height at
// the narrowest width would add a scroll bar to a page that fits.
class SahifaHujjati final : public QWidget {
 public:
  using QWidget::QWidget;
  QSize minimumSizeHint() const override;
};

// label, flexible space, control; centred vertically, spacing 16. The control is named after the
// label (nameAfter).
QHBoxLayout* teng(QLabel* yozuv, QWidget* boshqaruv);

// Gives a control without words of its own (a switch, a list, a field) the text of the label beside
// it as the name screen readers announce, and makes it the label's buddy.
void nameAfter(QWidget* boshqaruv, QLabel* yozuv);

// Sets the label's text colour.
void rangBer(QLabel* l, const QColor& rang);

}  // namespace zarvo
