#include "app/clipboard.h"

#include <QClipboard>
#include <QMimeData>

#include <array>
#include <atomic>

#include "core/vumra_log.h"
#include "platform/x11/x11_selection_probe.h"

namespace zarvo::Clipboard {
namespace {

// Targets of the selection protocol itself, not formats of the content.
constexpr std::array<const char*, 6> kPseudoTargets{"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE",
                                                    "INCR"};

// Our temporary write: knows its mark and whether a paste target has read its text.
class VaqtinchaMatn final : public QMimeData {
 public:
  explicit VaqtinchaMatn(std::uint64_t belgi) : belgi_(belgi) {}
  std::uint64_t belgi() const { return belgi_; }
  bool olindi() const { return olindi_; }

 protected:
  QVariant retrieveData(const QString& mimetype, QMetaType type) const override {
    if (mimetype.startsWith(QLatin1String("text/plain"))) olindi_ = true;
    return QMimeData::retrieveData(mimetype, type);
  }

 private:
  std::uint64_t belgi_;
  mutable bool olindi_ = false;
};

const VaqtinchaMatn* ourWrite(QClipboard& clipboard, std::uint64_t belgi) {
  if (!clipboard.ownsClipboard()) return nullptr;
  auto* ours = dynamic_cast<const VaqtinchaMatn*>(clipboard.mimeData(QClipboard::Clipboard));
  return ours && ours->belgi() == belgi ? ours : nullptr;
}

bool isPseudoTarget(const QString& format) {
  for (const char* t : kPseudoTargets)
    if (format == QLatin1String(t)) return true;
  return false;
}

}  // namespace

std::string Nusxa::tavsif() const {
  std::size_t turlar = 0;
  for (const auto& e : elementlar) turlar += e.size();
  return std::to_string(elementlar.size()) + " element, " + std::to_string(turlar) + " tur";
}

Nusxa nusxaOl(QClipboard& clipboard, std::chrono::milliseconds byudjet) {
  Nusxa nusxa;
  if (!clipboard.ownsClipboard()) {
    // Qt waits up to 5 s for each request to a hung owner; ask once with our own deadline first.
    auto start = std::chrono::steady_clock::now();
    switch (x11ProbeClipboardOwner(std::chrono::duration<double>(byudjet).count())) {
      case SelectionOwner::yoq:
        return nusxa;
      case SelectionOwner::jim:
        VumraLog::write("clipboard egasi javob bermadi — nusxa olinmadi");
        return nusxa;
      case SelectionOwner::javobBerdi:
        break;
    }
    byudjet -= std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  }
  auto deadline = std::chrono::steady_clock::now() + byudjet;
  const QMimeData* data = clipboard.mimeData(QClipboard::Clipboard);
  if (!data) return nusxa;
  const QStringList formats = data->formats();
  std::vector<std::pair<std::string, std::string>> element;
  for (const QString& format : formats) {
    if (isPseudoTarget(format)) continue;
    if (std::chrono::steady_clock::now() > deadline) {
      VumraLog::write("clipboard nusxasi vaqt chegarasida toʻxtatildi: " + std::to_string(element.size()) + "/" +
                      std::to_string(formats.size()) + " tur");
      break;
    }
    QByteArray bytes = data->data(format);
    if (bytes.isNull()) continue;
    element.emplace_back(format.toStdString(), bytes.toStdString());
  }
  if (!element.empty()) nusxa.elementlar.push_back(std::move(element));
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

bool tikla(const Nusxa& nusxa, QClipboard& clipboard, std::uint64_t belgi) {
  if (!bizniki(clipboard, belgi)) return false;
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
