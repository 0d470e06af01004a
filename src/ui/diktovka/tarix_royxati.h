// TarixRoyxati: the dictation section's list of past dictations, newest first, a PaintedList (its
// view, keyboard, pointer and refills); a row paints and names itself from a bounded prefix of its
// text, so a row of any length costs what a short one does.
//
// A row is 64 high with 8 below it: a rounded box (radius U::radiusQator) with a 1 px border, the
// text on one line cut with an ellipsis, its time below (VaqtFormat::nisbiy against the clock),
// and a "Nusxa" button (U::ikkilamchiTugma's look) at the right. The box takes the hover colour
// while the pointer is on it. A left click on the button copies the row's text and its title reads
// "Nusxa olindi" for 1.5 s; the button is for the mouse and is no Tab stop.
//
// While the list has the keyboard its current row shows the focus ring; Return, Space or Ctrl+C copy
// that row. A secondary click, or the Menu key, asks onMenyu for the menu of the row
// under the pointer or of the current row. Assistive technology sees one item per row, named by
// the text and its time, and while the row's button says "Nusxa olindi" by "nusxa olindi" too: a
// copy from the keyboard is heard as the current row's name changing.
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/diktovka_tarixi.h"
#include "core/clock.h"
#include "core/taymer.h"
#include "ui/vidjetlar/painted_list.h"

namespace zarvo {

class TarixModeli;

class TarixRoyxati final : public PaintedList {
  Q_OBJECT

 public:
  TarixRoyxati(Rejalashtiruvchi rejalar, const Clock& soat, QWidget* ota = nullptr);
  ~TarixRoyxati() override;

  // Replaces the rows; the current row stays on its entry while that is listed.
  void toldir(std::vector<DiktovkaYozuvi> yozuvlar);
  // Puts an entry first, keeping the newest DiktovkaTarixi::chegara.
  void yuqorigaQosh(const DiktovkaYozuvi& yozuv);
  const std::vector<DiktovkaYozuvi>& yozuvlar() const;

  // A row's copy button in viewport coordinates, and its title now.
  QRect tugmaJoyi(int qator) const;
  QString tugmaMatni(int qator) const;
  // Copies the row's text to the clipboard, as its button does.
  void nusxaOl(int qator);

  // The menu of a row (-1: no row) is asked for at a point of the screen.
  std::function<void(int qator, QPoint ekranda)> onMenyu;

  // Whether the row's button is held down, for the painter.
  bool bosilgan(int qator) const { return qator == bosilgan_; }

  static constexpr int kQatorBalandligi = 64;
  static constexpr int kOraliq = 8;

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  std::string_view rowId(int row) const override;
  void pressRow(int row) override;

 private:
  void nomOzgardi(int qator);

  TarixModeli* model_;
  Rejalashtiruvchi rejalar_;
  int bosilgan_ = -1;
  // The entries whose button says "Nusxa olindi", by id, each with its way back to "Nusxa".
  std::unordered_map<std::string, std::unique_ptr<Taymer>> olindi_;
};

}  // namespace zarvo
