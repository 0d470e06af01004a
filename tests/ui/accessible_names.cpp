/*
 * Walks the widgets under a root and gathers what a screen reader would stumble on into one
 * string. Each descendant gets its spoken name first, then is sorted into combo box editor,
 * control or other widget, which decides the checks it meets. A final look at the keyboard focus
 * covers the root itself, which the walk over its children leaves out.
 */
#include "accessible_names.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QScrollBar>

namespace zarvo::test {
namespace {

bool insideComboBox(const QWidget* w) {
  for (const QWidget* x = w->parentWidget(); x; x = x->parentWidget())
    if (qobject_cast<const QComboBox*>(x)) return true;
  return false;
}

// The editor of an editable combo box: the keyboard types there, and a screen reader walking the
// box meets it as a text field of its own.
bool comboEditor(const QWidget* w) {
  auto* box = qobject_cast<const QComboBox*>(w->parentWidget());
  return box && box->isEditable() && box->lineEdit() == w;
}

bool interactive(const QWidget* w) {
  if (qobject_cast<const QScrollBar*>(w) || insideComboBox(w)) return false;
  // A button counts even when its focus policy keeps Tab away, since a click still presses it.
  return (w->focusPolicy() & Qt::TabFocus) || qobject_cast<const QAbstractButton*>(w);
}

QString spokenName(const QWidget* w) {
  QString name;
  if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(w))) {
    // A combo box starts with an empty name, so only a label's text can fill it; for other widgets
    // the label is a fallback, and the first label with text wins.
    if (!qobject_cast<const QComboBox*>(w)) name = a->text(QAccessible::Name);
    for (const auto& [label, relation] : a->relations(QAccessible::Label))
      if (name.isEmpty()) name = label->text(QAccessible::Name);
  }
  return name.trimmed();
}

// Single angle quotes stand for arrows ("‹ Audio"); the double ones quote words and may stay.
bool isSign(QChar c) {
  return c.category() == QChar::Symbol_Other || c.category() == QChar::Symbol_Math || c == u'\u2039' || c == u'\u203A';
}

bool hasSign(const QString& name) {
  for (QChar c : name)
    if (isSign(c)) return true;
  return false;
}

bool signsOnly(const QString& name) {
  for (QChar c : name)
    if (c.isLetterOrNumber()) return false;
  // Punctuation alone, such as "...", counts too; an empty name does not.
  return !name.isEmpty();
}

std::string line(const QWidget* w, const QString& name) {
  return std::string(w->metaObject()->className()) + " «" + name.toStdString() + "»";
}

}  // namespace

std::string unnamedControls(const QWidget* root) {
  std::string r;
  QMap<QString, const QWidget*> shown;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    const QString name = spokenName(w);
    // Asked separately because interactive() turns down whatever sits inside a combo box, its
    // editor included.
    const bool editor = comboEditor(w);
    if (!editor && !interactive(w)) {
      if (signsOnly(name)) r += line(w, name) + ": signs only\n";
      continue;
    }
    if (name.isEmpty() || name == w->objectName()) r += line(w, w->objectName()) + (editor ? ": a combo box's editor" : "") + "\n";
    else if (hasSign(name)) r += line(w, name) + ": a sign in the name\n";
    else if (!editor && w->isVisibleTo(root->window())) {
      if (const QWidget* other = shown.value(name))
        r += line(w, name) + ": also the name of " + line(other, name) + "\n";
      // The newest holder replaces the earlier one, so three controls sharing a name give two
      // lines, the third naming the second.
      shown.insert(name, w);
    }
  }
  if (const QWidget* f = root->window()->focusWidget(); f && (f == root || root->isAncestorOf(f)) && !interactive(f) &&
                                                         spokenName(f).isEmpty())
    r += line(f, f->objectName()) + ": has the keyboard and no name\n";
  return r;
}

}  // namespace zarvo::test
