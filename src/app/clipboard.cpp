#include "app/clipboard.h"

#include <QClipboard>
#include <QMimeData>

#include <atomic>
#include <optional>

#include "core/vumra_log.h"
#include "platform/x11/x11_clipboard_snapshot.h"

namespace zarvo::Clipboard {
namespace {

// Our temporary write: knows its mark, whether its formats were asked for and whether a paste
// target has read its text.
class VaqtinchaMatn final : public QMimeData {
 public:
  explicit VaqtinchaMatn(std::uint64_t belgi) : belgi_(belgi) {}
  std::uint64_t belgi() const { return belgi_; }
  bool olindi() const { return olindi_; }
  bool turlariSoraldi() const { return turlariSoraldi_; }

  // Qt lists them to answer a request for the selection's targets.
  QStringList formats() const override {
    turlariSoraldi_ = true;
    return QMimeData::formats();
  }

 protected:
  QVariant retrieveData(const QString& mimetype, QMetaType type) const override {
    if (mimetype.startsWith(QLatin1String("text/plain"))) olindi_ = true;
    return QMimeData::retrieveData(mimetype, type);
  }

 private:
  std::uint64_t belgi_;
  mutable bool olindi_ = false;
  mutable bool turlariSoraldi_ = false;
};

const VaqtinchaMatn* ourWrite(QClipboard& clipboard, std::uint64_t belgi) {
  if (!clipboard.ownsClipboard()) return nullptr;
  auto* ours = dynamic_cast<const VaqtinchaMatn*>(clipboard.mimeData(QClipboard::Clipboard));
  return ours && ours->belgi() == belgi ? ours : nullptr;
}

// The snapshot's X formats under the names Qt offers them by: Qt serves "text/plain" as
// UTF8_STRING, STRING and TEXT alike, so the UTF-8 text stands for all three (Latin-1 STRING when
// the owner has nothing else); other names pass through.
std::vector<std::pair<std::string, std::string>> qtNomlari(std::vector<std::pair<std::string, std::string>> formatlar) {
  std::vector<std::pair<std::string, std::string>> natija;
  std::optional<std::string> latin1;
  bool matn = false;
  for (auto& [nom, baytlar] : formatlar) {
    if (nom == "UTF8_STRING") {
      if (!matn) natija.emplace_back("text/plain", std::move(baytlar));
      matn = true;
    } else if (nom == "STRING") {
      latin1 = std::move(baytlar);
    } else if (nom != "TEXT" && nom != "COMPOUND_TEXT") {
      natija.emplace_back(std::move(nom), std::move(baytlar));
    }
  }
  if (!matn && latin1) {
    natija.emplace_back("text/plain",
                        QString::fromLatin1(latin1->data(), static_cast<qsizetype>(latin1->size())).toUtf8().toStdString());
  }
  return natija;
}

}  // namespace

std::string Nusxa::tavsif() const {
  if (!olindi) return "olinmadi";
  std::size_t turlar = 0;
  for (const auto& e : elementlar) turlar += e.size();
  return std::to_string(elementlar.size()) + " element, " + std::to_string(turlar) + " tur";
}

Nusxa nusxaOl(QClipboard& clipboard, X11Display& x11, std::chrono::milliseconds byudjet, std::size_t baytChegarasi) {
  Nusxa nusxa;
  if (clipboard.ownsClipboard()) {
    // Our own content (a copy from one of our windows, or our pending write): Qt has it at hand.
    const QMimeData* data = clipboard.mimeData(QClipboard::Clipboard);
    std::vector<std::pair<std::string, std::string>> element;
    for (const QString& format : data ? data->formats() : QStringList{}) {
      QByteArray bytes = data->data(format);
      if (!bytes.isNull()) element.emplace_back(format.toStdString(), bytes.toStdString());
    }
    if (!element.empty()) nusxa.elementlar.push_back(std::move(element));
    return nusxa;
  }
  SelectionSnapshot x = x11ClipboardSnapshot(x11, byudjet, baytChegarasi);
  switch (x.natija) {
    case SelectionSnapshot::Natija::egasiYoq:
      break;
    case SelectionSnapshot::Natija::olinmadi:
      VumraLog::write("clipboard nusxasi olinmadi: " + x.sabab);
      nusxa.olindi = false;
      break;
    case SelectionSnapshot::Natija::olindi:
      if (auto element = qtNomlari(std::move(x.formatlar)); !element.empty()) nusxa.elementlar.push_back(std::move(element));
      break;
  }
  return nusxa;
}

std::uint64_t vaqtinchaYoz(const std::string& text, QClipboard& clipboard) {
  static std::atomic<std::uint64_t> oxirgi{0};
  std::uint64_t belgi = ++oxirgi;
  auto* mime = new VaqtinchaMatn(belgi);  // the clipboard takes ownership
  mime->setText(QString::fromStdString(text));
  mime->setData(QLatin1String(kParolBelgisi), QByteArray(kParolBelgisiQiymati));
  clipboard.setMimeData(mime, QClipboard::Clipboard);
  return belgi;
}

bool bizniki(QClipboard& clipboard, std::uint64_t belgi) { return ourWrite(clipboard, belgi) != nullptr; }

bool olindimi(QClipboard& clipboard, std::uint64_t belgi) {
  const VaqtinchaMatn* ours = ourWrite(clipboard, belgi);
  return ours && ours->olindi();
}

bool turlariSoraldimi(QClipboard& clipboard, std::uint64_t belgi) {
  const VaqtinchaMatn* ours = ourWrite(clipboard, belgi);
  return ours && ours->turlariSoraldi();
}

bool tikla(const Nusxa& nusxa, QClipboard& clipboard, std::uint64_t belgi) {
  if (!nusxa.olindi || !bizniki(clipboard, belgi)) return false;
  if (nusxa.boshmi()) {
    clipboard.clear(QClipboard::Clipboard);
    return true;
  }
  auto* mime = new QMimeData;  // the clipboard takes ownership
  for (const auto& [format, bytes] : nusxa.elementlar.front())
    mime->setData(QString::fromStdString(format), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  clipboard.setMimeData(mime, QClipboard::Clipboard);
  return clipboard.ownsClipboard();
}

}  // namespace zarvo::Clipboard
