// The parts structs' check: every member listed once in order, empty seams named, nested ones after their member.
#include "core/bos_joylar.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zarvo {
namespace {

// Has its own bosJoylar, so Parts' entry for it comes out as "inner.f": the member's name, a dot,
// then the name found inside.
struct Inner {
  std::function<void()> f;
  int tartib = 0;

  std::vector<std::string> bosJoylar() const { return bosJoylariniTop(*this, joy("f", f), ixtiyoriy(tartib)); }
};

// Has no bosJoylar, so Parts hands joy a test of its own that says when a Size counts as filled.
struct Size {
  std::string name;
  std::int64_t bytes = 0;
};

struct Parts {
  std::unique_ptr<int> owned;
  const int* pointer = nullptr;
  std::function<int()> callback;
  std::optional<std::string> chosen;
  std::filesystem::path folder;
  double count = 0;
  Inner inner;
  Size size;
  double interval = 180;

  // Entries follow the order of declaration, one for each member. interval goes through ixtiyoriy:
  // it takes its place in the list, but is not named whatever its value.
  std::vector<std::string> bosJoylar() const {
    return bosJoylariniTop(*this, joy("owned", owned), joy("pointer", pointer), joy("callback", callback),
                           joy("chosen", chosen), joy("folder", folder), joy("count", count), joy("inner", inner),
                           joy("size", size, [](const Size& s) { return !s.name.empty() && s.bytes > 0; }),
                           ixtiyoriy(interval));
  }
};

// Whether a list of the first two members only is accepted.
template <class S>
constexpr bool shortListCompiles = requires(const S& s) { bosJoylariniTop(s, joy("owned", s.owned), joy("pointer", s.pointer)); };

TEST(BosJoylar, NamesEveryEmptySeamInOrderAndNestedOnesAfterTheirMember) {
  // A nested struct counts as one member, and so does interval. A member added to Parts changes
  // this number and needs its own entry in bosJoylar.
  static_assert(azolarSoni<Parts>() == 9);
  static_assert(!shortListCompiles<Parts>, "a member left out of the list must not compile");

  Parts p;
  EXPECT_EQ(p.bosJoylar(), (std::vector<std::string>{"owned", "pointer", "callback", "chosen", "folder", "count",
                                                     "inner.f", "size"}));
  const int n = 1;
  p.owned = std::make_unique<int>(1);
  p.pointer = &n;
  p.callback = [] { return 1; };
  // An optional that holds an empty text is filled: only having no value makes it a seam.
  p.chosen = "";
  p.folder = "/x";
  p.count = 2;
  p.inner.f = [] {};
  // The name is set but bytes is 0, so the test given with the entry still fails and size alone is
  // left.
  p.size = {"model.bin", 0};
  EXPECT_EQ(p.bosJoylar(), std::vector<std::string>{"size"});
  p.size.bytes = 10;
  p.interval = 0;  // not a seam: never named
  EXPECT_TRUE(p.bosJoylar().empty());
  EXPECT_THROW(bosJoySiz("Parts", {"owned", "inner.f"}), std::invalid_argument);
  try {
    bosJoySiz("Parts", {"owned", "inner.f"});
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Parts: boʻsh joylar: owned, inner.f");
  }
  EXPECT_NO_THROW(bosJoySiz("Parts", {}));
}

struct Two {
  std::function<void()> a;
  std::function<void()> b;
};

// Both members have the same type, so these wrong lists compile and have to be caught at run time.
TEST(BosJoylar, AnEntryOutOfOrderTwiceOrOfAnotherObjectIsRefused) {
  Two t;
  Two other;
  EXPECT_THROW(bosJoylariniTop(t, joy("b", t.b), joy("a", t.a)), std::logic_error);
  EXPECT_THROW(bosJoylariniTop(t, joy("a", t.a), joy("a", t.a)), std::logic_error);
  // Name, type and position are all right here; only the address shows that the member belongs to
  // another object.
  EXPECT_THROW(bosJoylariniTop(t, joy("a", t.a), joy("b", other.b)), std::logic_error);
  EXPECT_EQ(bosJoylariniTop(t, joy("a", t.a), joy("b", t.b)), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace zarvo
