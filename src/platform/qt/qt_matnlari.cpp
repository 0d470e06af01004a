/*
 * Answers Qt's requests for its own interface texts from a fixed table compiled into the program.
 * Qt passes a context and an English source text; translate() compares both with each row and
 * returns the Uzbek text of the first row where both are equal. A pair with no row gets a null
 * string, on which Qt asks the next installed translator and at last shows the source text. The
 * table is constant and nothing is cached, so there is no state to keep in step.
 */
#include "platform/qt/qt_matnlari.h"

#include <string_view>

namespace zarvo {
namespace {

// One row of the table. The context and the source text together are the key, because one English
// word may need different answers: "Delete" under QFileDialog is a plain button text, while under
// QLineEdit it is the menu word with a mnemonic from tahrirSozi.
struct Matn {
  // The class name Qt passes as the context, compared whole and case-sensitively.
  std::string_view kontekst;
  // Must equal Qt's text byte for byte, with punctuation, line breaks and trailing spaces: "Show "
  // with its space is a key, "Show" is not. "Save" and "&Save" are two keys as well, so a row
  // whose source text differs in one character is simply never found.
  std::string_view manba;  // Qt's English source text, with its '&' mnemonic
  // UTF-8, ended by a NUL, since translate() passes it on without a length. Markers such as %1
  // must stay in it, because Qt puts the file name there after the lookup. An '&' marks the
  // mnemonic letter and may stand before another letter than in the English text.
  const char* ozbekcha;
};

// Wording follows the application's own buttons: "Bekor qilish", "Yaxshi", "Yopish", "Saqlash".
constexpr Matn kMatnlar[] = {
    // Uzbek reads left to right.
    {"QGuiApplication", "QT_LAYOUT_DIRECTION", "LTR"},
    // Standard buttons of message boxes and button boxes.
    {"QPlatformTheme", "OK", "Yaxshi"},
    {"QPlatformTheme", "Save", "Saqlash"},
    {"QPlatformTheme", "Save All", "Hammasini saqlash"},
    {"QPlatformTheme", "Open", "Ochish"},
    {"QPlatformTheme", "&Yes", "&Ha"},
    {"QPlatformTheme", "Yes to &All", "H&ammasiga ha"},
    {"QPlatformTheme", "&No", "&Yoʻq"},
    {"QPlatformTheme", "N&o to All", "Hammasiga y&oʻq"},
    {"QPlatformTheme", "Abort", "Toʻxtatish"},
    {"QPlatformTheme", "Retry", "Qayta urinish"},
    {"QPlatformTheme", "Ignore", "Eʼtiborsiz qoldirish"},
    {"QPlatformTheme", "Close", "Yopish"},
    {"QPlatformTheme", "Cancel", "Bekor qilish"},
    {"QPlatformTheme", "Discard", "Saqlamaslik"},
    {"QPlatformTheme", "Help", "Yordam"},
    {"QPlatformTheme", "Apply", "Qoʻllash"},
    {"QPlatformTheme", "Reset", "Tiklash"},
    {"QPlatformTheme", "Restore Defaults", "Standartga qaytarish"},
    // The same under a GNOME desktop's theme.
    {"QGnomeTheme", "&OK", "&Yaxshi"},
    {"QGnomeTheme", "&Save", "&Saqlash"},
    {"QGnomeTheme", "&Cancel", "&Bekor qilish"},
    {"QGnomeTheme", "&Close", "&Yopish"},
    {"QGnomeTheme", "Close without Saving", "Saqlamasdan yopish"},
    {"QMessageBox", "Show Details...", "Batafsil…"},
    {"QMessageBox", "Hide Details...", "Batafsilni yashirish"},
    // Qt's own file dialog (used where the desktop offers none).
    {"QFileDialog", "Look in:", "Joy:"},
    {"QFileDialog", "Back", "Orqaga"},
    {"QFileDialog", "Go back", "Orqaga"},
    {"QFileDialog", "Forward", "Oldinga"},
    {"QFileDialog", "Go forward", "Oldinga"},
    {"QFileDialog", "Parent Directory", "Yuqoridagi papka"},
    {"QFileDialog", "Go to the parent directory", "Yuqoridagi papkaga"},
    {"QFileDialog", "Create New Folder", "Yangi papka"},
    {"QFileDialog", "Create a New Folder", "Yangi papka yaratish"},
    {"QFileDialog", "List View", "Roʻyxat"},
    {"QFileDialog", "Change to list view mode", "Roʻyxat koʻrinishi"},
    {"QFileDialog", "Detail View", "Batafsil"},
    {"QFileDialog", "Change to detail view mode", "Batafsil koʻrinish"},
    {"QFileDialog", "Sidebar", "Yon panel"},
    {"QFileDialog", "List of places and bookmarks", "Joylar va xatchoʻplar"},
    {"QFileDialog", "Files", "Fayllar"},
    {"QFileDialog", "Files of type:", "Fayl turi:"},
    // The detail view's column menu: "Show " followed by the column's name.
    {"QFileDialog", "Show ", "Koʻrsatish: "},
    {"QFileDialog", "File &name:", "Fayl &nomi:"},
    {"QFileDialog", "Directory:", "Papka:"},
    {"QFileDialog", "&Open", "&Ochish"},
    {"QFileDialog", "&Save", "&Saqlash"},
    {"QFileDialog", "&Choose", "&Tanlash"},
    {"QFileDialog", "Open", "Ochish"},
    {"QFileDialog", "Save As", "Saqlash"},
    {"QFileDialog", "Find Directory", "Papkani tanlash"},
    {"QFileDialog", "All Files (*)", "Barcha fayllar (*)"},
    {"QFileDialog", "Directories", "Papkalar"},
    {"QFileDialog", "New Folder", "Yangi papka"},
    {"QFileDialog", "&New Folder", "&Yangi papka"},
    {"QFileDialog", "&Rename", "&Nomini oʻzgartirish"},
    {"QFileDialog", "&Delete", "&Oʻchirish"},
    {"QFileDialog", "Show &hidden files", "&Yashirin fayllarni koʻrsatish"},
    {"QFileDialog", "Recent Places", "Soʻnggi joylar"},
    {"QFileDialog", "My Computer", "Kompyuter"},
    {"QFileDialog", "Computer", "Kompyuter"},
    {"QFileDialog", "Delete", "Oʻchirish"},
    {"QFileDialog", "Are you sure you want to delete '%1'?", "«%1» oʻchirilsinmi?"},
    {"QFileDialog", "'%1' is write protected.\nDo you want to delete it anyway?",
     "«%1» yozishdan himoyalangan.\nBaribir oʻchirilsinmi?"},
    {"QFileDialog", "Could not delete directory.", "Papkani oʻchirib boʻlmadi."},
    {"QFileDialog", "%1 already exists.\nDo you want to replace it?", "«%1» allaqachon bor.\nAlmashtirilsinmi?"},
    {"QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.",
     "%1\nFayl topilmadi.\nFayl nomini tekshiring."},
    {"QFileDialog", "%1\nDirectory not found.\nPlease verify the correct directory name was given.",
     "%1\nPapka topilmadi.\nPapka nomini tekshiring."},
    {"QFileSystemModel", "Name", "Nomi"},
    {"QFileSystemModel", "Size", "Hajmi"},
    {"QFileSystemModel", "Type", "Turi"},
    {"QFileSystemModel", "Date Modified", "Oʻzgargan"},
    {"QFileSystemModel", "My Computer", "Kompyuter"},
    {"QFileSystemModel", "Computer", "Kompyuter"},
    {"QFileSystemModel", "Invalid filename", "Notoʻgʻri fayl nomi"},
    {"QAbstractFileIconProvider", "Folder", "Papka"},
    {"QAbstractFileIconProvider", "File", "Fayl"},
    {"QAbstractFileIconProvider", "%1 File", "%1 fayl"},
    {"QAbstractFileIconProvider", "Drive", "Disk"},
    {"QAbstractFileIconProvider", "Unknown", "Nomaʼlum"},
    // The edit menu of text fields and editors, in the words of the "Tahrir" menu.
    {"QLineEdit", "&Undo", tahrirSozi::orqagaQaytarish},
    {"QLineEdit", "&Redo", tahrirSozi::qaytarish},
    {"QLineEdit", "Cu&t", tahrirSozi::kesish},
    {"QLineEdit", "&Copy", tahrirSozi::nusxaOlish},
    {"QLineEdit", "&Paste", tahrirSozi::qoyish},
    {"QLineEdit", "Delete", tahrirSozi::ochirish},
    {"QLineEdit", "Select All", tahrirSozi::hammasiniTanlash},
    {"QWidgetTextControl", "&Undo", tahrirSozi::orqagaQaytarish},
    {"QWidgetTextControl", "&Redo", tahrirSozi::qaytarish},
    {"QWidgetTextControl", "Cu&t", tahrirSozi::kesish},
    {"QWidgetTextControl", "&Copy", tahrirSozi::nusxaOlish},
    {"QWidgetTextControl", "Copy &Link Location", "Havola &manzilidan nusxa olish"},
    {"QWidgetTextControl", "&Paste", tahrirSozi::qoyish},
    {"QWidgetTextControl", "Delete", tahrirSozi::ochirish},
    {"QWidgetTextControl", "Select All", tahrirSozi::hammasiniTanlash},
};

}  // namespace

// The two unnamed parameters, the disambiguation and the plural number, play no part in the
// lookup: a pair gets the same answer whatever Qt passes there. For example "QPlatformTheme" with
// "&Yes" returns "&Ha", while "QPlatformTheme" with "Yes" has no row and returns a null string.
QString QtMatnlari::translate(const char* context, const char* sourceText, const char*, int) const {
  // This has to come before the views below are made, as a string_view must not be built from a
  // null pointer.
  if (context == nullptr || sourceText == nullptr) return {};
  // The views borrow Qt's strings for the length of this call; nothing is copied until a row
  // matches.
  const std::string_view k(context), m(sourceText);
  // A linear search is enough for a table of this size, and the rows need no sorting. If a pair
  // were entered twice, the earlier row would win.
  for (const Matn& t : kMatnlar)
    if (t.kontekst == k && t.manba == m) return QString::fromUtf8(t.ozbekcha);
  // A null string, not an empty text: Qt takes null as "no translation here" and goes on, whereas
  // a non-null empty string would be shown as a blank label.
  return {};
}

}  // namespace zarvo
