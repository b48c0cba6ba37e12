// The single region of sized containers, the equation number's alignment, and the measurements of
// rowspans, fixed tracks, breakable blocks, list items and polygon vertices.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "runel/layout/container_region.h"
#include "runel/layout/measure.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/gen/text/text.gen.h"
#include "runel/library/introspection/locator.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/layout/frame.h"
#include "runel/library/layout/part_alignment.h"
#include "runel/library/text/text_elem.h"

namespace runel {
namespace container_measure_test {

// Plain double for the expected column of the case table, where sizes are compared through
// to_pt(); inputs use Abs::inf() instead.
const double kInf = std::numeric_limits<double>::infinity();

Abs pt(double v) { return Abs::pt(v); }
// The three parts add up once resolved: the ratio against a base, the points as they are, the ems
// against the text size in the style chain.
Rel<Length> rel(double ratio, double points, double ems = 0) {
  return Rel<Length>(Ratio(ratio), Length(Abs::pt(points), Em(ems)));
}
// Insets are Rel<Abs>, so they carry no em part; only their ratio is still open when they reach
// the region.
Sides<Rel<Abs>> inset_all(double ratio, double points) {
  return Sides<Rel<Abs>>::splat(Rel<Abs>(Ratio(ratio), Abs::pt(points)));
}

Styles text_size(double points) { return Styles::from(TextElem::set_size(TextSize{Length(Abs::pt(points))})); }

TEST(SizedContainerRegion, SizesInsetsAndExpansion) {
  // The chain borrows these styles, so they need a name and must outlive it. Ten points makes 1em
  // equal 10pt in the expectations.
  Styles ten = text_size(10);
  StyleChain styles(ten);
  Sides<Rel<Abs>> none = inset_all(0, 0);
  struct Case {
    const char* name;
    Sizing width;
    Sizing height;
    Sides<Rel<Abs>> inset;
    Size base;
    // Expected size in points, after the inset has been taken off.
    double w, h;
    // Expected expansion per axis: false for an automatic sizing, true for a relative or
    // fractional one, even where the base is infinite.
    bool x, y;
  };
  // Inset ratios are taken of the container's own resolved size, not of the base. With 10% + 5pt,
  // a 100pt width loses 15pt on each side and leaves 70, and a 50pt height loses 10pt on each side
  // and leaves 30. Nothing is clamped: 60pt less two insets of 40pt gives -20. A ratio of an
  // infinite base counts as zero, so 100% less 5pt on both sides gives -10.
  const Case cases[] = {
      {"auto in infinite width", Sizing::auto_(), Sizing::auto_(), none, Size(Abs::inf(), pt(100)), kInf, 100, false,
       false},
      {"50% + 10pt of 200pt", rel(0.5, 10), Sizing::auto_(), none, Size(pt(200), pt(100)), 110, 100, true, false},
      {"100% of infinite width", rel(1.0, 0), Sizing::auto_(), none, Size(Abs::inf(), pt(100)), 0, 100, true, false},
      {"fraction keeps the base", Sizing(Fr(1)), Sizing::auto_(), none, Size(pt(80), pt(100)), 80, 100, true, false},
      {"height 2em at 10pt", Sizing::auto_(), rel(0, 0, 2), none, Size(pt(300), pt(400)), 300, 20, false, true},
      {"inset 10% + 5pt", rel(0, 100), rel(0, 50), inset_all(0.1, 5), Size(pt(500), pt(500)), 70, 30, true, true},
      {"inset larger than the box", rel(0, 60), Sizing::auto_(),
       Sides<Rel<Abs>>(Rel<Abs>(pt(40)), Rel<Abs>(), Rel<Abs>(pt(40)), Rel<Abs>()), Size(pt(500), pt(500)), -20, 500,
       true, false},
      {"inset on infinite width", rel(1.0, 0), Sizing::auto_(), inset_all(0.1, 5), Size(Abs::inf(), pt(50)), -10,
       30, true, false},
  };
  for (const Case& c : cases) {
    SingleRegion region = sized_container_region(c.width, c.height, c.inset, styles, c.base);
    EXPECT_EQ(region.size.x.to_pt(), c.w) << c.name;
    EXPECT_EQ(region.size.y.to_pt(), c.h) << c.name;
    EXPECT_EQ(region.expand.x, c.x) << c.name;
    EXPECT_EQ(region.expand.y, c.y) << c.name;
  }
  // An automatic infinite width stays infinite under an inset and does not expand.
  SingleRegion open = sized_container_region(Sizing::auto_(), Sizing::auto_(), inset_all(0.1, 5), styles,
                                             Size(Abs::inf(), pt(50)));
  EXPECT_FALSE(open.size.x.is_finite());
  EXPECT_FALSE(open.expand.x);
}

TEST(HVAlignment, ResolvesAgainstTheTextDirection) {
  Styles ltr = Styles::from(TextElem::set_dir(TextDir{Smart<Dir>::custom(Dir::LTR)}));
  Styles rtl = Styles::from(TextElem::set_dir(TextDir{Smart<Dir>::custom(Dir::RTL)}));
  struct Case {
    HVAlignment align;
    // One expected y serves both directions, since the text direction only affects the horizontal
    // axis.
    AxisAlignment ltr_x, rtl_x, y;
  };
  // Start and End swap sides in right-to-left text, while Left and Right stay put. An axis left
  // out falls back to its start: Bottom alone is horizontally Start in left-to-right text and End
  // in right-to-left, and a horizontal alignment alone gives Start for y.
  const Case cases[] = {
      {HVAlignment::both(OuterHAlignment::End, VAlignment::Horizon), AxisAlignment::End, AxisAlignment::Start,
       AxisAlignment::Center},
      {HVAlignment::v(VAlignment::Bottom), AxisAlignment::Start, AxisAlignment::End, AxisAlignment::End},
      {HVAlignment::h(OuterHAlignment::Left), AxisAlignment::Start, AxisAlignment::Start, AxisAlignment::Start},
      {HVAlignment::h(OuterHAlignment::Start), AxisAlignment::Start, AxisAlignment::End, AxisAlignment::Start},
      {HVAlignment::h(OuterHAlignment::Right), AxisAlignment::End, AxisAlignment::End, AxisAlignment::Start},
  };
  for (const Case& c : cases) {
    Axes<AxisAlignment> in_ltr = c.align.resolve(StyleChain(ltr));
    Axes<AxisAlignment> in_rtl = c.align.resolve(StyleChain(rtl));
    EXPECT_EQ(in_ltr.x, c.ltr_x) << c.align.debug();
    EXPECT_EQ(in_rtl.x, c.rtl_x) << c.align.debug();
    EXPECT_EQ(in_ltr.y, c.y) << c.align.debug();
    EXPECT_EQ(in_rtl.y, c.y) << c.align.debug();
  }
}

TEST(Measure, SpannedRowsSumOnlyTheirRows) {
  // Each entry pairs a row number with its height; rows are matched by that number, not by their
  // position in the span.
  std::vector<RowHeight> rows = {{1, pt(10)}, {2, pt(20)}, {3, pt(30)}, {4, pt(40)}};
  std::span<const RowHeight> all(rows);
  // Two rows from row 2 on: 20 + 30 = 50.
  EXPECT_EQ(spanned_rows_height(all, {}, {}, 2, 2).to_pt(), 50);
  // The three parts are walked alike, and the sum starts from the value given.
  EXPECT_EQ(spanned_rows_height(all.first(1), all.subspan(1, 2), all.subspan(3), 2, 2, pt(5)).to_pt(), 55);
  // No entry has a number from 9 to 11, so the sum keeps its default start of zero.
  EXPECT_EQ(spanned_rows_height(all, {}, {}, 9, 3).to_pt(), 0);
}

TEST(Measure, FixedRowsSkipGuttersAndFlexibleTracks) {
  Styles ten = text_size(10);
  StyleChain styles(ten);
  // Lengths are powers of two, so a sum shows exactly which tracks were counted.
  std::vector<Sizing> tracks = {rel(0, 1), rel(0, 2), rel(0, 4), rel(0, 8), rel(0, 16), Sizing::auto_(), Sizing(Fr(1))};
  // With gutters, the odd track 3 is left out: 4 + 16 = 20. Without them, tracks 2 to 4 all count:
  // 4 + 8 + 16 = 28.
  EXPECT_EQ(fixed_rows_height(tracks, 2, 3, true, styles, pt(100)).to_pt(), 20);
  EXPECT_EQ(fixed_rows_height(tracks, 2, 3, false, styles, pt(100)).to_pt(), 28);
  // A start beyond the seven tracks gives zero.
  EXPECT_EQ(fixed_rows_height(tracks, 9, 3, true, styles, pt(100)).to_pt(), 0);
  // The span runs past the last track and stops there; the automatic and fractional tracks add
  // nothing, which leaves 16.
  EXPECT_EQ(fixed_rows_height(tracks, 4, 9, false, styles, pt(100)).to_pt(), 16);
  // Ems at the text size, ratios of the base; of an infinite base only the length counts.
  std::vector<Sizing> relative = {rel(0.5, 0, 1)};
  // 50% of 100pt plus 1em of 10pt is 60.
  EXPECT_EQ(fixed_rows_height(relative, 0, 1, false, styles, pt(100)).to_pt(), 60);
  EXPECT_EQ(fixed_rows_height(relative, 0, 1, false, styles, Abs::inf()).to_pt(), 10);
}

TEST(Measure, WidestFrameTakesTheLaterOnATie) {
  std::vector<Frame> frames = {Frame::soft(Size(pt(10), pt(1))), Frame::soft(Size(pt(30), pt(1))),
                               Frame::soft(Size(pt(20), pt(1)))};
  EXPECT_EQ(widest_frame(frames, Abs::zero()).to_pt(), 30);
  // The second argument is a lower bound: 40pt beats the widest frame, and with no frames it is
  // the result itself.
  EXPECT_EQ(widest_frame(frames, pt(40)).to_pt(), 40);
  EXPECT_EQ(widest_frame({}, pt(5)).to_pt(), 5);
}

// Locators are compared through the locations they resolve to.
TEST(Measure, ListItemLocatorsDrawInItemOrder) {
  auto at = [](uint64_t n) { return Span::from_number(FileId::from_raw(5), n); };
  // Every content has the same text, so only the span tells them apart.
  auto text = [&](uint64_t n) { return Content(TextElem::packed(SharedString("x"))).spanned(at(n)); };
  // Both items start with span 1, so the locator key for their first contents repeats.
  std::vector<std::pair<Content, Content>> items = {{text(1), text(2)}, {text(1), text(3)}};
  SplitLocator split = Locator::root().split();
  std::vector<std::pair<Locator, Locator>> locators = list_item_locators(split, items);
  ASSERT_EQ(locators.size(), 2u);
  // The same key twice draws the key's next counter, so the two first contents differ.
  SplitLocator again = Locator::root().split();
  // These draws mirror the expected order. The first draw of span 1's key belongs to item 0 and
  // the second to item 1, so swapping them would exchange the two locations.
  Locator first1 = again.next_inner(hash128(at(1).raw()));
  Locator second1 = again.next_inner(hash128(at(2).raw()));
  Locator first2 = again.next_inner(hash128(at(1).raw()));
  EXPECT_EQ(locators[0].first.resolve().value, first1.resolve().value);
  EXPECT_EQ(locators[0].second.resolve().value, second1.resolve().value);
  EXPECT_EQ(locators[1].first.resolve().value, first2.resolve().value);
  EXPECT_NE(locators[0].first.resolve().value, locators[1].first.resolve().value);
}

TEST(Measure, PolygonPointsResolveAgainstTheRegion) {
  Styles ten = text_size(10);
  std::vector<Axes<Rel<Length>>> vertices = {Axes<Rel<Length>>(rel(0.5, 0), rel(0, 0, 1)),
                                             Axes<Rel<Length>>(rel(1.0, -5), rel(0.25, 2))};
  std::vector<Point> points = polygon_points(vertices, StyleChain(ten), Size(pt(200), pt(40)));
  ASSERT_EQ(points.size(), 2u);
  // x is 50% of 200pt, y is 1em at 10pt.
  EXPECT_EQ(points[0], Point(pt(100), pt(10)));
  // x is 200 - 5 = 195 and y is 25% of 40pt plus 2pt = 12, so each axis takes its ratio from its
  // own side of the region.
  EXPECT_EQ(points[1], Point(pt(195), pt(12)));
  // Of an infinite region only the length part counts.
  EXPECT_EQ(polygon_points(vertices, StyleChain(ten), Size(Abs::inf(), pt(40)))[0].x, Abs::zero());
}

}  // namespace container_measure_test
}  // namespace runel
