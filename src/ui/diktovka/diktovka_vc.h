// DiktovkaVC: the dictation section of the main window. Top to bottom: the permission banner (only
// while the microphone or typing is unavailable), the recording card, "Oxirgi yozuvlar" and the
// list of past dictations (TarixRoyxati), newest first; a context menu copies or deletes the entry
// it was opened on (nothing when that entry has left the list meanwhile) or clears the whole history
// after a confirmation. A deletion the store refuses is logged with its reason.
//
// It holds no dictation logic: a click on the card calls onDiktovka, and the recording state comes
// in through holatniOzgartir. The list is read on the history store's thread (at most its cap of
// rows) when the section is shown, and fills when the read is done; an entry added after a
// dictation is handed in through yozuvQoshildi, also while the section is hidden, and put first
// without reading the file back; deleting and clearing run on the store's thread too and reload it.
// While the store's last write failed (DiktovkaTarixi::yozishXatosi) a line under the title says
// so with the system's words, looked at again after every change, on tarixYozilmadi and at each
// show. While shown, the permissions are asked again every 2 s (never waiting on the main
// thread). The banner's button opens the desktop's sound settings when the microphone is missing and
// tovushSozlamalari is set; otherwise it asks once more and, when something is still missing, shows
// what the user can do about it. Main thread only.
#pragma once

#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/diktovka_tarixi.h"
#include "app/ruxsatlar.h"
#include "core/clock.h"
#include "core/liveness.h"
#include "core/taymer.h"
#include "ui/oyna/bolim_vc.h"

class QMenu;

namespace zarvo {

class RuxsatBanneri;
class TarixRoyxati;
class YozishKartasi;

class DiktovkaVC final : public DiktovkaBolimi {
 public:
  DiktovkaVC(DiktovkaTarixi& tarix, Ruxsatlar& ruxsatlar, Rejalashtiruvchi rejalar, const Clock& soat,
             QWidget* ota = nullptr);
  ~DiktovkaVC() override;

  void hotkeyMatniniOrnat(const std::string& matn) override;
  void holatniOzgartir(bool yozilyapti) override;
  void yozuvQoshildi(const DiktovkaYozuvi& yozuv) override;
  void tarixYozilmadi() override;

  // Opens the desktop's sound settings; false when it could not be started. Empty where this desktop
  // has no such program.
  std::function<bool()> tovushSozlamalari;

  // What the section shows, for the main window's checks and the tests.
  RuxsatBanneri* banner() const { return banner_; }
  YozishKartasi* karta() const { return karta_; }
  QLabel* bosYozuv() const { return bosYozuv_; }
  // The line that tells a history the disk refuses.
  QLabel* yozishXatosi() const { return yozishXatosi_; }
  TarixRoyxati* royxat() const { return royxat_; }
  const std::vector<DiktovkaYozuvi>& yozuvlar() const;

  // The context menu for a row (-1: none), as a secondary click or the Menu key shows it; it acts on
  // that row's entry. The caller owns it.
  QMenu* menyu(int qator);
  // The clearing confirmation while it is open.
  QMessageBox* tasdiq() const { return tasdiq_; }
  // The permission help while it is open.
  QMessageBox* yordamOynasi() const { return yordam_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void yangila();
  void royxatKeldi(std::vector<DiktovkaYozuvi> yozuvlar);
  // Runs a change on the store's thread, then logs its refusal (with `nima`, what was not done) and
  // reloads the list.
  void ozgartir(std::function<DiktovkaTarixi::Natija(DiktovkaTarixi&)> ozgarish, std::string nima);
  void ozgardi(const DiktovkaTarixi::Natija& natija, const std::string& nima);
  void yozishHolatiniKorsat();
  void ruxsatniYangila();
  void bannerniKorsat(const RuxsatHolati& h);
  void ruxsatSora();
  // The row of the entry with that id; -1 when it is not listed.
  int qatori(const std::optional<std::string>& id) const;
  void menyuNusxa(const std::optional<std::string>& id);
  void menyuOchir(const std::optional<std::string>& id);
  void menyuTozala();

  DiktovkaTarixi& tarix_;
  Ruxsatlar& ruxsatlar_;
  Rejalashtiruvchi rejalar_;
  const Clock& soat_;
  std::string hotkeyMatni_ = "Ctrl+Alt+D";

  QVBoxLayout* asos_;
  QSpacerItem* bannerTepa_;
  RuxsatBanneri* banner_;
  bool bannerKorinadi_ = false;
  YozishKartasi* karta_;
  TarixRoyxati* royxat_;
  QLabel* bosYozuv_;
  QLabel* yozishXatosi_;
  bool oqilmoqda_ = false, yanaOqi_ = false;
  std::unique_ptr<Taymer> ruxsatTimer_;
  QPointer<QMessageBox> tasdiq_;
  QPointer<QMessageBox> yordam_;
  Liveness tirik_;
};

}  // namespace zarvo
