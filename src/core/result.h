// Result<T, Kind>: the outcome of an operation that can fail: a value, or an Error: why it failed
// as a Kind the caller can act on, with the text for the user or the log. Kind is the operation's
// own enum; where it can be cancelled, cancellation is one of its kinds. Result<void, Kind> carries
// no value. A plain value type: copy it, move it, hand it between threads.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace zarvo {

// The text of every cancelled kind, for the user and the log.
inline constexpr const char* kBekorQilindiMatni = "Bekor qilindi.";

template <class Kind>
struct Error {
  Kind kind;
  std::string text;

  bool operator==(const Error&) const = default;
};

template <class T, class Kind>
class Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error<Kind> error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Only when ok().
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  T value_or(T other) const& { return ok() ? value() : std::move(other); }

  // Only when !ok().
  const Error<Kind>& error() const { return std::get<1>(v_); }

  bool operator==(const Result&) const = default;

 private:
  std::variant<T, Error<Kind>> v_;
};

template <class Kind>
class Result<void, Kind> {
 public:
  Result() = default;
  Result(Error<Kind> error) : error_(std::move(error)), ok_(false) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  // Only when !ok().
  const Error<Kind>& error() const { return error_; }

  bool operator==(const Result&) const = default;

 private:
  Error<Kind> error_{};
  bool ok_ = true;
};

}  // namespace zarvo
