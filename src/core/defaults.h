// Defaults: the user-defaults store. Typed values (bool, integer, double, text, list of texts) under
// text keys,
// kept in one JSON file that is rewritten by atomic replacement at every change.
//
// A missing, unreadable or damaged file means an empty store; it is never a crash. A damaged file
// (not a JSON object) is moved aside as "defaults.buzuq-<UTC time>.json" with one log line. Typed readers convert the way settings code expects:
// integer()/real()/boolean() read numbers, booleans and numeric texts (absent or unconvertible: 0,
// 0.0, false); text() gives a text, or a number's decimal form; textList() gives only a stored list
// (anything else: empty). All members are thread-safe.
//
// A change whose write fails stays in memory for this run, and the next change writes the whole
// file again. writeFailure() holds the system's words for the failure while it lasts (until a write
// goes through); each time it starts, changes its words or ends, the notification
// sozlamalarYozilishi is posted on the writing thread, after the store's lock is let go.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zarvo {

class Defaults {
 public:
  using Value = std::variant<bool, std::int64_t, double, std::string, std::vector<std::string>>;

  // A store over the given file; reads it now.
  explicit Defaults(std::filesystem::path file);
  Defaults(const Defaults&) = delete;
  Defaults& operator=(const Defaults&) = delete;

  std::optional<Value> object(const std::string& key) const;
  std::optional<std::string> text(const std::string& key) const;
  std::int64_t integer(const std::string& key) const;
  double real(const std::string& key) const;
  bool boolean(const std::string& key) const;
  std::vector<std::string> textList(const std::string& key) const;
  bool has(const std::string& key) const { return object(key).has_value(); }

  void setBool(const std::string& key, bool value) { put(key, value); }
  void setInt(const std::string& key, std::int64_t value) { put(key, value); }
  void setDouble(const std::string& key, double value) { put(key, value); }
  void setText(const std::string& key, std::string value) { put(key, std::move(value)); }
  void setTextList(const std::string& key, std::vector<std::string> value) { put(key, std::move(value)); }
  void remove(const std::string& key);

  // Re-reads the file, dropping what is in memory (for a file changed by another process).
  void reload();

  const std::filesystem::path& file() const { return file_; }
  // The system's words for why the last write of the file failed ("write <path>: No space left on
  // device"); none when it went through or before any.
  std::optional<std::string> writeFailure() const;

 private:
  void put(const std::string& key, Value value);
  // Writes the file; true when the failure standing changed (see writeFailure).
  bool saveLocked();
  // Tells the observers of sozlamalarYozilishi, when changed, outside the lock.
  static void announce(bool changed);

  const std::filesystem::path file_;
  mutable std::mutex mu_;
  std::map<std::string, Value> values_;
  std::optional<std::string> writeFailure_;
};

}  // namespace zarvo
