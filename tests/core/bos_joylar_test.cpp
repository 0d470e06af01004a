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

struct Inner {
  std::function<void()> f;
  int tartib = 0;

  std::vector<std::string> bosJoylar() const { return emptySeams(*this, seam("f", f), optionalMember(tartib)); }
};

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

  std::vector<std::string> bosJoylar() const {
    return emptySeams(*this, seam("owned", owned), seam("pointer", pointer), seam("callback", callback),
                      seam("chosen", chosen), seam("folder", folder), seam("count", count), seam("inner", inner),
                      seam("size", size, [](const Size& s) { return !s.name.empty() && s.bytes > 0; }),
                      optionalMember(interval));
  }
};

// Whether a list of the first two members only is accepted.
template <class S>
constexpr bool shortListCompiles = requires(const S& s) { emptySeams(s, seam("owned", s.owned), seam("pointer", s.pointer)); };

TEST(BosJoylar, NamesEveryEmptySeamInOrderAndNestedOnesAfterTheirMember) {
  static_assert(memberCount<Parts>() == 9);
  static_assert(!shortListCompiles<Parts>, "a member left out of the list must not compile");

  Parts p;
  EXPECT_EQ(p.bosJoylar(), (std::vector<std::string>{"owned", "pointer", "callback", "chosen", "folder", "count",
                                                     "inner.f", "size"}));
  const int n = 1;
  p.owned = std::make_unique<int>(1);
  p.pointer = &n;
  p.callback = [] { return 1; };
  p.chosen = "";
  p.folder = "/x";
  p.count = 2;
  p.inner.f = [] {};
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

TEST(BosJoylar, AnEntryOutOfOrderTwiceOrOfAnotherObjectIsRefused) {
  Two t;
  Two other;
  EXPECT_THROW(emptySeams(t, seam("b", t.b), seam("a", t.a)), std::logic_error);
  EXPECT_THROW(emptySeams(t, seam("a", t.a), seam("a", t.a)), std::logic_error);
  EXPECT_THROW(emptySeams(t, seam("a", t.a), seam("b", other.b)), std::logic_error);
  EXPECT_EQ(emptySeams(t, seam("a", t.a), seam("b", t.b)), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace zarvo
