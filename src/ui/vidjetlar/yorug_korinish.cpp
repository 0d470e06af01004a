/*
 * Builds one palette from the constants in U and hands it to the whole application together with
 * the style. The painted controls read the same constants, so a colour changed there changes in
 * both.
 */
#include "ui/vidjetlar/yorug_korinish.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

#include "ui/vidjetlar/zarvo_uslub.h"

namespace zarvo {

void yorugKorinishniOrnat() {
  // QApplication takes ownership of the style object.
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  QPalette p;
  p.setColor(QPalette::Window, U::oq);
  p.setColor(QPalette::WindowText, U::matn);
  p.setColor(QPalette::Base, U::oq);
  p.setColor(QPalette::AlternateBase, U::panel);
  p.setColor(QPalette::Text, U::matn);
  p.setColor(QPalette::PlaceholderText, U::matn3);
  p.setColor(QPalette::Button, U::oq);
  p.setColor(QPalette::ButtonText, U::matn);
  p.setColor(QPalette::BrightText, U::qizil);
  p.setColor(QPalette::Highlight, U::kok);
  p.setColor(QPalette::HighlightedText, U::oq);
  p.setColor(QPalette::Link, U::kok);
  p.setColor(QPalette::ToolTipBase, U::oq);
  p.setColor(QPalette::ToolTipText, U::matn);
  p.setColor(QPalette::Light, U::oq);
  p.setColor(QPalette::Midlight, U::yumshoqFon);
  p.setColor(QPalette::Mid, U::tugmaChet);
  p.setColor(QPalette::Dark, U::matn4);
  p.setColor(QPalette::Shadow, U::matn2);
  // Must follow the calls above: setColor without a group writes every group, so it would
  // overwrite these disabled greys if it ran later.
  for (auto rol : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, rol, U::matn4);
  QApplication::setPalette(p);
}

}  // namespace zarvo
