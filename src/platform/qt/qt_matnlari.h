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

// The edit commands' words, with their mnemonics: the application's "Tahrir" menu and Qt's own edit
// menu of text fields say the same.
namespace tahrirSozi {
inline constexpr const char* orqagaQaytarish = "&Orqaga qaytarish";
inline constexpr const char* qaytarish = "&Qaytarish";
inline constexpr const char* kesish = "&Kesish";
inline constexpr const char* nusxaOlish = "&Nusxa olish";
inline constexpr const char* qoyish = "Qoʻ&yish";
inline constexpr const char* ochirish = "Oʻ&chirish";
inline constexpr const char* hammasiniTanlash = "&Hammasini tanlash";
}  // namespace tahrirSozi

class QtMatnlari final : public QTranslator {
 public:
  using QTranslator::QTranslator;

  QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                    int n = -1) const override;
  bool isEmpty() const override { return false; }
};

}  // namespace zarvo
