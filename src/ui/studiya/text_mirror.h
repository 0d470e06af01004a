// TextMirror: a copy of a QTextDocument's plain text (as toPlainText gives it) kept up to date edit
// by edit, so that taking the whole text costs one copy of its characters, not a walk of the
// document's blocks: a page that saves a megabyte document a few times a second while the person
// types reads it here.
//
// Each change of the document replaces the changed range of the copy with the document's new
// characters there: typing and deleting cost the change, not the document. A change that does not
// add up (the copy's length differs from the document's afterwards) makes the copy afresh from the
// document, a walk of the whole of it; rebuilds() counts those.
// The document must outlive the mirror. Main thread only, as the document.
#pragma once

#include <QObject>
#include <QString>

#include <string>

class QTextDocument;

namespace zarvo {

class TextMirror : public QObject {
 public:
  explicit TextMirror(QTextDocument* doc);

  // The document's text as QTextDocument::toPlainText() gives it.
  QString text() const;
  // The same in UTF-8.
  std::string utf8() const;
  // How many times the copy was made afresh from the whole document, the first at construction.
  int rebuilds() const { return rebuilds_; }

 private:
  void changed(int from, int removed, int added);
  void rebuild();

  QTextDocument* doc_;
  // The document's characters with its final paragraph end, each mapped as toPlainText maps it.
  QString text_;
  int rebuilds_ = 0;
};

}  // namespace zarvo
