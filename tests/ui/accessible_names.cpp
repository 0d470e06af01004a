#include "accessible_names.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QScrollBar>

namespace zarvo::test {
namespace {

bool insideComboBox(const QWidget* w) {
  for (const QWidget* x = w->parentWidget(); x; x = x->parentWidget())
    if (qobject_cast<const QComboBox*>(x)) return true;
  return false;
}

bool interactive(const QWidget* w) {
  if (qobject_cast<const QScrollBar*>(w) || insideComboBox(w)) return false;
  return (w->focusPolicy() & Qt::TabFocus) || qobject_cast<const QAbstractButton*>(w);
}

}  // namespace

std::string unnamedControls(const QWidget* root) {
  std::string r;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!interactive(w)) continue;
    QString name;
    if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w)) {
      if (!qobject_cast<const QComboBox*>(w)) name = a->text(QAccessible::Name);
      for (const auto& [label, relation] : a->relations(QAccessible::Label))
        if (name.isEmpty()) name = label->text(QAccessible::Name);
    }
    if (name.trimmed().isEmpty() || name == w->objectName())
      r += std::string(w->metaObject()->className()) + " «" + w->objectName().toStdString() + "»\n";
  }
  return r;
}

}  // namespace zarvo::test
