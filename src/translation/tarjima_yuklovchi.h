// TarjimaYuklovchi: the window-modal sheet that downloads and installs the translation model,
// one TarjimaModelYuklash per attempt.
//
// boshla() shows the 460 × 210 sheet over `ustida` and starts an attempt: "Ulanmoqda…", then the
// bytes held and the total, then "Ochilmoqda…" while the archive is unpacked. An error shows in red
// with "Qayta urinish" (a new attempt) and "Yopish". "Bekor qilish" stops a download and keeps the
// partial file; while the archive is unpacked it is disabled, so the sheet stays until the unpacking
// has ended and no second download can start on the same files. The window manager's close and
// Escape do nothing. tugadi gets true once the model is installed, false when the user stopped or
// closed the sheet; once, on the main thread, after the sheet has gone.
//
// Main thread only (Qt).
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "translation/tarjima_model_yuklash.h"

class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace zarvo {

class TarjimaYuklovchi final {
 public:
  static constexpr int W = 460;
  static constexpr int H = 210;

  explicit TarjimaYuklovchi(TarjimaModelYuklash::Sozlama sozlama = TarjimaModelYuklash::Sozlama::ilova());
  ~TarjimaYuklovchi();
  TarjimaYuklovchi(const TarjimaYuklovchi&) = delete;
  TarjimaYuklovchi& operator=(const TarjimaYuklovchi&) = delete;

  void boshla(QWidget* ustida, std::function<void(bool)> tugadi);

  // The main button: a new attempt after an error, else stop.
  void tugmaBosildi();
  // The close button, shown after an error.
  void yopBosildi();

  QDialog* oyna() const { return oyna_.get(); }  // null before boshla() and after the end

  // Bytes in decimal megabytes or gigabytes: "823.4 MB", "3.11 GB".
  static QString fmt(std::int64_t bayt);

 private:
  void oynaniQur(QWidget* ustida);
  void yuklashniBoshla();
  void jarayon(std::int64_t olingan, std::int64_t jami);
  void ochishKorsat();
  void xatoKorsat(const QString& matn);
  void holatYoz(const QString& matn, bool qizil);
  void yakunla(bool ok);

  TarjimaModelYuklash::Sozlama sozlama_;
  std::unique_ptr<TarjimaModelYuklash> yuklash_;
  std::unique_ptr<QDialog> oyna_;
  QProgressBar* bar_ = nullptr;
  QLabel* holat_ = nullptr;
  QPushButton* tugma_ = nullptr;
  QPushButton* yopTugma_ = nullptr;
  std::function<void(bool)> tugadi_;
  bool xatoBerdi_ = false;
};

}  // namespace zarvo
