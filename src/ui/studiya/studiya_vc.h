// StudiyaVC: the studio section ("Audio") of the main window. A list page (drop zone and the stored
// documents, newest first) and a document page (one document's text, editable, with copy, export,
// AI actions and the hand-over to translation) above one progress strip. The list is read on the
// document store's thread each time the section shows; until the fresh listing arrives, the rows
// read last stay on the page.
//
// A media file arrives through faylniQabulQil (a drop on the section, the open dialog, a file given
// to the application). It is refused with an alert while the speech model is missing, a file job
// runs, a dictation is busy or an AI action runs (checked in that order); otherwise one file job
// turns it into a document, which then opens, and the AI clean-up "tozalash" starts on it when AI
// is configured. The strip serves the job and an AI action alike and stays while either runs.
//
// Edits of the cleaned or raw text go to the store, which writes them on its own thread: gathered
// for at most kEditSaveDelayMs after the first unsaved keystroke, and handed over at once when the
// page changes its text, goes back to the list, hides or goes away. A text that cannot be read is
// shown read-only with a notice and never written over. An AI action runs in the section's
// DocumentActions: its result streams onto the page only while the page still shows what the action
// started on, and is stored with the document it started on in any case, written by the store off
// the main thread; on the page it is read-only, with a notice saying how to keep an edited copy. A
// refused edit stays the document's text (the store gives it back) and each later edit tries again;
// while a text of the document the page shows is not on disk, a notice says so, and it goes when a
// write goes through. A refused edit of a document not on screen is told in an alert, at most once a
// minute per document; a refused result is told on the page when it shows that document, else in an
// alert, every time.
//
// The keyboard follows the work: on the list, opening a document moves it to the document's text;
// an AI action moves it from the buttons it disables to the text; when the strip hides, it goes from
// "Bekor qilish" to the text (on the list, to the file button); back on the list, it lands on the
// row of the document just left.
//
// Everything outside the widgets comes through StudiyaMuhit, which the entry fills (the dialogs
// from studiyaDialoglari()), so tests give fakes and never block on a dialog. Main thread only; the
// job's and the runner's callbacks arrive on the main queue.
#pragma once

#include <QStringDecoder>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "ai/amal.h"
#include "ai/amal_ishi.h"
#include "core/liveness.h"
#include "core/notifications.h"
#include "studio/document_actions.h"
#include "studio/hujjat.h"
#include "studio/hujjat_ombori.h"
#include "studio/save_failures.h"
#include "studio/transkripsiya_ishi.h"
#include "translation/til.h"
#include "ui/oyna/bolim_vc.h"

class QLabel;
class QLayout;
class QMenu;
class QProgressBar;
class QTextEdit;
class QTimer;

namespace zarvo {

class DropView;
class HujjatRoyxati;
class FonliTugma;
class TextMirror;

// The three callbacks of a file job, called on the main queue; exactly one of tayyor and xato ends it.
struct IshQollari {
  std::function<void(double fraction, const std::string& bosqich)> progress;
  std::function<void(const Hujjat&)> tayyor;
  std::function<void(const Error<IshXatosi>&)> xato;
};

struct StudiyaMuhit {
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
void studiyaDialoglari(StudiyaMuhit& muhit);

// The target languages the translate menu offers, by the stored target: that one first when it is
// a known code other than Uzbek and not already listed, then Russian, English, Turkish.
std::vector<Til> tarjimaTillari(const std::optional<std::string>& saqlangan);

class StudiyaVC : public StudiyaBolimi {
 public:
  // Throws std::invalid_argument naming the empty seams of muhit.
  explicit StudiyaVC(StudiyaMuhit muhit, QWidget* ota = nullptr);
  ~StudiyaVC() override;

  // The open dialog, then faylniQabulQil with the chosen file.
  void faylTanla() override;
  // Takes one media file (see above).
  void faylniQabulQil(const std::filesystem::path& fayl) override;

  // Called after a document made by a job has been opened.
  std::function<void(const Hujjat&)> transkriptTayyor;

  void hujjatniOch(const Hujjat& h);
  void progressniKorsat(bool korsat);

  // The document page's text: cleaned or raw text of the open document, or an action's result. The
  // text view's accessible name says which: "Tayyor matn", "Asl (tahrirsiz) matn" (the context
  // menu's words), or "«<action>» natijasi".
  void matnniOqi(MatnTuri tur);
  void natijaniKorsat(const Amal& amal, const std::string& matn);
  void chiroyliniKorsat();
  void xomniKorsat();
  void eksport();
  void nusxaOl();
  // Back to the list, which is refreshed; the open document stays.
  void royxatgaQayt();

  // The menus of the page; each builds a fresh menu owned by the section (deleted when closed).
  QMenu* amalMenyusi();
  QMenu* tarjimaMenyusi();
  QMenu* kontekstMenyusi();
  void erkinBosildi();
  void bekorBosildi();

  // State, for the main window and for checks.
  const std::optional<Hujjat>& joriy() const { return joriy_; }
  bool bandmi() const { return actions_.band(); }
  bool ishBormi() const { return static_cast<bool>(ish_); }
  bool matnSahifasidami() const;

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void qurRoyxat(QWidget* sahifa);
  // The document page, built in reading order: the title row (back link and file name), the
  // notice line, the text, the bottom bar.
  void qurMatn(QWidget* sahifa);
  QLayout* buildTitleRow(QWidget* sahifa);
  QWidget* buildNotice(QWidget* sahifa);
  QWidget* buildTextView(QWidget* sahifa);
  QWidget* buildBottomBar(QWidget* sahifa);
  QWidget* qurProgress();
  // Reads the list afresh on the store's thread; the rows shown stay until it arrives. A request
  // while one is under way is made again once that one has arrived.
  void kutubxonaniYangila();
  void royxatKeldi(std::vector<Hujjat> hujjatlar);
  void bosYozuvniYangila();
  void ogohlantir(const QString& sarlavha, const QString& matn);
  void yukla(const QString& matn);
  void ogohlantirishniKorsat(const QString& matn);
  // The notice for what the page shows: a text not on disk, a text that cannot be read, a result.
  void izohniYangila();
  void matnOzgardi();
  // Hands the page's unsaved edit, if any, to the store.
  void flushEdit();
  // A callback for the store's thread that tells, on the main thread while the section lives, how a
  // write of the document's text ended.
  HujjatOmbori::YozuvQoli editSaveReporter(std::string id, MatnTuri tur);
  void editSaveEnded(const std::string& id, MatnTuri tur, bool onDisk);
  // A write of the named action's result failed (DocumentActions tells it).
  void reportResultFailure(const std::string& id, const std::string& natijaNomi, const Error<OmborXatosi>& sabab);

  // The AI run's parts: its pieces, end and failures come back to this page.
  DocumentActions::Qismlari amalQismlari();
  void amallarniUlash();
  void tugmalarniYangila();
  void amalniBajar(const Amal& amal);
  // Gathers a piece of the streamed result; flushStream writes what gathered onto the page every
  // kStreamIntervalMs (also after the run ended, until none is left), in steps of kStreamStepBytes
  // for at most about kStreamBudgetMs a turn: a stream of tiny pieces costs one layout and one
  // scroll per batch, not per piece, and a backlog never one long stall. Pieces are kept as they
  // came and dropped once written, so a backlog is never copied again and shrinks as the page grows.
  void natijagaQosh(std::string parcha);
  void flushStream();
  // The AI run ended: the strip goes unless a file job still holds it, the buttons come back.
  void ishTugadi();
  void ishYakuni();
  void progressniYashir();
  void tarjimagaUzat(std::optional<Til> til);
  void menyuniOch(QMenu* menyu, QWidget* tugma);

  StudiyaMuhit muhit_;
  // The AI run; the page tells it when it stops showing the run's result.
  DocumentActions actions_;
  DropView* drop_ = nullptr;
  QWidget* royxatKorinish_ = nullptr;
  QWidget* zona_ = nullptr;
  QLabel* bosYozuv_ = nullptr;
  HujjatRoyxati* royxat_ = nullptr;
  QWidget* matnKorinish_ = nullptr;
  QLabel* faylNomi_ = nullptr;
  QLabel* ogohlantirish_ = nullptr;
  QTextEdit* matnView_ = nullptr;
  FonliTugma* yaxshilashTugma_ = nullptr;
  FonliTugma* tarjimaTugma_ = nullptr;
  QWidget* progressKonteyner_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  QLabel* holatYozuvi_ = nullptr;
  FonliTugma* bekorTugma_ = nullptr;

  std::optional<Hujjat> joriy_;
  // Asks the running file job to stop; set only while it runs.
  std::function<void()> ish_;
  // What the page shows: one of the document's texts, or an action's result.
  struct AmalNatijasi {
    std::string amalId;
    bool operator==(const AmalNatijasi&) const = default;
  };
  std::variant<MatnTuri, AmalNatijasi> korinayotgan_ = MatnTuri::chiroyli;
  static constexpr int kStreamIntervalMs = 50;
  static constexpr int kStreamBudgetMs = 20;
  static constexpr std::size_t kStreamStepBytes = 8 * 1024;
  std::deque<std::string> streamPending_;  // streamed pieces not yet on the page, oldest first
  std::size_t streamStart_ = 0;            // bytes of the first piece already on the page
  QStringDecoder streamDecoder_{QStringDecoder::Utf8};
  QTimer* streamTimer_ = nullptr;  // made with the first piece
  // The document's revision after the last batch: while unchanged (nobody edited in between), the
  // next batch joins that batch's undo step, so the whole streamed result is undone at once.
  std::optional<int> streamRevision_;
  // The page's text is being set by the program, not typed.
  bool yuklanmoqda_ = false;
  // The shown text could not be read: read-only, never saved.
  bool oqishXatosi_ = false;
  SaveFailures saveFailures_;
  // Short enough that a killed process loses only the last moment of typing, long enough that the
  // whole text is taken from the view a few times a second at most.
  static constexpr int kEditSaveDelayMs = 300;
  QTimer* editSaveTimer_ = nullptr;
  // The text view's text, kept edit by edit: a save takes it without walking a document of megabytes.
  TextMirror* textMirror_ = nullptr;
  // The text the page's edit belongs to, while it has not been handed to the store.
  struct UnsavedEdit {
    std::string id;
    MatnTuri tur;
  };
  std::optional<UnsavedEdit> unsavedEdit_;
  NotificationCenter::Observation llmKuzatuvi_;
  // The list: whether a listing has arrived yet (the empty-list label waits for it), one is under
  // way, and another was asked for meanwhile.
  bool royxatOqildi_ = false;
  bool royxatOqilmoqda_ = false;
  bool yanaOqi_ = false;
  Liveness tirik_;  // last: the listing's answer checks it
};

}  // namespace zarvo
