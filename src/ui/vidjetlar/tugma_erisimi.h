// TugmaErisimi: what assistive technology (AT-SPI through Qt) sees of a painted widget that acts as
// a button: the role Button, the name `nomi` gives, and the press action, which calls `bos`.
// With `tugmami` given, the widget is a button only while it answers true; otherwise it keeps its
// own role and actions. Made by the widget's accessibility factory. Main thread only.
#pragma once

#include <QAccessibleWidget>
#include <functional>

namespace zarvo {

class TugmaErisimi final : public QAccessibleWidget {
 public:
  struct Xatti {
    std::function<bool()> tugmami;  // empty: always a button
    std::function<QString()> nomi;
    std::function<void()> bos;
  };

  TugmaErisimi(QWidget* w, Xatti xatti);

  QAccessible::Role role() const override;
  QString text(QAccessible::Text t) const override;
  QStringList actionNames() const override;
  void doAction(const QString& nom) override;

 private:
  bool tugma() const { return !xatti_.tugmami || xatti_.tugmami(); }

  Xatti xatti_;
};

}  // namespace zarvo
