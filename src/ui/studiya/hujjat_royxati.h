// HujjatRoyxati: the studio's list of stored documents, newest first, a PaintedList (its view,
// keyboard, pointer and refills), so a library of ten thousand documents costs what a screenful
// costs, however it grows.
//
// A row is 60 high with 8 below it, a rounded box (radius 10) in the resting panel colour holding
// the source file's name (shortened in the middle), its duration and day below it, and a chevron.
// The box takes the hover colour while the pointer is on it and the clear colour once the pointer
// has left it, until the list is filled again; the pointer is a hand over a row. A left press on a
// row, or Space or Return on the current row, calls onOch with its document. While the list has the
// keyboard its current row shows the focus ring. Assistive technology sees one item per row, named
// by the file.
//
// Main thread only.
#pragma once

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "studio/hujjat.h"
#include "ui/vidjetlar/painted_list.h"

namespace zarvo {

class HujjatlarModeli;

class HujjatRoyxati : public PaintedList {
  Q_OBJECT

 public:
  explicit HujjatRoyxati(QWidget* ota = nullptr);
  ~HujjatRoyxati() override;

  // Replaces the rows with hujjatlar (newest first); hozir (seconds since 1970) is the moment the
  // day texts are told against. The current row stays on its document while that is listed, and
  // every row takes its resting colour again. An unchanged list costs no new layout. Gives back the
  // rows it no longer holds (the old ones, or hujjatlar itself when unchanged) for the caller to
  // free off the main thread.
  std::vector<Hujjat> toldir(std::vector<Hujjat> hujjatlar, double hozir);
  // Puts a new document on top unless it is listed already.
  void yuqorigaQosh(const Hujjat& h);
  const std::vector<Hujjat>& hujjatlar() const;

  // Makes the document's row current and scrolls it into view; false when it is not listed.
  bool joriyQil(const std::string& id);
  // The document of the current row; none when there is no current row.
  const Hujjat* joriyHujjat() const;

  std::function<void(const Hujjat&)> onOch;

  // Whether the pointer has left the row since the last fill, for the painter.
  bool tark(int qator) const { return tarkEtilgan_.contains(qator); }

  static constexpr int kQatorBalandligi = 60;
  static constexpr int kOraliq = 8;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  std::string_view rowId(int row) const override;
  void pressRow(int row) override;
  void hoverMoved(int from, int to) override;

 private:
  HujjatlarModeli* model_;
  std::unordered_set<int> tarkEtilgan_;
};

}  // namespace zarvo
