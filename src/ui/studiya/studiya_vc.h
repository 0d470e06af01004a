// StudiyaVC: the studio section ("Audio") of the main window. A list page (drop zone and the stored
// documents, newest first) and the document page (HujjatSahifasi, ui/studiya/hujjat_sahifasi.h) in
// its place, above one progress strip. The list is read on the document store's thread each time
// the section shows; until the fresh listing arrives, the rows read last stay on the page.
//
// A media file arrives through faylniQabulQil (a drop on the section, the open dialog, a file given
// to the application). It is refused with an alert while the speech model is missing, a file job
// runs, a dictation is busy or an AI action runs (checked in that order); otherwise one file job
// turns it into a document, which the section hands to the page (HujjatSahifasi::yangiHujjat): it
// opens there, and the AI clean-up starts on it when AI is configured. The strip serves the job and
// the page's AI action alike and stays while either runs.
//
// The keyboard follows the work: on the list, opening a document moves it to the document's text;
// when the strip hides, it goes from "Bekor qilish" to the text (on the list, to the file button);
// back on the list, it lands on the row of the document just left. Leaving the page, and hiding the
// section, hand the page's unsaved edit to the store.
//
// Everything outside the widgets comes through StudiyaQismlari, which the entry fills (the dialogs
// from studiyaDialoglari()), so tests give fakes and never block on a dialog. Main thread only; the
// job's callbacks arrive on the main queue.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ai/amal.h"
#include "ai/amal_ishi.h"
#include "core/liveness.h"
#include "studio/hujjat.h"
#include "studio/hujjat_ombori.h"
#include "studio/transkripsiya_ishi.h"
#include "translation/til.h"
#include "ui/oyna/bolim_vc.h"
#include "ui/studiya/hujjat_sahifasi.h"

class QLabel;
class QProgressBar;

namespace zarvo {

class DropView;
class HujjatRoyxati;
class FonliTugma;

// The three callbacks of a file job, called on the main queue; exactly one of tayyor and xato ends it.
struct IshQollari {
  std::function<void(double fraction, const std::string& bosqich)> progress;
  std::function<void(const Hujjat&)> tayyor;
  std::function<void(const Error<IshXatosi>&)> xato;
};

struct StudiyaQismlari {
  std::function<bool()> modelTayyor;
  // A file job runs anywhere in the process.
  std::function<bool()> ishlayapti;
  std::function<bool()> diktovkaFaol;
  std::function<bool()> aiSozlangan;
  // Starts a file job over the file; gives the function that asks it to stop.
  std::function<std::function<void()>(const std::filesystem::path&, IshQollari)> ishBoshla;
  // AmalIshi::bajar of the section's runner.
  std::function<std::shared_ptr<AmalVazifasi>(const Amal&, const std::string&, AmalIshi::MatnFn, AmalIshi::MatnFn,
                                              AmalIshi::XatoFn)>
      amalBajar;
  // A modal alert with one button "Yaxshi".
  std::function<void(QWidget* ota, const QString& sarlavha, const QString& matn)> ogohlantir;
  // The open dialog for one media file; none when cancelled.
  std::function<std::optional<std::filesystem::path>(QWidget* ota)> faylSorash;
  // The save dialog proposing a name; none when cancelled.
  std::function<std::optional<std::filesystem::path>(QWidget* ota, const QString& taklif)> saqlashSorash;
  // The free-instruction dialog: the field's text when "Bajarish" was chosen.
  std::function<std::optional<QString>(QWidget* ota)> sorovSorash;
  // The translation section's stored target language code (TarjimaVC::maqsadKalit).
  std::function<std::optional<std::string>()> tarjimaMaqsadi;
  // The documents; it must outlive the section.
  HujjatOmbori* ombor = nullptr;

  // The names of the seams left empty; none in a usable set.
  std::vector<std::string> bosJoylar() const;
};

// The application's dialogs: the alert as an Xabar (xabarSora), QFileDialog's open and save
// dialogs and a small dialog for the free instruction, in ogohlantir, faylSorash, saqlashSorash and
// sorovSorash; the other seams are left as they were.
void studiyaDialoglari(StudiyaQismlari& muhit);

// The document page's parts that come from the section's seams as they are; the section fills the
// rest (orqaga, tarjimaga, amalBoshlandi, amalTugadi).
HujjatSahifasi::Qismlari sahifaQismlari(const StudiyaQismlari& muhit);

class StudiyaVC : public StudiyaBolimi {
 public:
  // Throws BosJoylar naming the empty seams of muhit.
  explicit StudiyaVC(StudiyaQismlari muhit, QWidget* ota = nullptr);
  ~StudiyaVC() override;

  // The open dialog, then faylniQabulQil with the chosen file.
  void faylTanla() override;
  // Takes one media file (see above).
  void faylniQabulQil(const std::filesystem::path& fayl) override;

  // Shows the document on the page in place of the list.
  void hujjatniOch(const Hujjat& h);
  void progressniKorsat(bool korsat);
  // Back to the list, which is refreshed; the open document stays on the page.
  void royxatgaQayt();
  void bekorBosildi();

  HujjatSahifasi& sahifa() const { return *sahifa_; }
  // State, for the main window and for checks.
  const std::optional<Hujjat>& joriy() const { return sahifa_->joriy(); }
  bool bandmi() const { return sahifa_->bandmi(); }
  bool ishBormi() const { return static_cast<bool>(ish_); }
  bool matnSahifasidami() const;

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void qurRoyxat(QWidget* sahifa);
  QWidget* qurProgress();
  HujjatSahifasi::Qismlari sahifaQismlari();
  // Reads the list afresh on the store's thread; the rows shown stay until it arrives. A request
  // while one is under way is made again once that one has arrived.
  void kutubxonaniYangila();
  void royxatKeldi(std::vector<Hujjat> hujjatlar);
  void bosYozuvniYangila();
  void ogohlantir(const QString& sarlavha, const QString& matn);
  // A file job made the document: the one way a new document reaches the section.
  void hujjatTayyor(const Hujjat& h);
  void sahifaniKorsat();
  // The page's AI run started and ended: the strip follows it unless a file job holds it.
  void amalBoshlandi(const std::string& amalNomi);
  void amalTugadi();
  void ishYakuni();
  void progressniYashir();

  StudiyaQismlari q_;
  DropView* drop_ = nullptr;
  QWidget* royxatKorinish_ = nullptr;
  QWidget* zona_ = nullptr;
  QLabel* bosYozuv_ = nullptr;
  HujjatRoyxati* royxat_ = nullptr;
  HujjatSahifasi* sahifa_ = nullptr;
  QWidget* progressKonteyner_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  QLabel* holatYozuvi_ = nullptr;
  FonliTugma* bekorTugma_ = nullptr;

  // Asks the running file job to stop; set only while it runs.
  std::function<void()> ish_;
  // The list: whether a listing has arrived yet (the empty-list label waits for it), one is under
  // way, and another was asked for meanwhile.
  bool royxatOqildi_ = false;
  bool royxatOqilmoqda_ = false;
  bool yanaOqi_ = false;
  Liveness tirik_;  // last: the listing's answer checks it
};

}  // namespace zarvo
