/*
 * Checks how `Curve` builds, moves, hashes and prints its items, then how curve elements are cast
 * to components and constructed. The curve tests compare item lists directly, so the order of
 * items and the exact coordinates are both part of what is fixed here. The last two tests go
 * through the element layer, where a wrong element or a missing argument must give a particular
 * message.
 */
#include "runel/library/visualize/curve.h"

#include <gtest/gtest.h>

#include <bit>
#include <utility>
#include <vector>

#include "native_call.h"
#include "runel/library/engine/engine.h"
#include "runel/library/gen/visualize/curve.gen.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/visualize/curve_component.h"
#include "runel/utils/hash.h"

namespace runel {
namespace curve_test {

using test_support::expect_one_error;
using test_support::kCall;
using test_support::make_args;

Point pt(double x, double y) { return Point(Abs::pt(x), Abs::pt(y)); }

TEST(Curve, RectIsAMoveThreeLinesAndAClose) {
  Curve rect = Curve::rect(Size(Abs::pt(10), Abs::pt(20)));
  std::vector<CurveItem> expected = {CurveItem::move_(pt(0, 0)), CurveItem::line(pt(10, 0)),
                                     CurveItem::line(pt(10, 20)), CurveItem::line(pt(0, 20)), CurveItem::close()};
  EXPECT_EQ(rect.items, expected);
}

TEST(Curve, EllipseRunsThroughTheFourSideMidpointsAndStaysOpen) {
  Curve ellipse = Curve::ellipse(Size(Abs::pt(20), Abs::pt(10)));
  // Stops the test on a wrong count, since the indexing below would otherwise read past the end.
  ASSERT_EQ(ellipse.items.size(), 5u);
  EXPECT_EQ(ellipse.items[0], CurveItem::move_(pt(0, 5)));
  std::vector<Point> ends;
  for (size_t i = 1; i < 5; i++) {
    ASSERT_EQ(ellipse.items[i].kind, CurveItem::Kind::Cubic);
    ends.push_back(ellipse.items[i].end());
  }
  EXPECT_EQ(ends, (std::vector<Point>{pt(10, 0), pt(20, 5), pt(10, 10), pt(0, 5)}));
  // The control distance is 0.551784 of the radius, not the circle's 0.5523.
  const CurveItem& first = ellipse.items[1];
  // The arc leaves (0, 5) straight along the left side, so x stays 0 and y is 5 - 2.75892 =
  // 2.24108. It arrives at (10, 0) along the top, so y stays 0 and x is 10 - 5.51784 = 4.48216.
  EXPECT_EQ(first.points[0], Point(Abs::zero(), Abs::pt(5) - Abs::pt(5) * 0.551784));
  EXPECT_EQ(first.points[1], Point(Abs::pt(10) - Abs::pt(10) * 0.551784, Abs::zero()));
}

TEST(Curve, TranslateMovesEveryPointButNotByZero) {
  Curve curve;
  // Adding 0.0 to -0.0 gives 0.0, so a negative zero reveals whether a zero offset was added or
  // skipped. Ordinary comparison treats both zeros as equal, hence the bit casts below.
  curve.move_(Point(Abs::raw(0.1), Abs::raw(-0.0)));
  curve.cubic(pt(1, 2), pt(3, 4), pt(5, 6));
  curve.close();
  Curve same = curve;
  same.translate(Point::zero());
  // Bit for bit: a zero offset does not even turn -0.0 into 0.0.
  EXPECT_EQ(std::bit_cast<uint64_t>(same.items[0].points[0].y.to_raw()), std::bit_cast<uint64_t>(-0.0));

  curve.translate(pt(1, -1));
  EXPECT_EQ(curve.items[1], CurveItem::cubic(pt(2, 1), pt(4, 3), pt(6, 5)));
  // A close item has no point to move, so it must come through unchanged.
  EXPECT_EQ(curve.items[2], CurveItem::close());
}

TEST(Curve, HashAndDebugSeeEveryPoint) {
  Curve a = Curve::rect(Size(Abs::pt(1), Abs::pt(1)));
  Curve b = a;
  // Item 2 is the line to the corner (1, 1). Changing one coordinate of one item must be enough to
  // change the hash.
  b.items[2].points[0].x = Abs::pt(1.5);
  EXPECT_NE(hash128(a), hash128(b));
  Curve line;
  line.move_(pt(0, 0));
  line.line(pt(1, 2));
  line.close();
  EXPECT_EQ(line.debug(), "Curve([Move(Point(0.0pt, 0.0pt)), Line(Point(1.0pt, 2.0pt)), Close])");
}

TEST(CurveComponent, OnlyTheFiveCurveElementsAreComponents) {
  // A text element is a valid element but no curve part, so the cast has to fail with an error
  // rather than yield a component.
  auto text = CurveComponent::try_from(TextElem::packed(SharedString("x")));
  ASSERT_TRUE(text.is_err());
  EXPECT_EQ(text.error().message().view(), "expecting a curve element");
  auto quad = CurveComponent::try_from(pack(CurveQuad{}));
  ASSERT_TRUE(quad.is_ok());
  EXPECT_EQ(quad.value().kind(), CurveComponent::Kind::Quad);
}

TEST(CurveCubic, ItsPointsAreRequiredInOrder) {
  test_support::EngineFixture f;
  // With all points absent, the error names the first one required, which pins the order in which
  // they are taken.
  Args none = make_args({});
  expect_one_error(CurveCubic::vtable().construct(f.engine, none), "missing argument: control-start", kCall);
}

}  // namespace curve_test
}  // namespace runel
