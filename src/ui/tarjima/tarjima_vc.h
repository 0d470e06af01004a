// TarjimaVC: the translation section. A language row (two editable combo boxes of Til::hammasi with
// completion, a swap button), the source pane, the result pane, a progress bar with a status label,
// the copy and translate buttons, and above them a banner that offers the model download while the
// translation model is missing ("Yuklab olish", like translating without the model, calls
// onModelKerak).
//
// The chosen languages live in the settings store under "tr.manba" and "tr.maqsad" (FLORES-200
// codes; absent or unknown: Uzbek and Russian) and are written on each change. The model's readiness
// is asked anew at every refresh; the main window calls modelHolatiniYangila() when the section is
// shown and after a download. Each time the section hides it tells the translator (bolimYashirildi).
//
// Each translation run gets a number. A hand-over (matnniQabulQil) or a swap while a run is under
// way asks it to stop and leaves it behind: its progress and its result or error never reach the
// panes or the status line, even when it ends in success because the stop came during its last
// sentence; its end only returns the section to idle.
//
// Main thread only (Qt).
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/defaults.h"
#include "translation/til.h"
#include "ui/oyna/bolim_vc.h"
#include "ui/tarjima/tarjima_ijrochi.h"

class QHBoxLayout;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;

namespace zarvo {

class FonliTugma;

class TarjimaVC final : public TarjimaBolimi {
 public:
  static constexpr const char* manbaKalit = "tr.manba";
  static constexpr const char* maqsadKalit = "tr.maqsad";

  struct Qismlari {
    std::shared_ptr<TarjimaIjrochi> tarjimon;
    std::function<bool()> modelTayyor;  // TarjimaModel::tayyormi of the installed model's folder
    Defaults* sozlama = nullptr;        // where the chosen languages are kept

    // The names of the seams left empty; none in a usable set.
    std::vector<std::string> bosJoylar() const;
  };

  // Throws std::invalid_argument naming the empty seams when qismlar is not complete.
  explicit TarjimaVC(Qismlari qismlar, QWidget* ota = nullptr);
  ~TarjimaVC() override;

  // Shows the banner, enables the language boxes and the source pane by the model's readiness.
  void modelHolatiniYangila() override;
  // Takes over a text: source language Uzbek, target maqsad when given. Translates at once when
  // maqsad is given, the model is ready and nothing was running; a running translation is only
  // stopped and left behind. The keyboard goes to the result pane, or, with no maqsad, to the target
  // language box while it is enabled.
  void matnniQabulQil(const std::string& matn, std::optional<Til> maqsad) override;

  // The buttons' actions.
  void tarjimaBosildi();
  void tillarniAlmashtir();
  void nusxaOl();
  void modelniYukla();

  // The language a box stands for: its text when that is a full display name (letter case
  // included), else its selected row, else standart.
  static Til tilOl(const QComboBox* quti, const Til& standart);

  // The parts, for the window and for checks.
  QComboBox* manbaTil() const { return manbaTil_; }
  QComboBox* maqsadTil() const { return maqsadTil_; }
  QTextEdit* manbaView() const { return manbaView_; }
  QTextEdit* natijaView() const { return natijaView_; }
  FonliTugma* tarjimaTugma() const { return tarjimaTugma_; }
  FonliTugma* nusxaTugma() const { return nusxaTugma_; }
  QProgressBar* jarayonBar() const { return jarayonBar_; }
  QLabel* jarayonYozuv() const { return jarayonYozuv_; }
  QWidget* banner() const { return banner_; }
  QLabel* joyYozuvi() const { return joyYozuvi_; }
  bool ishHolati() const { return ishHolati_; }

 protected:
  // Out of sight, the translator may give back what it keeps for the next sentence.
  void hideEvent(QHideEvent* e) override;

 private:
  void tilOzgardi();
  void kiritishHolatiniYangila();
  QHBoxLayout* tilQatoriniQur();
  QHBoxLayout* pastkiQatorniQur();
  void tilQutisiniQur(QComboBox* quti, const char* kalit, const Til& standart);
  QWidget* bannerniQur();
  // Leaves the running translation behind and asks it to stop.
  void ishniEskirt();
  void jarayonKeldi(std::size_t k, std::size_t n);
  void tugadi(std::uint64_t raqam, TarjimaNatija natija);
  bool manbaBosh() const;

  Qismlari q_;
  QComboBox* manbaTil_ = nullptr;
  QComboBox* maqsadTil_ = nullptr;
  QTextEdit* manbaView_ = nullptr;
  QTextEdit* natijaView_ = nullptr;
  FonliTugma* tarjimaTugma_ = nullptr;
  FonliTugma* nusxaTugma_ = nullptr;
  QProgressBar* jarayonBar_ = nullptr;
  QLabel* jarayonYozuv_ = nullptr;
  QWidget* banner_ = nullptr;
  QLabel* joyYozuvi_ = nullptr;
  bool ishHolati_ = false;
  // The run whose progress and result the view takes; bumped by each start and each supersession.
  std::uint64_t ishRaqami_ = 0;
};

}  // namespace zarvo
