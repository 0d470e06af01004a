// The mirror of a text view's plain text, edit after edit as a person and the page make them: it
// reads as toPlainText at every step, and follows each edit by its change alone, never by a walk
// of the whole document (a rebuild would hide a change the mirror got wrong).
#include "ui/studiya/text_mirror.h"

#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <functional>

namespace zarvo {
namespace {

QTextCursor at(QTextEdit& v, int from, int to = -1) {
  QTextCursor c(v.document());
  c.setPosition(from);
  if (to >= 0) c.setPosition(to, QTextCursor::KeepAnchor);
  return c;
}

TEST(TextMirror, ReadsAsThePlainTextAfterEveryEdit) {
  QTextEdit v;
  v.setAcceptRichText(false);
  v.show();
  v.setPlainText(QString::fromUtf8("Birinchi xatboshi.\n\nIkkinchi\u00a0soʻz.\nUchinchi"));
  TextMirror mirror(v.document());
  struct Step {
    const char* name;
    std::function<void()> edit;
    // Replaces the whole text, which then costs the same as a walk of it: the mirror may make
    // itself afresh. Every other edit must be followed by its change alone.
    bool wholeText = false;
  };
  const Step steps[] = {
      {"as loaded", [] {}},
      {"a key in the middle",
       [&] {
         v.setTextCursor(at(v, 5));
         QTest::keyClicks(&v, "ab");
       }},
      {"Return", [&] { QTest::keyClick(&v, Qt::Key_Return); }},
      {"Shift+Return", [&] { QTest::keyClick(&v, Qt::Key_Return, Qt::ShiftModifier); }},
      {"Backspace", [&] { QTest::keyClick(&v, Qt::Key_Backspace); }},
      {"a selection over paragraphs deleted", [&] { at(v, 3, 30).removeSelectedText(); }},
      {"paragraphs pasted", [&] { at(v, 2).insertText("bir\nikki\n\nuch\u2028tort\u00a0besh"); }},
      {"undo", [&] { v.undo(); }},
      {"redo", [&] { v.redo(); }},
      {"at the very end", [&] { at(v, v.document()->characterCount() - 1).insertText("\noxiri"); }},
      {"the last character deleted",
       [&] {
         const int n = v.document()->characterCount() - 1;
         at(v, n - 1, n).removeSelectedText();
       }},
      {"the format of the whole text",
       [&] {
         QTextCursor c(v.document());
         c.select(QTextCursor::Document);
         QTextCharFormat f;
         f.setFontPointSize(21);
         c.mergeCharFormat(f);
       }},
      {"several inserts in one edit block",
       [&] {
         QTextCursor c = at(v, 4);
         c.beginEditBlock();
         c.insertText("x\ny");
         c.movePosition(QTextCursor::End);
         c.insertText("z");
         c.endEditBlock();
       }},
      {"the whole text replaced", [&] { v.setPlainText("yangi\n\nmatn"); }, true},
      {"emptied", [&] { v.clear(); }, true},
      {"typed into the empty view", [&] { QTest::keyClicks(&v, "s"); }},
      {"everything selected and typed over",
       [&] {
         v.selectAll();
         QTest::keyClicks(&v, "t");
       }},
  };
  for (const Step& s : steps) {
    const int rebuilds = mirror.rebuilds();
    s.edit();
    EXPECT_EQ(mirror.text(), v.toPlainText()) << s.name;
    EXPECT_EQ(mirror.utf8(), v.toPlainText().toStdString()) << s.name;
    if (!s.wholeText) EXPECT_EQ(mirror.rebuilds(), rebuilds) << s.name;
  }
}

}  // namespace
}  // namespace zarvo
