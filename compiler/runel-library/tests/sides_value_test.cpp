/*
 * Checks the casts between language values and four sides or four corners, and the fold of two
 * partial sets. The cast tests build values with the `dict` helper, run them through `from_value`
 * and compare the result, or the error text, with what is expected. Entries are optional, so one
 * that was left out differs from one set to zero. For strokes a second optional inside the first
 * stands for an explicit absence of a stroke. The last tests go the other way with `into_value`
 * and then merge two sets entry by entry.
 */
#include "runel/library/layout/sides_value.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "runel/library/foundations/dict.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/rel.h"
#include "runel/library/visualize/stroke.h"

namespace runel {
namespace sides_value_test {

using MaybeRel = std::optional<Rel<Length>>;
using RelSides = Sides<MaybeRel>;
using RelCorners = Corners<MaybeRel>;
using StrokeSides = Sides<std::optional<std::optional<Stroke>>>;

Length pt(double v) { return Length(Abs::pt(v)); }
// Returns an optional so that the result and `{}` fit the same slot: `rel(0)` is an entry set to
// zero, `{}` is an entry not set.
MaybeRel rel(double v) { return Rel<Length>(pt(v)); }

Value dict(std::vector<std::pair<const char*, Value>> entries) {
  Dict d;
  // The list is owned by this function, so its values can be moved into the dictionary.
  for (auto& [key, value] : entries) d.insert(Str(key), std::move(value));
  return Value(std::move(d));
}

std::string message(const HintedString& error) { return std::string(error.message().view()); }

TEST(SidesValue, SideKeysFallBackFromSideToAxisToRest) {
  struct Case {
    const char* name;
    Value input;
    RelSides expected;
  };
  // Expected entries run left, top, right, bottom. With rest 1 and x 2, left and right take 2 from
  // x, while top and bottom have neither a side key nor y and take 1 from rest. An entry that no
  // key reaches stays unset, as top and bottom do when the keys are x and left.
  std::vector<Case> cases = {
      {"single value", Value(pt(1)), RelSides::splat(rel(1))},
      {"empty dict", dict({}), RelSides()},
      {"rest", dict({{"rest", Value(pt(1))}}), RelSides::splat(rel(1))},
      {"axis over rest", dict({{"rest", Value(pt(1))}, {"x", Value(pt(2))}}), RelSides(rel(2), rel(1), rel(2), rel(1))},
      {"side over axis", dict({{"x", Value(pt(2))}, {"left", Value(pt(3))}}), RelSides(rel(3), {}, rel(2), {})},
      {"y only", dict({{"y", Value(pt(4))}}), RelSides({}, rel(4), {}, rel(4))},
  };
  for (Case& c : cases) {
    auto result = from_value<RelSides>(std::move(c.input));
    ASSERT_TRUE(result.is_ok()) << c.name;
    EXPECT_EQ(*result, c.expected) << c.name;
  }
}

TEST(SidesValue, CornerKeysFallBackFromCornerToSidesToRest) {
  struct Case {
    const char* name;
    Value input;
    RelCorners expected;
  };
  // Expected entries run top-left, top-right, bottom-right, bottom-left. With left 1 and top 2,
  // top-left touches both sides and takes 2 from top, bottom-left takes 1 from left, and
  // bottom-right stays unset. A corner given as 0 counts as set, so a rest of 2 does not replace
  // it.
  std::vector<Case> cases = {
      {"single value", Value(pt(5)), RelCorners::splat(rel(5))},
      {"empty dict", dict({}), RelCorners()},
      {"top", dict({{"top", Value(pt(5))}}), RelCorners(rel(5), rel(5), {}, {})},
      {"rest and a corner", dict({{"rest", Value(pt(2))}, {"bottom-left", Value(pt(0))}}),
       RelCorners(rel(2), rel(2), rel(2), rel(0))},
      {"top wins over left", dict({{"left", Value(pt(1))}, {"top", Value(pt(2))}}),
       RelCorners(rel(2), rel(2), {}, rel(1))},
  };
  for (Case& c : cases) {
    auto result = from_value<RelCorners>(std::move(c.input));
    ASSERT_TRUE(result.is_ok()) << c.name;
    EXPECT_EQ(*result, c.expected) << c.name;
  }
}

TEST(SidesValue, StrayKeysAndWrongTypesFail) {
  struct Case {
    const char* name;
    HintedResult<void> (*cast)(Value);
    Value input;
    const char* message;
  };
  // Neither lambda captures anything, so both convert to the function pointer in `Case`. The cast
  // result is dropped and the error passed on, which lets two result types share one table.
  auto sides = [](Value v) -> HintedResult<void> {
    RUNEL_TRY(from_value<RelSides>(std::move(v)));
    return {};
  };
  auto corners = [](Value v) -> HintedResult<void> {
    RUNEL_TRY(from_value<RelCorners>(std::move(v)));
    return {};
  };
  // The valid keys are listed when a known key stands beside the stray one, as top does beside
  // width. Without a known key the message names the strays alone.
  std::vector<Case> cases = {
      {"corner key only", corners, dict({{"width", Value(pt(1))}}), "unexpected key \"width\""},
      {"corner key and stray", corners, dict({{"top", Value(pt(5))}, {"width", Value(pt(1))}}),
       "unexpected key \"width\", valid keys are \"top-left\", \"top-right\", \"bottom-right\", \"bottom-left\", "
       "\"left\", \"top\", \"right\", \"bottom\", and \"rest\""},
      {"side key and stray", sides, dict({{"left", Value(pt(1))}, {"foo", Value(pt(2))}}),
       "unexpected key \"foo\", valid keys are \"left\", \"top\", \"right\", \"bottom\", \"x\", \"y\", and \"rest\""},
      {"no side key", sides, dict({{"foo", Value(pt(2))}, {"bar", Value(pt(2))}}),
       "unexpected keys \"foo\" and \"bar\""},
      {"bad entry", sides, dict({{"left", Value(int64_t{1})}}), "expected relative length, found integer"},
      {"none sides", sides, Value::none(), "expected relative length or dictionary, found none"},
      {"auto corners", corners, Value::auto_(), "expected relative length or dictionary, found auto"},
  };
  for (Case& c : cases) {
    auto result = c.cast(std::move(c.input));
    ASSERT_TRUE(result.is_err()) << c.name;
    EXPECT_EQ(message(result.error()), c.message) << c.name;
  }
}

TEST(SidesValue, StrokeSidesReadADictWithoutSideKeysAsOneStroke) {
  auto splat = from_value<StrokeSides>(dict({{"thickness", Value(pt(2))}}));
  ASSERT_TRUE(splat.is_ok());
  ASSERT_TRUE(splat->is_uniform());
  // The outer optional tells whether the side is set, the inner one whether it has a stroke; both
  // must hold before the thickness can be read.
  ASSERT_TRUE(splat->left && *splat->left);
  EXPECT_EQ((*splat->left)->thickness, Smart<Length>::custom(pt(2)));

  auto none = from_value<StrokeSides>(Value::none());
  ASSERT_TRUE(none.is_ok());
  // None sets the four sides to "no stroke", which is not the same as leaving them unset.
  EXPECT_EQ(*none, StrokeSides::splat(std::optional<Stroke>()));

  auto partial = from_value<StrokeSides>(dict({{"top", Value::none()}}));
  ASSERT_TRUE(partial.is_ok());
  // One side key is enough to read the dictionary side by side: top is set to no stroke, and left
  // stays unset.
  EXPECT_EQ(partial->top, std::optional<std::optional<Stroke>>(std::optional<Stroke>()));
  EXPECT_FALSE(partial->left.has_value());

  auto wrong = from_value<StrokeSides>(Value(int64_t{1}));
  ASSERT_TRUE(wrong.is_err());
  EXPECT_EQ(message(wrong.error()),
            "expected length, color, gradient, tiling, dictionary, stroke, or none, found integer");
}

TEST(SidesValue, IntoValueGivesOneValueOrTheSetEntries) {
  EXPECT_TRUE(into_value(RelCorners::splat(rel(5))).eq(Value(Rel<Length>(pt(5)))));
  // A uniform entry stays a relative length, never simplified to a length.
  EXPECT_EQ(into_value(RelSides::splat(rel(1))).kind(), ValueKind::Relative);

  // Two equal entries beside two unset ones are not uniform, so the result is a dictionary of the
  // set corners; they are not joined into a single top key.
  Value top = into_value(RelCorners(rel(5), rel(5), {}, {}));
  ASSERT_EQ(top.kind(), ValueKind::Dict);
  const Dict& d = top.as<Dict>();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d.entries()[0].first.view(), "top-left");
  EXPECT_EQ(d.entries()[1].first.view(), "top-right");

  Value sides = into_value(RelSides({}, rel(1), {}, rel(2)));
  ASSERT_EQ(sides.kind(), ValueKind::Dict);
  EXPECT_EQ(sides.as<Dict>().entries()[0].first.view(), "top");
  EXPECT_EQ(sides.as<Dict>().entries()[1].first.view(), "bottom");

  // Four unset entries are equal too, yet they give an empty dictionary and not a single value.
  EXPECT_TRUE(into_value(RelCorners()).as<Dict>().empty());
}

TEST(SidesValue, FoldLetsSetInnerEntriesWin) {
  // The inner set comes first, the outer second. The inner 1 stays at top-left, and the outer 3
  // fills the three entries the inner set leaves open.
  RelCorners folded = fold_corners(RelCorners(rel(1), {}, {}, {}), RelCorners::splat(rel(3)));
  EXPECT_EQ(folded, RelCorners(rel(1), rel(3), rel(3), rel(3)));
  RelSides sides = fold_sides(RelSides({}, rel(2), {}, {}), RelSides(rel(4), {}, {}, {}));
  EXPECT_EQ(sides, RelSides(rel(4), rel(2), {}, {}));
}

}  // namespace sides_value_test
}  // namespace runel
