/*
 * Tests a paint that holds a solid colour, a gradient or a tiling, from casting through equality
 * and hashing to relative placement and text output. Inputs come from the small colour and tiling
 * builders, are wrapped in a paint or a value, and are compared either with a second, separately
 * built object or with a literal. Tilings get the closest attention because their records can be
 * shared between holders and because they compare differently as values and as paints. The tests
 * share no state and can run in any order.
 */
#include "runel/library/visualize/paint.h"

#include <gtest/gtest.h>

#include <string>

#include "runel/library/layout/length.h"
#include "runel/library/visualize/color.h"
#include "runel/library/visualize/gradient.h"
#include "runel/library/visualize/tiling.h"
#include "runel/library/visualize/tiling_inner.h"

namespace runel {
namespace paint_test {

Color red() { return Color(ColorSpace::Srgb, {1.0f, 0.0f, 0.0f, 1.0f}); }
Color blue() { return Color(ColorSpace::Srgb, {0.0f, 0.0f, 1.0f, 1.0f}); }

// The three accepted payloads go through one table, and a length stands for everything else. The
// refusal has to list the accepted types and name the type that was found.
TEST(Paint, CastTakesColoursGradientsAndTilings) {
  Gradient gradient(Gradient::Kind::Linear);
  Tiling tiling;
  struct Case {
    const char* name;
    Value value;
    Paint::Kind kind;
  };
  Case cases[] = {
      {"colour", Value(red()), Paint::Kind::Solid},
      {"gradient", Value(gradient), Paint::Kind::Gradient},
      {"tiling", Value(tiling), Paint::Kind::Tiling},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both ways of asking are checked, so a type that castable admits but from_value refuses, or
    // the reverse, fails here.
    EXPECT_TRUE(Reflect<Paint>::castable(c.value));
    auto paint = from_value<Paint>(c.value);
    ASSERT_TRUE(paint.is_ok());
    EXPECT_EQ(paint->kind(), c.kind);
    // The value form is the value it came from: the same record for a gradient or tiling.
    EXPECT_EQ(into_value(*paint).kind(), c.value.kind());
  }
  // The kind check in the loop would pass for a paint with the right kind and the wrong payload,
  // so these two lines compare the whole paint with one built directly.
  EXPECT_EQ(*from_value<Paint>(Value(gradient)), Paint(gradient));
  EXPECT_EQ(*from_value<Paint>(Value(tiling)), Paint(tiling));

  Value length(Length(Abs::pt(1)));
  EXPECT_FALSE(Reflect<Paint>::castable(length));
  auto failed = from_value<Paint>(length);
  ASSERT_TRUE(failed.is_err());
  EXPECT_EQ(failed.error().message(), "expected color, gradient, or tiling, found length");
}

TEST(Paint, EqualityNeedsTheSameKindAndPayload) {
  Gradient gradient(Gradient::Kind::Linear);
  Tiling tiling;
  EXPECT_EQ(Paint(red()), Paint(red()));
  EXPECT_NE(Paint(red()), Paint(blue()));
  // The right side holds a copy, so equality cannot rest on both paints being built from the same
  // C++ object.
  EXPECT_EQ(Paint(gradient), Paint(Gradient(gradient)));
  EXPECT_EQ(Paint(tiling), Paint(Tiling(tiling)));
  EXPECT_NE(Paint(gradient), Paint(tiling));
  EXPECT_NE(Paint(red()), Paint(gradient));
}

TEST(Paint, HashStartsWithTheKind) {
  Gradient gradient(Gradient::Kind::Linear);
  Tiling tiling;
  EXPECT_EQ(hash128(Paint(red())), hash128(Paint(red())));
  EXPECT_NE(hash128(Paint(red())), hash128(Paint(blue())));
  EXPECT_NE(hash128(Paint(gradient)), hash128(Paint(tiling)));
  // A solid paint writes the kind 0 before its colour.
  StableHasher h;
  // The expected digest is assembled by hand. Renumbering the kinds or writing the colour first
  // would still give paints that hash consistently among themselves, but it would change this
  // digest.
  h.write_usize(0);
  red().hash(h);
  EXPECT_EQ(hash128(Paint(red())), h.finish128());
}

TEST(Paint, RelativityAndDecorationPlacement) {
  Gradient own = Gradient(Gradient::Kind::Linear).with_relative(RelativeTo::Self_);
  EXPECT_TRUE(Paint(red()).relative().is_auto());
  EXPECT_TRUE(Paint(Gradient(Gradient::Kind::Conic)).relative().is_auto());
  EXPECT_EQ(Paint(own).relative(), Smart<RelativeTo>::custom(RelativeTo::Self_));

  // Placement relative to itself becomes relative to the parent for a decoration. The next line
  // shows that the change is made on a result and not on the paint asked, and a solid colour
  // passes through unchanged.
  EXPECT_EQ(Paint(own).as_decoration().relative(), Smart<RelativeTo>::custom(RelativeTo::Parent));
  EXPECT_EQ(Paint(own).relative(), Smart<RelativeTo>::custom(RelativeTo::Self_));
  EXPECT_EQ(Paint(red()).as_decoration(), Paint(red()));
}

// Builds a tiling from a cell size, a spacing and an offset, all in points. The size is read back
// from the frame so that the two agree, and the placement keeps its default, which reads as
// automatic.
Tiling tiling_of(double w, double h, double sx, double sy, double ox = 0, double oy = 0) {
  TilingInner inner;
  inner.frame = Frame::soft(Size(Abs::pt(w), Abs::pt(h)));
  inner.size = inner.frame.size();
  inner.spacing = Size(Abs::pt(sx), Abs::pt(sy));
  inner.offset = Point(Abs::pt(ox), Abs::pt(oy));
  return Tiling(std::move(inner));
}

// Separately built tilings of equal fields hash alike; every field counts; as values they are never
// equal, not even to themselves, while as paints equal fields are equal.
TEST(Paint, TilingsHashByTheirFieldsButNeverCompareEqual) {
  // Two separate calls give two separate records, so equal hashes here mean that the contents are
  // hashed and not the address of a record.
  EXPECT_EQ(hash128(Paint(tiling_of(20, 20, 5, 5))), hash128(Paint(tiling_of(20, 20, 5, 5))));
  EXPECT_NE(hash128(Paint(tiling_of(20, 20, 5, 5))), hash128(Paint(tiling_of(20, 20, 5, 6))));
  EXPECT_NE(hash128(Paint(tiling_of(20, 20, 5, 5))), hash128(Paint(tiling_of(20, 21, 5, 5))));
  EXPECT_NE(hash128(Paint(tiling_of(20, 20, 5, 5, 1, 0))), hash128(Paint(tiling_of(20, 20, 5, 5))));
  Tiling placed = tiling_of(20, 20, 5, 5).with_relative(RelativeTo::Parent);
  EXPECT_NE(hash128(Paint(placed)), hash128(Paint(tiling_of(20, 20, 5, 5))));
  Value value(tiling_of(20, 20, 0, 0));
  EXPECT_FALSE(value == value);
  // The compiler's own comparison of paints takes equal fields and frames as equal.
  EXPECT_EQ(Paint(tiling_of(20, 20, 5, 5)), Paint(tiling_of(20, 20, 5, 5)));
  EXPECT_NE(Paint(tiling_of(20, 20, 5, 5)), Paint(tiling_of(20, 20, 5, 6)));
  EXPECT_NE(Paint(tiling_of(20, 20, 5, 5)), Paint(tiling_of(20, 20, 5, 5).with_relative(RelativeTo::Self_)));
}

// A shared record is copied before its placement changes: the other holder keeps automatic.
TEST(Paint, TilingPlacementChangesOnlyItsOwnCopy) {
  // The first two tilings are copies of each other, and the third asks for a new placement through
  // the second. Both earlier holders must still report no placement afterwards.
  Tiling first = tiling_of(20, 20, 0, 0);
  Tiling second = first;
  Tiling parent = second.with_relative(RelativeTo::Parent);
  EXPECT_FALSE(first.relative());
  EXPECT_FALSE(second.relative());
  EXPECT_EQ(parent.relative(), RelativeTo::Parent);
  // Only the record is duplicated for the new placement. The items inside the frame stay shared
  // with the original, so placing a tiling does not copy its drawing.
  EXPECT_TRUE(parent.inner().frame.shares_items_with(first.inner().frame));
  EXPECT_EQ(Paint(first).relative(), Smart<RelativeTo>());
  // An automatic placement also turns into the parent for a decoration, not just one that was set
  // to itself.
  EXPECT_EQ(Paint(first).as_decoration().relative(), Smart<RelativeTo>::custom(RelativeTo::Parent));
  EXPECT_EQ(Paint(parent).relative(), Smart<RelativeTo>::custom(RelativeTo::Parent));
}

// The size always; spacing and offset once either axis is not zero; two decimals at most.
TEST(Paint, TilingsShowTheirSizeSpacingAndOffset) {
  struct Case {
    Tiling tiling;
    const char* repr;
  };
  // One axis that is not zero brings in the whole pair, so a spacing of 0 and 3 prints as (0pt,
  // 3pt). A width of 10.256 rounds to 10.26pt, while 20 prints without decimals.
  const Case cases[] = {
      {tiling_of(20, 20, 0, 0), "tiling((20pt, 20pt), ..)"},
      {tiling_of(20, 20, 5, 5), "tiling((20pt, 20pt), spacing: (5pt, 5pt), ..)"},
      {tiling_of(20, 20, 0, 3), "tiling((20pt, 20pt), spacing: (0pt, 3pt), ..)"},
      {tiling_of(10.256, 20, 0, 0, 0, -1.5), "tiling((10.26pt, 20pt), offset: (0pt, -1.5pt), ..)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Value(c.tiling).repr().str(), c.repr);
  std::string debug = Value(tiling_of(20, 20, 0, 0)).debug();
  // A reverse search limited to position 0 can match only at the start, so this is a prefix test.
  // The text after it, which describes the frame, is left open.
  EXPECT_EQ(debug.rfind("Tiling(TilingInner { frame: Frame", 0), 0u) << debug;
  EXPECT_NE(debug.find("relative: Auto }"), std::string::npos) << debug;
}

// A solid paint prints exactly as its colour does, with no wrapper that would reveal the paint
// around it.
TEST(Paint, TextFormsAreThoseOfThePaintedValue) {
  EXPECT_EQ(Paint(red()).repr().str(), Value(red()).repr().str());
  EXPECT_EQ(Paint(red()).debug(), Value(red()).debug());
}

}  // namespace paint_test
}  // namespace runel
