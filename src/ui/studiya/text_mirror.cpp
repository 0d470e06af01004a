#include "ui/studiya/text_mirror.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace zarvo {

namespace {

// toPlainText's mapping, one character for one: paragraph and line ends and frame marks become a
// line feed, a no-break space a space.
void mapAsPlainText(QString& s) {
  for (QChar& c : s) {
    switch (c.unicode()) {
      case 0xfdd0:
      case 0xfdd1:
      case QChar::ParagraphSeparator:
      case QChar::LineSeparator:
        c = u'\n';
        break;
      case QChar::Nbsp:
        c = u' ';
        break;
      default:
        break;
    }
  }
}

}  // namespace

TextMirror::TextMirror(QTextDocument* doc) : QObject(doc), doc_(doc) {
  rebuild();
  connect(doc_, &QTextDocument::contentsChange, this, &TextMirror::changed);
}

QString TextMirror::text() const { return text_.chopped(1); }

std::string TextMirror::utf8() const { return QStringView(text_).chopped(1).toUtf8().toStdString(); }

void TextMirror::changed(int from, int removed, int added) {
  const int count = doc_->characterCount();
  if (from < 0 || from > text_.size()) return rebuild();
  // A cursor reaches every character but the document's final paragraph end; a change that takes
  // that in (replacing the whole text does) gets it from here.
  const int last = count - 1;
  const int end = std::min(from + added, count);
  QString fresh;
  if (std::min(end, last) > from) {
    QTextCursor c(doc_);
    c.setPosition(from);
    c.setPosition(std::min(end, last), QTextCursor::KeepAnchor);
    fresh = c.selectedText();
  }
  if (end > last && from <= last) fresh += u'\n';
  mapAsPlainText(fresh);
  text_.replace(from, std::min(removed, int(text_.size()) - from), fresh);
  if (text_.size() != count) rebuild();
}

void TextMirror::rebuild() {
  text_ = doc_->toPlainText() + u'\n';
  ++rebuilds_;
}

}  // namespace zarvo
