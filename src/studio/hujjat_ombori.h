// HujjatOmbori: the studio's document store under one root folder. One folder per document, named
// by the document's id and holding "hujjat.json" (the record), "segmentlar.json", "xom.txt",
// "matn.txt" and the folder "natijalar" with one "<action id>.md" per AI action result. Nothing is
// cached but a text handed to matnniFondaSaqla until it is on disk: every other read goes to
// disk. Every file goes through the writer the store was given, which
// replaces it atomically (the application gives writeFileAtomically), so a reader sees a whole old or
// a whole new file; the store locks no file. Documents are the user's words: files are 0600 and the
// folders the store creates (the root and its missing parents included) 0700, whatever the umask.
// Callable from any thread.
//
// A document id names a folder, so every operation that takes one refuses an id that is not a
// single plain name (nomYaroqlimi): nothing is read, written or removed outside the store.
// Operations that can fail give a Result whose error is an OmborXatosi: nom with the text
// "Xato nomi: <name>" for a refused name, fayl with the system's description for a file-system
// failure (missing, unreadable or not UTF-8 for a reader).
//
// Documents are made and their texts and results change only on the store's own thread (saqla,
// matnniFondaSaqla, natijaniFondaSaqla), in the order they were handed over, so no write overtakes another and
// royxatniFondaOqi sees every write handed over before it. A failed write is logged and told to the
// caller's callback on that thread. Destroying the store waits until every write handed over has
// been made, then tries each text still not on disk once more and logs the document of each that
// still fails (its file keeps its last whole version).
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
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
  // Told how a text handed to matnniFondaSaqla fared, on the store's thread.
  using YozuvQoli = std::function<void(const Natija<void>&)>;

  // ildiz: the documents root (the application's is Yollar::hujjatlar()), created by the first
  // saqla(); soat dates new documents and must outlive the store. Throws std::invalid_argument when
  // yozuvchi is empty.
  HujjatOmbori(Path ildiz, Yozuvchi yozuvchi, const Clock& soat);
  // Waits until every write handed over has been made; see above for texts still not on disk.
  ~HujjatOmbori();
  HujjatOmbori(const HujjatOmbori&) = delete;
  HujjatOmbori& operator=(const HujjatOmbori&) = delete;

  const Path& ildiz() const { return ildiz_; }
  // The clock that dates the documents; a list shows their ages by it.
  const Clock& soat() const { return soat_; }

  // True when name is not empty and each of its characters is a Unicode letter or number (with its
  // combining marks), "-" or "_". Refuses dots, slashes, blanks and invalid UTF-8.
  static bool nomYaroqlimi(std::string_view name);

  // The document's folder.
  Natija<Path> papka(std::string_view id) const;

  // Makes a new document for the source file: a fresh id, the segments, xomMatn and chiroyliMatn
  // (with apostrof) of them, an empty "natijalar" and the record (yaratilgan = now), written into a
  // hidden folder that is renamed to its id only when complete. On failure nothing is left behind.
  // Written on the store's thread like every other write, after the work handed over before it;
  // the caller waits for it, so never call it on that thread (from a callback the store runs).
  Natija<Hujjat> saqla(const Path& manba, double davomiylik, const std::vector<Segment>& segmentlar,
                       Apostrof apostrof);

  // "<root>/<id>/matn.txt" or ".../xom.txt".
  Natija<Path> matnFayl(std::string_view id, MatnTuri tur) const;

  // Replaces a text of an existing document on the store's thread, after the writes handed over
  // before it; creates no folder and returns at once. Of the texts handed over for one file while
  // none could be written yet, only the newest is written. A text whose write failed stays the
  // document's text for matnOqiAniq and matnOqi until a write of it or of a newer text succeeds; the
  // next text handed over for the file tries again. natija (may be empty) is told once per call: ok
  // when this text or a newer one is on disk, else the error of the write that failed.
  void matnniFondaSaqla(std::string id, MatnTuri tur, std::string matn, YozuvQoli natija);

  // A text of a document, failing when it cannot be read, so that a damaged file is not mistaken
  // for an empty one.
  Natija<std::string> matnOqiAniq(std::string_view id, MatnTuri tur) const;
  // The same text, "" when it cannot be read.
  std::string matnOqi(std::string_view id, MatnTuri tur) const;

  // "<root>/<id>/natijalar/<amal>.md"; both names must pass nomYaroqlimi.
  Natija<Path> natijaFayl(std::string_view id, std::string_view amal) const;
  // Stores an action result as natijaFayl on the store's thread, after the writes handed over
  // before it, creating the folders it needs; returns at once. For a result too large to write on
  // the main thread. A refused name is the error nom naming it, and nothing is written; a failure
  // is logged and reaches xato (may be empty).
  void natijaniFondaSaqla(std::string id, std::string amal, std::string matn, XatoQoli xato);

  // Every readable document, newest first; equal times in folder-name order. A folder whose name
  // fails nomYaroqlimi (a save in progress is one) or without a readable, decodable
  // "hujjat.json" is skipped; one whose record's id is not its folder's name is skipped with a log
  // line. Never fails: no root gives an empty list.
  std::vector<Hujjat> royxat() const;
  // royxat() on the store's thread, after the writes handed over before it; returns at once and
  // hands the list to tayyor on that thread. For a library too large to read on the main thread.
  void royxatniFondaOqi(std::function<void(std::vector<Hujjat>)> tayyor);
  // Frees a list on the store's thread, after the work handed over before it; returns at once. A
  // large library's list is hundreds of thousands of strings made on that thread: the main thread
  // takes longer than a frame to free them.
  void royxatniFondaQoyibYubor(std::vector<Hujjat> royxat);

  // At start, while no other copy of the application writes: removes the hidden folders of saves
  // that never finished (".yangi-XXXXXX") and the temporaries that killed writes left beside a
  // document's files and results, and makes the root 0700. Never fails; no root does nothing.
  void qoldiqlarniTozala() const;

 private:
  Natija<void> faylYoz(const Path& fayl, std::string_view data) const;
  Natija<Hujjat> yangisiniYoz(const Path& manba, double davomiylik, const std::vector<Segment>& segmentlar,
                              Apostrof apostrof) const;
  Natija<void> natijaSaqla(std::string_view id, std::string_view amal, std::string_view matn) const;
  // On the store's thread: writes the newest text pending for fayl, if any; keeps it pending when
  // the write fails.
  Natija<void> kutayotganMatnniYoz(const Path& fayl);

  const Path ildiz_;
  const Yozuvchi yozuvchi_;
  const Clock& soat_;
  // Texts handed to matnniFondaSaqla and not yet on disk, by file: waiting for their write, or
  // kept after it failed.
  mutable std::mutex kutayotganMu_;
  std::map<Path, std::shared_ptr<const std::string>> kutayotganMatnlar_;
  // Files whose last write failed; the store's thread's alone.
  std::set<Path> yozilmaganFayllar_;
  SerialQueue navbat_{"hujjatlar"};  // last: it goes first, making the writes it holds
};

// The writer the application gives: writeFileAtomically with mode 0600.
WriteResult hujjatFayliniYoz(const HujjatOmbori::Path& fayl, std::string_view data);

}  // namespace zarvo
