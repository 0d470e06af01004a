// HujjatSahifasi: the studio's document page: one document's text (cleaned or raw, editable), with
// copy, export, AI actions and the hand-over to translation, above its bottom bar. The studio
// section (StudiyaVC) shows it in place of its list and keeps the list, the switching and the
// progress strip; the page tells it when an AI run starts and ends (Qismlari::amalBoshlandi,
// amalTugadi), so that the strip follows the run.
//
// Edits of the cleaned or raw text go to the store, which writes them on its own thread: gathered
// for at most kTahrirKechikishiMs after the first unsaved keystroke, and handed over at once when the
// page changes its text, the section leaves the page or hides (tahrirniTopshir), or the page goes away.
// A text that cannot be read is shown read-only with a notice and never written over. An AI action
// runs in the page's DocumentActions: its result streams onto the page only while the page still
// shows what the action started on, and is stored with the document it started on in any case,
// written by the store off the main thread; on the page it is read-only, with a notice saying how
// to keep an edited copy. A refused edit stays the document's text (the store gives it back) and
// each later edit tries again; while a text of the document the page shows is not on disk, a notice
// says so, and it goes when a write goes through. A refused edit of a document not on screen is told
// in an alert, at most once a minute per document; a refused result is told on the page when it
// shows that document, else in an alert, every time.
//
// yangiHujjat opens a document a file job has just made and starts the AI clean-up "tozalash" on
// it when AI is configured. An AI action moves the keyboard from the buttons it disables to the
// text.
//
// Throws BosJoylar naming the empty seams of its parts. Main thread only; the runner's callbacks
// and the store's answers arrive on the main queue.
#pragma once

#include <QStringDecoder>
#include <QWidget>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ai/amal.h"
#include "ai/amal_ishi.h"
#include "core/liveness.h"
#include "core/notifications.h"
#include "studio/document_actions.h"
#include "studio/hujjat.h"
#include "studio/hujjat_ombori.h"
#include "studio/save_failures.h"
#include "translation/til.h"
#include "ui/vidjetlar/cuts_children_first.h"

class QLabel;
class QLayout;
class QMenu;
class QTextEdit;
class QTimer;

namespace zarvo {

class FonliTugma;
class TextMirror;

// The target languages the translate menu offers, by the stored target: that one first when it is
// a known code other than Uzbek and not already listed, then Russian, English, Turkish.
std::vector<Til> tarjimaTillari(const std::optional<std::string>& saqlangan);

class HujjatSahifasi : public CutsChildrenFirst<QWidget> {
 public:
  struct Qismlari {
    // The documents; it must outlive the page.
    HujjatOmbori* ombor = nullptr;
    std::function<bool()> aiSozlangan;
    // AmalIshi::bajar of the application's runner.
    std::function<std::shared_ptr<AmalVazifasi>(const Amal&, const std::string&, AmalIshi::MatnFn,
                                                AmalIshi::MatnFn, AmalIshi::XatoFn)>
        amalBajar;
    // A modal alert with one button "Yaxshi".
    std::function<void(QWidget* ota, const QString& sarlavha, const QString& matn)> ogohlantir;
    // The save dialog proposing a name; none when cancelled.
    std::function<std::optional<std::filesystem::path>(QWidget* ota, const QString& taklif)> saqlashSorash;
    // The free-instruction dialog: the field's text when "Bajarish" was chosen.
    std::function<std::optional<QString>(QWidget* ota)> sorovSorash;
    // The translation section's stored target language code (TarjimaVC::maqsadKalit).
    std::function<std::optional<std::string>()> tarjimaMaqsadi;
    // "‹ Audio": back to the section's list.
    std::function<void()> orqaga;
    // The page's text for the translation section, in the language chosen (none: the person picks).
    std::function<void(const std::string& matn, std::optional<Til> maqsad)> tarjimaga;
    // An AI run started with the named action, and ended (after the page took its result or error).
    std::function<void(const std::string& amalNomi)> amalBoshlandi;
    std::function<void()> amalTugadi;

    // The names of the seams left empty; none in a usable set.
    std::vector<std::string> bosJoylar() const;
  };

  explicit HujjatSahifasi(Qismlari qismlar, QWidget* ota = nullptr);
  ~HujjatSahifasi() override;

  // Shows the document's cleaned text; an AI run's result stops reaching the page.
  void hujjatniOch(const Hujjat& h);
  // Shows a document a file job has just made and starts the AI clean-up on it (see above).
  void yangiHujjat(const Hujjat& h);

  // The page's text: cleaned or raw text of the open document, or an action's result. The text
  // view's accessible name says which: "Tayyor matn", "Asl (tahrirsiz) matn" (the context menu's
  // words), or "«<action>» natijasi".
  void matnniOqi(MatnTuri tur);
  void natijaniKorsat(const Amal& amal, const std::string& matn);
  void chiroyliniKorsat();
  void xomniKorsat();
  void eksport();
  void nusxaOl();

  // The menus of the page; each builds a fresh menu owned by the page (deleted when closed).
  QMenu* amalMenyusi();
  QMenu* tarjimaMenyusi();
  QMenu* kontekstMenyusi();
  void erkinBosildi();
  // Asks the running AI run to stop; it ends through amalTugadi.
  void amalniBekorQil();
  // Hands the page's unsaved edit, if any, to the store.
  void tahrirniTopshir();
  // The AI and translation buttons follow the settings and whether a run goes.
  void tugmalarniYangila();

  const std::optional<Hujjat>& joriy() const { return joriy_; }
  bool bandmi() const { return actions_.band(); }
  // The running AI action's menu title; the last one's after it ended.
  const std::string& amalNomi() const { return actions_.amalNomi(); }
  // Where the keyboard goes on the page: its text.
  QTextEdit* matnView() const { return matnView_; }

 private:
  // Built in reading order: the title row (back link and file name), the notice line, the text,
  // the bottom bar.
  QLayout* sarlavhaQatoriniQur();
  QWidget* izohniQur();
  QWidget* matnViewniQur();
  QWidget* pastkiQatorniQur();
  void ogohlantir(const QString& sarlavha, const QString& matn);
  void yukla(const QString& matn);
  void ogohlantirishniKorsat(const QString& matn);
  // The notice for what the page shows: a text not on disk, a text that cannot be read, a result.
  void izohniYangila();
  void matnOzgardi();
  // A callback for the store's thread that tells, on the main thread while the page lives, how a
  // write of the document's text ended.
  HujjatOmbori::YozuvQoli tahrirYozuviQoli(std::string id, MatnTuri tur);
  void tahrirYozildi(const std::string& id, MatnTuri tur, bool onDisk);
  // A write of the named action's result failed (DocumentActions tells it).
  void natijaYozilmadi(const std::string& id, const std::string& natijaNomi, const Error<OmborXatosi>& sabab);
  // Whether the section shows the page rather than its list.
  bool korinadimi() const { return !isHidden(); }

  // The AI run's parts: its pieces, end and failures come back to this page.
  DocumentActions::Qismlari amalQismlari();
  void amallarniUlash();
  void amalniBajar(const Amal& amal);
  // Gathers a piece of the streamed result; oqimniChiqar writes what gathered onto the page every
  // kOqimOraligiMs (also after the run ended, until none is left), in steps of kOqimQadamiBayt
  // for at most about kOqimVaqtiMs a turn: a stream of tiny pieces costs one layout and one
  // scroll per batch, not per piece, and a backlog never one long stall. Pieces are kept as they
  // came and dropped once written, so a backlog is never copied again and shrinks as the page grows.
  void natijagaQosh(std::string parcha);
  void oqimniChiqar();
  void amalTugadi();
  void tarjimagaUzat(std::optional<Til> til);
  void menyuniOch(QMenu* menyu, QWidget* tugma);

  const Qismlari q_;
  // The AI run; the page tells it when it stops showing the run's result.
  DocumentActions actions_;
  QLabel* faylNomi_ = nullptr;
  QLabel* ogohlantirish_ = nullptr;
  QTextEdit* matnView_ = nullptr;
  FonliTugma* yaxshilashTugma_ = nullptr;
  FonliTugma* tarjimaTugma_ = nullptr;

  std::optional<Hujjat> joriy_;
  // What the page shows: one of the document's texts, or an action's result.
  struct AmalNatijasi {
    std::string amalId;
    bool operator==(const AmalNatijasi&) const = default;
  };
  std::variant<MatnTuri, AmalNatijasi> korinayotgan_ = MatnTuri::chiroyli;
  static constexpr int kOqimOraligiMs = 50;
  static constexpr int kOqimVaqtiMs = 20;
  static constexpr std::size_t kOqimQadamiBayt = 8 * 1024;
  std::deque<std::string> oqimQoldigi_;  // streamed pieces not yet on the page, oldest first
  std::size_t oqimBoshi_ = 0;            // bytes of the first piece already on the page
  QStringDecoder oqimDekoderi_{QStringDecoder::Utf8};
  QTimer* oqimTaymeri_ = nullptr;  // made with the first piece
  // The document's revision after the last batch: while unchanged (nobody edited in between), the
  // next batch joins that batch's undo step, so the whole streamed result is undone at once.
  std::optional<int> oqimTahriri_;
  // The page's text is being set by the program, not typed.
  bool yuklanmoqda_ = false;
  // The shown text could not be read: read-only, never saved.
  bool oqishXatosi_ = false;
  SaveFailures saveFailures_;
  // Short enough that a killed process loses only the last moment of typing, long enough that the
  // whole text is taken from the view a few times a second at most.
  static constexpr int kTahrirKechikishiMs = 300;
  QTimer* tahrirTaymeri_ = nullptr;
  // The text view's text, kept edit by edit: a save takes it without walking a document of megabytes.
  TextMirror* textMirror_ = nullptr;
  // The text the page's edit belongs to, while it has not been handed to the store.
  struct SaqlanmaganTahrir {
    std::string id;
    MatnTuri tur;
  };
  std::optional<SaqlanmaganTahrir> saqlanmaganTahrir_;
  NotificationCenter::Observation llmKuzatuvi_;
  Liveness tirik_;  // last: the store's answers check it
};

}  // namespace zarvo
