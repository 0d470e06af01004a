// Parts structs (the seams src/main/ fills for a lower layer) name their empty seams in bosJoylar();
// these turn such a list into the one message that start-up and the constructors give.
//
// A struct's bosJoylar() is written with emptySeams(), which takes one entry per member, in the
// order they are declared: seam("name", member) for one that must be filled, optionalMember(member)
// for a plain setting or a seam that may stay empty. A member left out of the list does not compile
// (the count must equal the struct's), and an entry out of order or not of this struct throws
// std::logic_error at the first call, so a new seam cannot be missed.
//
// A seam is empty when: it has bosJoylar() of its own and that names any (each name then comes
// after "name."); it has empty() and that is true (strings, paths, containers); it is a number not
// above 0; otherwise when it converts to false (functions, pointers, optionals). seam() also takes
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
struct AnyMember {
  template <class T>
  operator T() const;
};

template <class S, class... A>
constexpr std::size_t memberCount() {
  if constexpr (requires { S{std::declval<A>()..., AnyMember{}}; }) {
    return memberCount<S, A..., AnyMember>();
  } else {
    return sizeof...(A);
  }
}

}  // namespace detail

// The number of members of the aggregate S (no base class, no reference or C-array members).
template <class S>
constexpr std::size_t memberCount() {
  static_assert(std::is_aggregate_v<S>, "a parts struct is a plain aggregate");
  return detail::memberCount<S>();
}

// One entry of emptySeams(): the member's place and the names it adds when empty.
struct SeamEntry {
  const void* address;
  std::vector<std::string> empty;
};

template <class T>
bool seamEmpty(const T& v) {
  if constexpr (requires { v.empty(); }) {
    return v.empty();
  } else if constexpr (std::is_arithmetic_v<T>) {
    return !(v > 0);
  } else {
    return !static_cast<bool>(v);
  }
}

template <class T>
SeamEntry seam(const char* name, const T& member) {
  SeamEntry e{&member, {}};
  if constexpr (requires { { member.bosJoylar() } -> std::same_as<std::vector<std::string>>; }) {
    for (const auto& inner : member.bosJoylar()) e.empty.push_back(std::string(name) + "." + inner);
  } else if (seamEmpty(member)) {
    e.empty.emplace_back(name);
  }
  return e;
}

template <class T, class Filled>
  requires std::predicate<Filled, const T&>
SeamEntry seam(const char* name, const T& member, Filled filled) {
  SeamEntry e{&member, {}};
  if (!std::invoke(filled, member)) e.empty.emplace_back(name);
  return e;
}

template <class T>
SeamEntry optionalMember(const T& member) {
  return SeamEntry{&member, {}};
}

// Throws std::logic_error naming S's position when the entries are not S's members in order.
void checkSeamOrder(const void* begin, const void* end, const SeamEntry* entries, std::size_t count);

// The names of the empty seams of s, in the order of its members. One entry per member of S.
template <class S, class... E>
  requires(sizeof...(E) == memberCount<S>()) && (std::same_as<E, SeamEntry> && ...)
std::vector<std::string> emptySeams(const S& s, const E&... entries) {
  const SeamEntry list[] = {entries...};
  checkSeamOrder(&s, &s + 1, list, sizeof...(E));
  std::vector<std::string> names;
  for (const auto& e : list) names.insert(names.end(), e.empty.begin(), e.empty.end());
  return names;
}

// How a constructor refuses empty parts. The parts themselves once bosJoySiz(tur, parts.bosJoylar())
// has passed, for the member initialiser: q_(toliq("Tur::Qismlar", std::move(qismlar))).
template <class Parts>
  requires requires(const Parts& p) { p.bosJoylar(); }
Parts&& toliq(const std::string& tur, Parts&& parts) {
  bosJoySiz(tur, parts.bosJoylar());
  return std::forward<Parts>(parts);
}

// The same for a constructor whose seams are its own arguments, one entry each, in order:
// toliq("Inserter", seam("taymer", taymer_), seam("typistOch", typistOch_)). inner(parts) lists a
// parts struct's own empty seams unprefixed.
template <class... E>
  requires(sizeof...(E) > 0) && (std::same_as<E, SeamEntry> && ...)
void toliq(const std::string& tur, const E&... seams) {
  std::vector<std::string> names;
  for (const SeamEntry* e : {&seams...}) names.insert(names.end(), e->empty.begin(), e->empty.end());
  bosJoySiz(tur, names);
}

template <class Parts>
SeamEntry inner(const Parts& parts) {
  return SeamEntry{&parts, parts.bosJoylar()};
}

}  // namespace zarvo
