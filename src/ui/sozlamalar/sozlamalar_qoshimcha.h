// QoshimchaSozlamalar: the advanced block of the settings page, behind its disclosure link: the
// insert mode, the apostrophe, the 24-hour diagnostic mode, the statistics notice, the AI provider
// block (given, shown as the block's sixth item), and buttons that open the log and the licences and
// give the uninstall command. Where the desktop has no application for them, the licences are shown
// in a window of ours and the log's place is said in a message. The three controls are written to
// the preferences the moment they change and re-read at every showing; showing and hiding reach the
// AI block through this one. Main thread only.
#pragma once

#include <QUrl>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/defaults.h"
#include "ui/sozlamalar/sozlamalar_sahifasi.h"

class QComboBox;
class QHBoxLayout;
class QVBoxLayout;

namespace zarvo {

class Tugmacha;

class QoshimchaSozlamalar final : public SozlamalarSahifasi {
 public:
  // What the block works with; src/main/ fills it with the real parts, tests with fakes. Every seam
  // is required (bosJoylar()).
  struct Qismlari {
    // Opens a file or address with the desktop's application for it; false when none took it.
    std::function<bool(const QUrl&)> och;
    // Opens the desktop's terminal; false when there is none.
    std::function<bool()> terminalOch;
    // Where the installed resources (licences, uninstall script) are.
    std::filesystem::path resurslar;
    // The program log's file, made (private to the user) when missing and then opened.
    std::filesystem::path logFayli;
    const Clock* soat = nullptr;
    Defaults* sozlamalar = nullptr;

    // The names of the seams left empty.
    std::vector<std::string> bosJoylar() const;
  };

  // ai: the AI provider block, taken as a child. Throws std::invalid_argument naming the empty seams
  // of q, or "ai" when it is missing.
  QoshimchaSozlamalar(Qismlari q, SozlamalarSahifasi* ai, QWidget* ota = nullptr);

  void korsatiladi() override;
  void yashirildi() override;

 private:
  void kalitlarniQur(QVBoxLayout& l);
  QVBoxLayout* statistikaBloki();
  QHBoxLayout* tugmalarQatori();
  void rejimOzgardi(int index);
  void apostrofOzgardi(bool on);
  void diagnostikaOzgardi(bool on);
  void logniOch();
  void litsenziyalarniOch();
  void ilovaniOchir();

  Qismlari q_;
  SozlamalarSahifasi* ai_;
  QComboBox* rejimPopup_ = nullptr;
  Tugmacha* apostrofSwitch_ = nullptr;
  Tugmacha* diagnostikaSwitch_ = nullptr;
};

}  // namespace zarvo
