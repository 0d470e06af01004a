// QtMatnlari: the texts Qt draws itself (standard dialog buttons, the file dialog, the text fields'
// edit menu) in Uzbek, so that no English appears next to ours.
//
// Install it once on the main thread after the QApplication exists
// (QCoreApplication::installTranslator); it must outlive every window. It answers only the Qt
// contexts it knows, by Qt's English source text; anything else it leaves untranslated (an empty
// answer), so the application's own texts are never touched.
#pragma once

#include <QTranslator>

namespace zarvo {

class QtMatnlari final : public QTranslator {
 public:
  using QTranslator::QTranslator;

  QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                    int n = -1) const override;
  bool isEmpty() const override { return false; }
};

}  // namespace zarvo
