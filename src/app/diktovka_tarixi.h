// The dictation history: the latest dictations, newest first, at most `chegara` of them, in one
// JSON file (Yollar::diktovkaTarixi()). No cache: every call reads the file, and every change
// rewrites it by atomic replacement before the call returns. Reading (app/tarix_oquvchi.h) takes
// the file row by row within bounds of rows and bytes: a file of any size or damage costs no more
// than those bounds, and a row that cannot be read costs that row only. Rows beyond the cap are
// never read; the next change drops them.
//
// File format: a compact UTF-8 JSON array of {"id","matn","sana","davomiylik"} objects written in
// that key order, "sana" as "YYYY-MM-DDTHH:MM:SSZ" (UTC, whole seconds), "/" escaped as "\/", no
// newline at the end. Text that is not valid UTF-8 is written with U+FFFD in its place. A row is read
// when it has all four keys with their types and that exact date form; other keys are ignored. A
// file with something it could not read (a row, the text around the array, a bound) is never
// overwritten: the next change moves it aside as
// "diktovka-tarixi.buzuq-<its UTC modification time>.json" (one log line with what could not be
// read) and writes the rows it read, changed. A named pipe, a device or a folder in the file's place
// is such a file: it is never opened in a way that waits, and it is moved aside the same way. A write
// that fails logs its reason.
// Thread-safe: operations on one store run one at a time, and each change holds an flock on
// ".diktovka-tarixi.json.lock" beside the file, so changes from other processes are not lost
// either. A full history takes longer than a frame to read or write, so the main thread hands
// every operation to the store's own thread (fondaBajar), which the store's destruction lets
// finish. The store posts no notification; the callers that add an entry hand it to the window's
// list.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/file_lock.h"
#include "core/result.h"
#include "core/serial_queue.h"

namespace zarvo {

enum class TarixBuzilishi;
struct OqilganTarix;

struct DiktovkaYozuvi {
  std::string id;
  std::string matn;
  double sana = 0;        // wall-clock seconds since 1970
  double davomiylik = 0;  // recording length in seconds

  DiktovkaYozuvi(std::string matn, double davomiylik, double sana, std::string id = yangiId());
  bool operator==(const DiktovkaYozuvi&) const = default;

  // A random (version 4) UUID in upper-case text, e.g. "0B5C9A1E-37F2-4D6B-9C1A-2E8F7D3B4A10".
  static std::string yangiId();
};

class DiktovkaTarixi {
 public:
  static constexpr std::size_t chegara = 200;

  // Why a change was not made: the entry is not there, it is longer than a row may be, or the file
  // could not be written (the text then holds the system's words).
  enum class Xato { yoq, uzun, yozilmadi };
  using Natija = Result<void, Xato>;

  explicit DiktovkaTarixi(std::filesystem::path fayl) : fayl_(std::move(fayl)) {}
  DiktovkaTarixi(const DiktovkaTarixi&) = delete;
  DiktovkaTarixi& operator=(const DiktovkaTarixi&) = delete;

  const std::filesystem::path& fayl() const { return fayl_; }

  // The history, newest first, at most `chegara` entries: the rows of the file that could be read;
  // empty when it is missing. Never writes.
  std::vector<DiktovkaYozuvi> oqi() const;
  // Puts the entry first and keeps the newest `chegara`. `uzun`, writing nothing, for an entry longer
  // than a row may be as written (kTarixQatorBayt, app/tarix_oquvchi.h); `yozilmadi` when the
  // file could not be written.
  Natija qoshish(const DiktovkaYozuvi& yozuv);
  // Removes the newest entry with that id. `yoq`, writing nothing, when there is none; `yozilmadi`
  // with the system's words when the file could not be written.
  Natija ochir(const std::string& id);
  // Empties the history, and removes the temporary files that writes killed midway left with
  // dictated text in them. `yozilmadi` when the file could not be written.
  Natija tozala();

  // Runs ish with this store on the store's thread, after the work handed over before it; returns
  // at once.
  void fondaBajar(std::function<void(DiktovkaTarixi&)> ish);
  // The error of the last write the store tried (the system's words), none once one went through:
  // whether the history is being kept. Any thread; never waits on the file.
  std::optional<Error<Xato>> yozishXatosi() const;

 private:
  OqilganTarix oqiQulfda() const;
  // The lock against other processes; without papkaYarat a missing folder gives no lock (and
  // there is no history to change).
  FileLock boshqaJarayonlardanQulf(bool papkaYarat) const;
  // Writes the list, first moving a damaged file aside when there is one.
  Natija yoz(const std::vector<DiktovkaYozuvi>& yozuvlar, const std::optional<Error<TarixBuzilishi>>& buzuq);
  // yoz, keeping its outcome for yozishXatosi.
  Natija yozVaEslab(const std::vector<DiktovkaYozuvi>& yozuvlar, const std::optional<Error<TarixBuzilishi>>& buzuq);
  bool chetgaOl(const Error<TarixBuzilishi>& buzuq);

  const std::filesystem::path fayl_;
  mutable std::mutex mu_;
  mutable std::mutex holatMu_;
  std::optional<Error<Xato>> yozishXatosi_;
  SerialQueue navbat_{"diktovka-tarixi"};  // last: it goes first, finishing the work it holds
};

}  // namespace zarvo
