// Parts structs (the seams src/main/ fills for a lower layer) name their empty seams in bosJoylar();
// these turn such a list into the one message that start-up and the constructors give.
//
// A struct's bosJoylar() is written with bosJoylariniTop(), which takes one entry per member, in the
// order they are declared: joy("name", member) for one that must be filled, ixtiyoriy(member)
// for a plain setting or a seam that may stay empty. A member left out of the list does not compile
// (the count must equal the struct's), and an entry out of order or not of this struct throws
// std::logic_error at the first call, so a new seam cannot be missed.
//
// A seam is empty when: it has bosJoylar() of its own and that names any (each name then comes
// after "name."); it has empty() and that is true (strings, paths, containers); it is a number not
// above 0; otherwise when it converts to false (functions, pointers, optionals). joy() also takes
// a predicate for what "filled" means.
#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace zarvo {

// The names joined with ", ".
std::string bosJoylarMatni(const std::vector<std::string>& nomlar);

// What a constructor throws when its parts have empty seams: "<tur>: boʻsh joylar: a, b". The start-up
// (main/kirish.h) catches it and names the part; tests read it.
class BosJoylar : public std::invalid_argument {
 public:
  BosJoylar(std::string tur, std::vector<std::string> nomlar);
  const std::string& tur() const { return tur_; }
  // The empty seams, each as "<tur>.<name>".
  std::vector<std::string> qismNomlari() const;

 private:
  std::string tur_;
  std::vector<std::string> nomlar_;
};

// Throws BosJoylar when nomlar is not empty.
void bosJoySiz(const std::string& tur, const std::vector<std::string>& nomlar);


namespace detail {

// Converts to any member's type; only used unevaluated, to count an aggregate's members.
struct HarQandayAzo {
  template <class T>
  operator T() const;
};

template <class S, class... A>
constexpr std::size_t azolarSoni() {
  if constexpr (requires { S{std::declval<A>()..., HarQandayAzo{}}; }) {
    return azolarSoni<S, A..., HarQandayAzo>();
  } else {
    return sizeof...(A);
  }
}

}  // namespace detail

// The number of members of the aggregate S (no base class, no reference or C-array members).
template <class S>
constexpr std::size_t azolarSoni() {
  static_assert(std::is_aggregate_v<S>, "a parts struct is a plain aggregate");
  return detail::azolarSoni<S>();
}

// One entry of bosJoylariniTop(): the member's place and the names it adds when empty.
struct JoyYozuvi {
  const void* address;
  std::vector<std::string> empty;
};

template <class T>
bool joyBoshmi(const T& v) {
  if constexpr (requires { v.empty(); }) {
    return v.empty();
  } else if constexpr (std::is_arithmetic_v<T>) {
    return !(v > 0);
  } else {
    return !static_cast<bool>(v);
  }
}

template <class T>
JoyYozuvi joy(const char* name, const T& member) {
  JoyYozuvi e{&member, {}};
  if constexpr (requires { { member.bosJoylar() } -> std::same_as<std::vector<std::string>>; }) {
    for (const auto& inner : member.bosJoylar()) e.empty.push_back(std::string(name) + "." + inner);
  } else if (joyBoshmi(member)) {
    e.empty.emplace_back(name);
  }
  return e;
}

template <class T, class Filled>
  requires std::predicate<Filled, const T&>
JoyYozuvi joy(const char* name, const T& member, Filled filled) {
  JoyYozuvi e{&member, {}};
  if (!std::invoke(filled, member)) e.empty.emplace_back(name);
  return e;
}

template <class T>
JoyYozuvi ixtiyoriy(const T& member) {
  return JoyYozuvi{&member, {}};
}

// Throws std::logic_error naming S's position when the entries are not S's members in order.
void joylarTartibiniTekshir(const void* begin, const void* end, const JoyYozuvi* entries, std::size_t count);

// The names of the empty seams of s, in the order of its members. One entry per member of S.
template <class S, class... E>
  requires(sizeof...(E) == azolarSoni<S>()) && (std::same_as<E, JoyYozuvi> && ...)
std::vector<std::string> bosJoylariniTop(const S& s, const E&... entries) {
  const JoyYozuvi list[] = {entries...};
  joylarTartibiniTekshir(&s, &s + 1, list, sizeof...(E));
  std::vector<std::string> names;
  for (const auto& e : list) names.insert(names.end(), e.empty.begin(), e.empty.end());
  return names;
}

// How a constructor refuses empty parts. The parts themselves once bosJoySiz(tur, parts.bosJoylar())
// has passed, for the member initialiser: q_(toliq("Tur::Qismlari", std::move(qismlar))).
template <class Parts>
  requires requires(const Parts& p) { p.bosJoylar(); }
Parts&& toliq(const std::string& tur, Parts&& parts) {
  bosJoySiz(tur, parts.bosJoylar());
  return std::forward<Parts>(parts);
}

// The same for a constructor whose seams are its own arguments, one entry each, in order:
// toliq("Inserter", joy("taymer", taymer_), joy("typistOch", typistOch_)). ichki(parts) lists a
// parts struct's own empty seams unprefixed.
template <class... E>
  requires(sizeof...(E) > 0) && (std::same_as<E, JoyYozuvi> && ...)
void toliq(const std::string& tur, const E&... seams) {
  std::vector<std::string> names;
  for (const JoyYozuvi* e : {&seams...}) names.insert(names.end(), e->empty.begin(), e->empty.end());
  bosJoySiz(tur, names);
}

template <class Parts>
JoyYozuvi ichki(const Parts& parts) {
  return JoyYozuvi{&parts, parts.bosJoylar()};
}

}  // namespace zarvo
