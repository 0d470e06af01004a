// HujjatOmbori: the studio's document store under one root folder. One folder per document, named
// by the document's id and holding "hujjat.json" (the record), "segmentlar.json", "xom.txt",
// "matn.txt" and the folder "natijalar" with one "<action id>.md" per AI action result. Nothing is
// cached but a text handed to saveTextInBackground until it is written: every other call goes to
// disk. Every file goes through the writer the store was given, which
// replaces it atomically (the application gives writeFileAtomically), so a reader sees a whole old or
// a whole new file; the store locks no file. Documents are the user's words: files are 0600 and the
// folders the store creates (the root and its missing parents included) 0700, whatever the umask.
// Callable from any thread.
//
// A document id names a folder, so every operation that takes one refuses an id that is not a
// single plain name (isValidComponentName): nothing is read, written or removed outside the store.
// Operations that can fail give a Result whose error is an OmborXatosi: nom with the text
// "Xato nomi: <name>" for a refused name, fayl with the system's description for a file-system
// failure (missing, unreadable or not UTF-8 for a reader).
//
// saveTextInBackground and saveResultInBackground hand a write to the store's own thread, in order,
// and listInBackground a listing; a failed write is logged and handed to the caller's callback on
// that thread. Destroying the store waits until every write handed over has been made, so nothing
// is lost to quitting.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/apostrof.h"
#include "core/atomic_file.h"
#include "core/clock.h"
#include "core/serial_queue.h"
#include "core/result.h"
#include "engine/segment.h"
#include "studio/hujjat.h"

namespace zarvo {

enum class OmborXatosi { nom, fayl };

class HujjatOmbori {
 public:
  using Path = std::filesystem::path;
  template <class T>
  using Natija = Result<T, OmborXatosi>;
  // Writes one whole file, replacing it atomically; an error's text is the system's description.
  using Yozuvchi = std::function<WriteResult(const Path& fayl, std::string_view data)>;
  // Told of a background write that failed, on the store's thread.
  using XatoQoli = std::function<void(const Error<OmborXatosi>&)>;

  // ildiz: the documents root (the application's is Yollar::hujjatlar()), created by the first
  // saqla(); soat dates new documents and must outlive the store. Throws std::invalid_argument when
  // yozuvchi is empty.
  HujjatOmbori(Path ildiz, Yozuvchi yozuvchi, const Clock& soat);
  // Waits until every result handed to saveResultInBackground has been written.
  ~HujjatOmbori();
  HujjatOmbori(const HujjatOmbori&) = delete;
  HujjatOmbori& operator=(const HujjatOmbori&) = delete;

  const Path& ildiz() const { return ildiz_; }

  // True when name is not empty and each of its characters is a Unicode letter or number (with its
  // combining marks), "-" or "_". Refuses dots, slashes, blanks and invalid UTF-8.
  static bool isValidComponentName(std::string_view name);

  // The document's folder.
  Natija<Path> papka(std::string_view id) const;

  // Makes a new document for the source file: a fresh id, the segments, xomMatn and chiroyliMatn
  // (with apostrof) of them, an empty "natijalar" and the record (yaratilgan = now), written into a
  // hidden folder that is renamed to its id only when complete. On failure nothing is left behind.
  Natija<Hujjat> saqla(const Path& manba, double davomiylik, const std::vector<Segment>& segmentlar,
                       Apostrof apostrof) const;

  // "<root>/<id>/matn.txt" or ".../xom.txt".
  Natija<Path> matnFayl(std::string_view id, MatnTuri tur) const;

  // Replaces a text of an existing document; creates no folder.
  Natija<void> matnSaqla(std::string_view id, MatnTuri tur, std::string_view matn) const;
  // matnSaqla on the store's thread, after the writes handed over before it; returns at once. Of
  // the texts handed over for one file while none could be written yet, only the newest is written;
  // until it is, matnOqiAniq and matnOqi give it. A failure reaches xato (may be empty).
  void saveTextInBackground(std::string id, MatnTuri tur, std::string matn, XatoQoli xato);

  // A text of a document, failing when it cannot be read, so that a damaged file is not mistaken
  // for an empty one.
  Natija<std::string> matnOqiAniq(std::string_view id, MatnTuri tur) const;
  // The same text, "" when it cannot be read.
  std::string matnOqi(std::string_view id, MatnTuri tur) const;

  // Stores an action result as "natijalar/<amal>.md", creating the folders it needs. Both names must
  // pass isValidComponentName, else the error is nom "Xato nomi: " + amal and nothing is written.
  Natija<void> natijaSaqla(std::string_view id, std::string_view amal, std::string_view matn) const;
  // natijaSaqla on the store's thread, after the writes handed over before it; returns at once. A
  // failure is logged and reaches xato (may be empty). For a result too large to write on the main
  // thread.
  void saveResultInBackground(std::string id, std::string amal, std::string matn, XatoQoli xato);

  // A stored result.
  Natija<std::string> natijaOqi(std::string_view id, std::string_view amal) const;

  // Every readable document, newest first; equal times in folder-name order. A folder whose name
  // fails isValidComponentName (a save in progress is one) or without a readable, decodable
  // "hujjat.json" is skipped; one whose record's id is not its folder's name is skipped with a log
  // line. Never fails: no root gives an empty list.
  std::vector<Hujjat> royxat() const;
  // royxat() on the store's thread, after the writes handed over before it; returns at once and
  // hands the list to tayyor on that thread. For a library too large to read on the main thread.
  void listInBackground(std::function<void(std::vector<Hujjat>)> tayyor);

  // Removes the document's folder with its contents; a refused id removes nothing.
  Natija<void> ochir(std::string_view id) const;

  // At start, while no other copy of the application writes: removes the hidden folders of saves
  // that never finished (".yangi-XXXXXX") and the temporaries that killed writes left beside a
  // document's files and results, and makes the root 0700. Never fails; no root does nothing.
  void sweepLeftovers() const;

 private:
  Natija<void> faylYoz(const Path& fayl, std::string_view data) const;

  const Path ildiz_;
  const Yozuvchi yozuvchi_;
  const Clock& soat_;
  // Texts handed to saveTextInBackground and not yet written, by file.
  mutable std::mutex pendingMu_;
  std::map<Path, std::shared_ptr<const std::string>> pendingTexts_;
  SerialQueue navbat_{"hujjatlar"};  // last: it goes first, making the writes it holds
};

// The writer the application gives: writeFileAtomically with mode 0600.
WriteResult hujjatFayliniYoz(const HujjatOmbori::Path& fayl, std::string_view data);

}  // namespace zarvo
