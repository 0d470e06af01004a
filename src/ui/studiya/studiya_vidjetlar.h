// The studio's small widgets, none of which knows the studio:
// - DropView: the section's root; takes a dragged local file (the first of several) and tints
//   itself with a blue frame while one is over it, beneath its children.
// - TashlashZonasi: the dashed drop zone with the document icon, an invitation and the
//   "Fayl tanlash" button; a press anywhere on it counts as the button.
// - HujjatIkonkasi: a 46 × 58 drawing of a page with three text lines.
// Callbacks are optional and set by the owner. Main thread only.
#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>

#include "ui/vidjetlar/zarvo_uslub.h"

class QMimeData;

namespace zarvo {

class DropView : public QWidget {
 public:
  explicit DropView(QWidget* ota = nullptr);

  std::function<void(const std::filesystem::path&)> onDrop;
  // A file is being dragged over the view.
  bool faolmi() const { return faolmi_; }

  // The first local file the drag carries (folders count); none for text, web links and the like.
  static std::optional<std::filesystem::path> birinchiURL(const QMimeData* data);

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dragLeaveEvent(QDragLeaveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void faol(bool qiymat);

  bool faolmi_ = false;
};

class TashlashZonasi : public PunktirQuti {
 public:
  explicit TashlashZonasi(QWidget* ota = nullptr);

  std::function<void()> onBos;

 protected:
  void mousePressEvent(QMouseEvent* e) override;

 private:
  void bosildi();
};

class HujjatIkonkasi : public QWidget {
 public:
  explicit HujjatIkonkasi(QWidget* ota = nullptr);

 protected:
  void paintEvent(QPaintEvent* e) override;
};

}  // namespace zarvo
