// Per-axis, per-side and per-corner values, sizes, and the relative-length rules that lie with them.
#include <gtest/gtest.h>

#include <compare>
#include <limits>
#include <string>

#include "runel/library/foundations/dynamic.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/layout/axes.h"
#include "runel/library/layout/corners.h"
#include "runel/library/layout/sides.h"
#include "runel/library/layout/size.h"

#include "native_call.h"

namespace runel {
namespace geometry_test {

// Each axis is worked out against its own extent of the whole. Against 100pt by 40pt, x is 0.5 ×
// 100pt + 2pt = 52pt and y is 0.25 × 40pt + 0pt = 10pt.
TEST(Axes, RelativeToAWhole) {
  Axes<Rel<Abs>> rel(Rel<Abs>(Ratio(0.5), Abs::pt(2)), Rel<Abs>(Ratio(0.25), Abs::zero()));
  EXPECT_EQ(rel.relative_to(Size(Abs::pt(100), Abs::pt(40))), Size(Abs::pt(52), Abs::pt(10)));
  // A ratio of an infinite extent gives nothing for that part.
  EXPECT_EQ(rel.relative_to(Size(Abs::inf(), Abs::pt(40))), Size(Abs::pt(2), Abs::pt(10)));
}

// The chain holds a text size of 10pt, so the x length 1pt + 2em becomes 1pt + 20pt = 21pt. The
// ratio 0.5 stays a ratio, because no whole is known at this step; y was given no ratio and comes
// out with 0.
TEST(Axes, ResolveKeepsRatiosAndResolvesEms) {
  Axes<Rel<Length>> rel(Rel<Length>(Ratio(0.5), Length(Abs::pt(1), Em(2.0))), Rel<Length>(Length(Abs::pt(3))));
  Axes<Rel<Abs>> resolved = rel.resolve(test_support::text_size_chain(Abs::pt(10)));
  EXPECT_EQ(resolved.x, Rel<Abs>(Ratio(0.5), Abs::pt(21)));
  EXPECT_EQ(resolved.y, Rel<Abs>(Ratio(0), Abs::pt(3)));
  EXPECT_EQ(Axes(Abs::pt(1), Abs::pt(2)).debug(), "Axes(1.0pt, 2.0pt)");
}

TEST(Size, FitsWithinTheTolerance) {
  Size base(Abs::pt(10), Abs::pt(20));
  struct Case {
    double dx_raw;
    double dy_raw;
    bool fits;
  };
  Case cases[] = {
      {0, 0, true},       {0.00005, 0, true}, {0, 0.00009, true}, {0.001, 0, false},
      {0, 0.001, false},  {-5, -5, true},
  };
  for (const Case& c : cases) {
    // to_string prints six decimals, enough to tell the smallest offsets in the table apart.
    SCOPED_TRACE(std::to_string(c.dx_raw) + ", " + std::to_string(c.dy_raw));
    EXPECT_EQ(base.fits(Size(base.x + Abs::raw(c.dx_raw), base.y + Abs::raw(c.dy_raw))), c.fits);
  }
}

// Subtraction works per axis and does not clamp: 20pt − 25pt gives −5pt. On the infinite size, y
// loses nothing and stays infinite.
TEST(Size, SubtractAndPrint) {
  Size size(Abs::pt(10), Abs::pt(20));
  size -= Size(Abs::pt(4), Abs::pt(25));
  EXPECT_EQ(size, Size(Abs::pt(6), Abs::pt(-5)));
  Size inf(Abs::inf(), Abs::inf());
  inf -= Size(Abs::inf(), Abs::zero());
  EXPECT_EQ(inf, Size(Abs::zero(), Abs::inf()));  // ∞ − ∞ is NaN, stored as 0
  EXPECT_EQ(Size(Abs::pt(1), Abs::pt(2)).debug(), "Size(1.0pt, 2.0pt)");
}

// Four equal values print in the short splat form, and one differing value is enough to list all
// four. The distinct corner values also pin the constructor's argument order: clockwise from the
// top left.
TEST(SidesAndCorners, DebugForms) {
  EXPECT_EQ(Sides<Abs>::splat(Abs::pt(1)).debug(), "Sides::splat(1.0pt)");
  EXPECT_EQ(Sides<Abs>(Abs::pt(1), Abs::pt(1), Abs::pt(1), Abs::pt(2)).debug(),
            "Sides { left: 1.0pt, top: 1.0pt, right: 1.0pt, bottom: 2.0pt }");
  EXPECT_EQ(Corners<Abs>::splat(Abs::pt(3)).debug(), "Corners::splat(3.0pt)");
  EXPECT_EQ(Corners<Abs>(Abs::pt(1), Abs::pt(2), Abs::pt(3), Abs::pt(4)).debug(),
            "Corners { top_left: 1.0pt, top_right: 2.0pt, bottom_right: 3.0pt, bottom_left: 4.0pt }");
}

TEST(Side, CastFromAnAlignment) {
  struct Case {
    Alignment alignment;
    Side side;
  };
  Case cases[] = {{HAlignment::Left, Side::Left},
                  {VAlignment::Top, Side::Top},
                  {HAlignment::Right, Side::Right},
                  {VAlignment::Bottom, Side::Bottom}};
  for (const Case& c : cases) EXPECT_EQ(from_value<Side>(into_value(c.alignment)).value(), c.side);
  // These alignments have no side to map to. The last one is refused although Left and Top would
  // each convert alone, since a two-axis alignment does not name a single side.
  for (Alignment other : {Alignment(HAlignment::Center), Alignment(HAlignment::End), Alignment(VAlignment::Horizon),
                          Alignment::both(HAlignment::Left, VAlignment::Top)}) {
    SCOPED_TRACE(other.repr().str());
    auto result = from_value<Side>(into_value(other));
    ASSERT_TRUE(result.is_err());
    EXPECT_EQ(result.error().message(), "cannot convert this alignment to a side");
  }
  // A value that is no alignment at all fails on its type, with a different message from an
  // alignment that has no matching side.
  EXPECT_EQ(from_value<Side>(Value(1)).error().message(), "expected alignment, found integer");
}

// Two values can be ordered when both are pure lengths or both pure ratios; a plain zero counts as
// either, so it compares as 0 < 0.5 with a ratio. Ems and points stay unordered without a text
// size. The mixed row compares two identical values and still expects unordered, so this result
// cannot stand in for an equality test.
TEST(RelLength, Ordering) {
  using R = Rel<Length>;
  struct Case {
    const char* name;
    R a;
    R b;
    std::partial_ordering expected;
  };
  Case cases[] = {
      {"lengths", R(Length(Abs::pt(1))), R(Length(Abs::pt(2))), std::partial_ordering::less},
      {"ratios", R(Ratio(0.5)), R(Ratio(0.25)), std::partial_ordering::greater},
      {"zero against a ratio", R(), R(Ratio(0.5)), std::partial_ordering::less},
      {"ems against points", R(Length(Em(1.0))), R(Length(Abs::pt(1))), std::partial_ordering::unordered},
      {"mixed", R(Ratio(0.5), Length(Abs::pt(1))), R(Ratio(0.5), Length(Abs::pt(1))),
       std::partial_ordering::unordered},
      {"ratio against length", R(Ratio(0.5)), R(Length(Abs::pt(1))), std::partial_ordering::unordered},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a.partial_cmp(c.b), c.expected);
  }
}

// A value with both parts zero still needs some text, and falls back to the length form.
TEST(RelLength, DebugNamesOnlyTheNonZeroParts) {
  using R = Rel<Length>;
  EXPECT_EQ(R(Length(Abs::pt(2))).debug(), "2.0pt");
  EXPECT_EQ(R(Ratio(0.5)).debug(), "50.0%");
  EXPECT_EQ(R(Ratio(0.5), Length(Abs::pt(2))).debug(), "50.0% + 2.0pt");
  EXPECT_EQ(R().debug(), "0.0pt");
}

// Both checks need a ratio above zero. After that the maximum takes a length of zero or more and
// the minimum one of zero or less, so 100% + 1pt passes as a maximum and fails as a minimum. In
// the zero-ratio row the 1pt would also be wrong for a minimum, yet the ratio message is expected:
// the ratio is tested first.
TEST(RelLength, JustificationLimits) {
  using R = Rel<Length>;
  struct Case {
    const char* name;
    R value;
    const char* max_error;  // null: accepted
    const char* min_error;
  };
  Case cases[] = {
      {"zero ratio", R(Length(Abs::pt(1))), "ratio must be positive", "ratio must be positive"},
      {"negative ratio", R(Ratio(-0.5)), "ratio must be positive", "ratio must be positive"},
      {"ratio alone", R(Ratio(0.5)), nullptr, nullptr},
      {"positive length", R(Ratio(1), Length(Abs::pt(1))), nullptr, "length must be negative or zero"},
      {"negative length", R(Ratio(1), Length(Abs::pt(-1))), "length must be positive or zero", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto max = c.value.checked_max();
    auto min = c.value.checked_min();
    if (c.max_error) {
      ASSERT_TRUE(max.is_err());
      EXPECT_EQ(max.error(), c.max_error);
    } else {
      // An accepted value comes back unchanged.
      EXPECT_EQ(max.value(), c.value);
    }
    if (c.min_error) {
      ASSERT_TRUE(min.is_err());
      EXPECT_EQ(min.error(), c.min_error);
    } else {
      EXPECT_EQ(min.value(), c.value);
    }
  }
}

}  // namespace geometry_test
}  // namespace runel
