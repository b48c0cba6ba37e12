#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "runel/utils/hash.h"
#include "runel/utils/shared_string.h"
#include "runel/utils/sparse.h"

namespace runel {
namespace sparse_test {

using Text = Sparse<SharedString>;

TEST(Sparse, ReadsAndAssignsLikeAnOptional) {
  Text text;
  EXPECT_FALSE(text.has_value());
  EXPECT_EQ(text, std::nullopt);
  EXPECT_EQ(text.value_or("none"), "none");

  text = SharedString("first");
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "first");
  text = SharedString("second");  // reuses the held value
  EXPECT_EQ(text->size(), 6u);

  text = std::nullopt;
  EXPECT_FALSE(text.has_value());
  EXPECT_EQ(text.to_optional(), std::nullopt);

  Text from_optional = std::optional<SharedString>("given");
  EXPECT_EQ(*from_optional, "given");
  EXPECT_EQ(Text(std::optional<SharedString>()), Text());
}

TEST(Sparse, CopiesShareTheValueUntilOneChanges) {
  Text a = SharedString("shared?");
  Text b = a;
  EXPECT_EQ(&*std::as_const(a), &*std::as_const(b));  // one cell
  *b = "changed";
  EXPECT_EQ(*a, "shared?");
  EXPECT_NE(a, b);

  // Every way of changing a shared slot leaves the other copies as they were.
  Text c = a;
  c = SharedString("assigned");
  Text d = a;
  d.emplace("emplaced");
  Text e = a;
  e->clear();
  Text f = a;
  f.reset();
  EXPECT_EQ(*a, "shared?");
  EXPECT_EQ(*c, "assigned");
  EXPECT_EQ(*d, "emplaced");
  EXPECT_EQ(*e, "");
  EXPECT_FALSE(f.has_value());

  // A slot that holds its cell alone changes it in place.
  const SharedString* held = &*std::as_const(c);
  c = SharedString("again");
  EXPECT_EQ(&*std::as_const(c), held);

  b = a;
  EXPECT_EQ(a, b);
  b = b;  // self-assignment keeps the value
  EXPECT_EQ(*b, "shared?");

  Text moved = std::move(a);
  EXPECT_EQ(*moved, "shared?");
  EXPECT_FALSE(a.has_value());  // NOLINT: the moved-from slot is empty
}

TEST(Sparse, LastingCellsAreSharedAndNeverChanged) {
  const Text* lasting = new Text(Text::lasting(SharedString("kept")));
  Text copy = *lasting;
  EXPECT_EQ(&*std::as_const(copy), &**lasting);
  {
    Text more = copy;  // copies and releases leave the cell alone
  }
  Text assigned = copy;
  assigned = SharedString("assigned");
  Text changed = copy;
  *changed = "changed";
  Text emplaced = copy;
  emplaced.emplace("emplaced");
  EXPECT_EQ(*assigned, "assigned");
  EXPECT_EQ(*changed, "changed");
  EXPECT_EQ(*emplaced, "emplaced");
  EXPECT_NE(&*std::as_const(changed), &**lasting);
  EXPECT_EQ(**lasting, "kept");

  // It reads, compares and hashes as a counted slot of the same value.
  Text counted = SharedString("kept");
  EXPECT_EQ(copy, counted);
  EXPECT_EQ(copy, SharedString("kept"));
  EXPECT_EQ(copy.to_optional(), std::optional<SharedString>("kept"));
  StableHasher a, b;
  stable_hash(a, copy);
  stable_hash(b, counted);
  EXPECT_EQ(a.finish(), b.finish());

  delete lasting;  // the slot goes; the cell stays for its copies
  EXPECT_EQ(*copy, "kept");
  copy.reset();
  EXPECT_FALSE(copy.has_value());
}

TEST(Sparse, ComparesWithOptionalsAndValues) {
  const std::optional<SharedString> none;
  const std::optional<SharedString> x("x");
  EXPECT_TRUE(Text() == none);
  EXPECT_TRUE(none == Text());
  EXPECT_FALSE(Text() != none);
  EXPECT_TRUE(Text(SharedString("x")) == x);
  EXPECT_TRUE(x == Text(SharedString("x")));
  EXPECT_FALSE(Text() == x);
  EXPECT_FALSE(Text(SharedString("x")) == none);
  EXPECT_TRUE(Text(SharedString("x")) == SharedString("x"));
  EXPECT_TRUE(Text() != SharedString("x"));
}

TEST(Sparse, HashesAsTheOptionalItStandsFor) {
  auto hash_of = [](const auto& v) {
    StableHasher h;
    stable_hash(h, v);
    return h.finish();
  };
  EXPECT_EQ(hash_of(Text()), hash_of(std::optional<SharedString>()));
  EXPECT_EQ(hash_of(Text(SharedString("x"))), hash_of(std::optional<SharedString>("x")));
  EXPECT_NE(hash_of(Text(SharedString(""))), hash_of(Text()));
}

TEST(Sparse, SmallFieldsStayInline) {
  static_assert(std::is_same_v<FieldSlot<bool>, std::optional<bool>>);
  static_assert(std::is_same_v<FieldSlot<SharedString>, Sparse<SharedString>>);
  static_assert(sizeof(Sparse<SharedString>) == sizeof(void*));
}

}  // namespace sparse_test
}  // namespace runel
