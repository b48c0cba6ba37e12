// Side strokes resolved and completed, corner bounds and records, and the folded field accessors
// that boxed layouts read.
#include "runel/layout/side_strokes.h"

#include <gtest/gtest.h>

#include "runel/library/foundations/styles.h"
#include "runel/library/gen/math/equation.gen.h"
#include "runel/library/gen/model/table.gen.h"
#include "runel/library/gen/text/deco.gen.h"
#include "runel/library/gen/visualize/shape.gen.h"
#include "runel/library/layout/part_alignment.h"
#include "runel/library/text/text_elem.h"

#include "../src/shapes/corners.h"

namespace runel {
namespace side_strokes_test {

// Follows side strokes from style resolution through completion with defaults to the radius bounds
// and corner records, then reads folded element fields through a StyleChain. Small builders make
// strokes that differ in one named trait, so a failing comparison points at that trait. Sides are
// given as left, top, right, bottom, and corners clockwise from the top left; the expected values
// rest on that order. The tests share constants but no mutable state, so none depends on another
// having run.
Abs pt(double v) { return Abs::pt(v); }
const Paint kRed = Color(ProcessColor::rgb(1, 0, 0));
const Paint kBlack = Color(ProcessColor::luma(0));

// Gives no thickness, so completion has to supply it.
BasicStroke<Abs> paint_only(Paint paint) { return BasicStroke<Abs>(Smart<Paint>::custom(std::move(paint)), {}); }

// Starts from the default stroke, so cap, join, dash and miter limit keep their defaults;
// comparing a whole stroke with solid() checks those fields too.
FixedStroke solid(double thickness, Paint paint = kBlack) {
  FixedStroke stroke = FixedStroke::default_();
  stroke.paint = std::move(paint);
  stroke.thickness = pt(thickness);
  return stroke;
}
// The dash lengths are absolute, so dashed(1) and dashed(3) carry the same pattern and differ in
// thickness alone.
FixedStroke dashed(double thickness, LineCap cap = LineCap::Butt) {
  FixedStroke stroke = solid(thickness);
  stroke.cap = cap;
  stroke.dash = DashPattern<Abs, Abs>{{pt(2), pt(1)}, pt(0)};
  return stroke;
}

TEST(SideStrokes, ResolveKeepsUnsetAndNone) {
  Styles ten = Styles::from(TextElem::set_size(TextSize{Length(Abs::pt(10))}));
  Stroke em(Smart<Paint>::auto_(), Smart<Length>::custom(Length(Abs::zero(), Em(0.5))));
  // The outer optional tells whether a side was given, the inner one whether it is stroked: left
  // and bottom are unset, top is an explicit none, right is a stroke. Resolving must not merge the
  // first two states.
  Sides<SideStroke<Stroke>> sides(std::nullopt, std::optional<Stroke>(), std::optional<Stroke>(em), std::nullopt);
  Sides<SideStroke<BasicStroke<Abs>>> resolved = resolve_side_strokes(sides, StyleChain(ten));
  EXPECT_FALSE(resolved.left.has_value());
  ASSERT_TRUE(resolved.top.has_value());
  EXPECT_FALSE(resolved.top->has_value());
  ASSERT_TRUE(resolved.right.has_value() && resolved.right->has_value());
  // 0.5em at the chain's 10pt text size gives 5pt.
  EXPECT_EQ((*resolved.right)->thickness.custom_value(), pt(5));
  EXPECT_FALSE(resolved.bottom.has_value());
}

TEST(SideStrokes, UnwrapCompletesOnlyPresentSides) {
  Sides<std::optional<FixedStroke>> fixed = side_strokes_unwrap_or_default(
      Sides<std::optional<BasicStroke<Abs>>>(std::nullopt, paint_only(kRed), std::nullopt, std::nullopt));
  EXPECT_FALSE(fixed.left.has_value());
  ASSERT_TRUE(fixed.top.has_value());
  // The input named a paint alone, so the 1pt here is the filled-in default.
  EXPECT_EQ(*fixed.top, solid(1, kRed));
  EXPECT_EQ(fixed.top->cap, LineCap::Butt);
  EXPECT_EQ(fixed.top->join, LineJoin::Miter);
  EXPECT_FALSE(fixed.top->dash.has_value());
  EXPECT_EQ(fixed.top->miter_limit.get(), 4.0);
}

TEST(SideStrokes, UniformityAndZeroSides) {
  EXPECT_TRUE((Sides<std::optional<FixedStroke>>().is_uniform()));
  FixedStroke limit = solid(1);
  limit.miter_limit = Scalar(5.0);
  // Three equal strokes and one that differs in its miter limit alone are not uniform, so more
  // than paint and thickness is compared.
  EXPECT_FALSE((Sides<std::optional<FixedStroke>>(solid(1), solid(1), solid(1), limit).is_uniform()));
  EXPECT_TRUE(Rel<Abs>::is_zero_sides(Corners<Rel<Abs>>::splat(Rel<Abs>(Ratio(0), pt(0)))));
  // The ratio and the absolute part both count: 0.1pt beside a zero ratio is enough to be
  // non-zero, and so is a 10% ratio on a single side.
  EXPECT_FALSE(Rel<Abs>::is_zero_sides(Corners<Rel<Abs>>::splat(Rel<Abs>(Ratio(0), pt(0.1)))));
  EXPECT_FALSE(Rel<Abs>::is_zero_sides(Sides<Rel<Abs>>(Rel<Abs>(), Rel<Abs>(Ratio(0.1)), Rel<Abs>(), Rel<Abs>())));
}

TEST(SideStrokes, CornerBoundsTakeTheSmallerStrokedSide) {
  Corners<Abs> bounds = max_corner_radii(Sides<std::optional<Abs>>(pt(3), pt(2), std::nullopt, std::nullopt), pt(10));
  // 10pt plus the smaller of 3pt and 2pt. The other three corners touch an unstroked side and gain
  // nothing, so they stay at 10pt.
  EXPECT_EQ(bounds.top_left, pt(12));
  EXPECT_EQ(bounds.top_right, pt(10));
  EXPECT_EQ(bounds.bottom_right, pt(10));
  EXPECT_EQ(bounds.bottom_left, pt(10));
  Corners<Abs> all = max_corner_radii(Sides<std::optional<Abs>>(pt(1), pt(2), pt(3), pt(4)), pt(0));
  // From a base of 0pt the corners are min(1, 2), min(2, 3), min(3, 4) and, wrapping round from
  // bottom to left, min(4, 1).
  EXPECT_EQ(all, Corners<Abs>(pt(1), pt(2), pt(3), pt(1)));
}

TEST(SideStrokes, CornerInfoSameness) {
  Corners<Abs> radii(pt(1), pt(2), pt(3), pt(4));
  // Half the thicknesses of the first case's strokes. The third case counts as the same although
  // these two widths differ, so sameness comes from the strokes and not from the widths.
  Sides<std::optional<Abs>> widths(pt(0.5), pt(1.5), std::nullopt, std::nullopt);
  Size size(pt(20), pt(10));
  using S = Sides<std::optional<FixedStroke>>;
  struct Case {
    const char* name;
    S strokes;
    uint8_t corner;
    bool same;
  };
  // Solid strokes may differ in thickness and still be the same; dashed ones may not. Corner 1
  // joins top and right, corner 2 right and bottom, so the last two rows test one missing stroke
  // and then two.
  const Case cases[] = {
      {"solid 1pt and 3pt", S(solid(1), solid(3), std::nullopt, std::nullopt), 0, true},
      {"equal dash, other thickness", S(dashed(1), dashed(3), std::nullopt, std::nullopt), 0, false},
      {"equal dash, thickness and cap", S(dashed(1), dashed(1), std::nullopt, std::nullopt), 0, true},
      {"equal dash, other cap", S(dashed(1), dashed(1, LineCap::Round), std::nullopt, std::nullopt), 0, false},
      {"other paint", S(solid(1), solid(1, kRed), std::nullopt, std::nullopt), 0, false},
      {"stroked beside unstroked", S(solid(1), solid(1), std::nullopt, std::nullopt), 1, false},
      {"both unstroked", S(solid(1), solid(1), std::nullopt, std::nullopt), 2, true},
  };
  for (const Case& c : cases) EXPECT_EQ(CornerInfo::new_(c.corner, radii, widths, size, c.strokes).same, c.same) << c.name;
  // Corner 0 lies between the left (before) and top (after) sides.
  CornerInfo top_left = CornerInfo::new_(0, radii, widths, size, cases[0].strokes);
  EXPECT_EQ(top_left.before, pt(0.5));
  EXPECT_EQ(top_left.after, pt(1.5));
  EXPECT_EQ(top_left.radius, pt(1));
  EXPECT_EQ(top_left.size, size);
  CornerInfo bottom_left = CornerInfo::new_(3, radii, widths, size, cases[0].strokes);
  // Corner 3 wraps round: the bottom side comes before it and is unstroked, the left side comes
  // after it.
  EXPECT_EQ(bottom_left.before, std::nullopt);
  EXPECT_EQ(bottom_left.after, pt(0.5));
  EXPECT_EQ(bottom_left.radius, pt(4));
}

TEST(FieldAccessors, FoldedAndInnermostFields) {
  // A circle's own red stroke under a rule giving 2pt: red at 2pt.
  Stroke thick(Smart<Paint>::auto_(), Smart<Length>::custom(Length(pt(2))));
  Styles rule = Styles::from(CircleElem::set_stroke(Smart<std::optional<Stroke>>::custom(thick)));
  CircleElem circle;
  circle.stroke = Smart<std::optional<Stroke>>::custom(Stroke(Smart<Paint>::custom(kRed), {}));
  // The element's value and the rule's are folded field by field: the paint comes from the circle,
  // and the thickness it left automatic comes from the rule.
  Smart<std::optional<Stroke>> stroke = circle.stroke_with(StyleChain(rule));
  ASSERT_TRUE(stroke.is_custom() && stroke.custom_value().has_value());
  EXPECT_EQ(stroke.custom_value()->paint.custom_value(), kRed);
  EXPECT_EQ(stroke.custom_value()->thickness.custom_value(), Length(pt(2)));
  // Its own none is not stroked whatever the rule says.
  circle.stroke = Smart<std::optional<Stroke>>::custom(std::nullopt);
  EXPECT_FALSE(circle.stroke_with(StyleChain(rule)).custom_value().has_value());

  // A table cell's own automatic inset stays automatic under a rule.
  using Inset = Smart<Sides<std::optional<Rel<Length>>>>;
  Styles cells = Styles::from(TableCell::set_inset(Inset::custom(Sides<std::optional<Rel<Length>>>::splat(
      Rel<Length>(Length(pt(5)))))));
  TableCell cell;
  // Assigning automatic sets the field, whereas a fresh TableCell leaves it unset. That difference
  // is why the same rule is ignored here and applied to the fresh cell below.
  cell.inset = Inset::auto_();
  EXPECT_TRUE(cell.inset_with(StyleChain(cells)).is_auto());
  EXPECT_TRUE(TableCell().inset_with(StyleChain(cells)).is_custom());

  // Highlights default to a translucent yellow; equations number at the end, centred.
  EXPECT_EQ(HighlightElem::get_fill(StyleChain()), Paint(Color(ProcessColor::rgb(1, 253 / 255.0f, 17 / 255.0f,
                                                                                  161 / 255.0f))));
  EXPECT_EQ(EquationElem::get_number_align(StyleChain()),
            HVAlignment::both(OuterHAlignment::End, VAlignment::Horizon));
}

}  // namespace side_strokes_test
}  // namespace runel
