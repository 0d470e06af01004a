// DonateWindow: the small fixed 420 × 430 window "Donat qilish" that asks, without obligation, for
// support: a headline, a note, three payment cards (badge, grouped number, "Nusxalash"), the card
// holder's name and "Yopish" (also on Return).
//
// A copy button puts only the card's digits on the clipboard and reads "Nusxalandi ✓" for 1.8 s;
// each copy starts its own timer. show() builds the window at its first call, then starts clean every
// time: pending timers are dropped (an old one never fires into a reopened window) and every button
// reads "Nusxalash". Closing only hides the window and runs AsosiyOyna::faollikSiyosatiniYangila.
// The card numbers and the holder's name are build configuration; a build without them shows none of
// them: no card rows (a line saying the copy has none instead) and no holder block. Main thread only.
#pragma once

#include <QColor>
#include <memory>
#include <string>
#include <vector>

#include "core/taymer.h"

class QPushButton;
class QWidget;

namespace zarvo {

class DonateWindow final {
 public:
  struct Card {
    std::string name;    // the network on the badge
    std::string pretty;  // the number as shown: groups of four digits
    std::string plain;   // the digits alone, for the clipboard
    QColor color;        // the badge
  };

  static constexpr int W = 420;
  static constexpr int H = 430;
  static constexpr double kRevertSeconds = 1.8;

  // HUMO, VISA and UZCARD with the numbers of this build, in that order; a network this build has no
  // number for is left out.
  static std::vector<Card> defaultCards();
  // The digits of a number as shown ("8600 1234" gives "86001234").
  static std::string digits(const std::string& pretty);

  explicit DonateWindow(Rejalashtiruvchi scheduler, std::vector<Card> cards = defaultCards(),
                        std::string owner = defaultOwner());
  ~DonateWindow();
  DonateWindow(const DonateWindow&) = delete;
  DonateWindow& operator=(const DonateWindow&) = delete;

  void show();

  QWidget* window() const;  // null before the first show()
  const std::vector<QPushButton*>& copyButtons() const { return copyButtons_; }

 private:
  class Oyna;
  static std::string defaultOwner();
  void build();
  void copyCard(int i);

  Rejalashtiruvchi scheduler_;
  std::vector<Card> cards_;
  std::string owner_;
  std::unique_ptr<Oyna> window_;
  std::vector<QPushButton*> copyButtons_;
  std::vector<std::unique_ptr<Taymer>> revertTimers_;
};

}  // namespace zarvo
