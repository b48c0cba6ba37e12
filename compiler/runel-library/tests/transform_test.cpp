// Affine transforms: composition, inversion, rotation and skew, and points mapped through them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include "runel/library/layout/point.h"
#include "runel/library/layout/transform.h"

namespace runel {
namespace transform_test {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Takes the fields in declaration order, with ky ahead of kx. A point maps to x' = sx·x + kx·y +
// tx and y' = ky·x + sy·y + ty, so swapping the two middle arguments shears along the other axis.
Transform make(double sx, double ky, double kx, double sy, double tx_pt, double ty_pt) {
  return Transform{Ratio(sx), Ratio(ky), Ratio(kx), Ratio(sy), Abs::pt(tx_pt), Abs::pt(ty_pt)};
}

// For results that went through sines, cosines or a division, which rounding can shift by a few
// bits. The scoped trace prints both transforms whole when one field differs.
void expect_near(const Transform& a, const Transform& b) {
  SCOPED_TRACE(a.debug() + " vs " + b.debug());
  EXPECT_NEAR(a.sx.get(), b.sx.get(), 1e-9);
  EXPECT_NEAR(a.ky.get(), b.ky.get(), 1e-9);
  EXPECT_NEAR(a.kx.get(), b.kx.get(), 1e-9);
  EXPECT_NEAR(a.sy.get(), b.sy.get(), 1e-9);
  EXPECT_NEAR(a.tx.to_pt(), b.tx.to_pt(), 1e-9);
  EXPECT_NEAR(a.ty.to_pt(), b.ty.to_pt(), 1e-9);
}

TEST(Transform, Invert) {
  struct Case {
    const char* name;
    Transform t;
    std::optional<Transform> inverse;
  };
  // The sheared case has determinant 1·1 - 1·0.5 = 0.5, so the inverse has sx = 1/0.5 = 2, ky =
  // -1/0.5 = -2 and kx = -0.5/0.5 = -1. Its move is -(2·2 - 1·4) = 0 and -(-2·2 + 2·4) = -4. The
  // near-singular case has a determinant of about 1e-13, which counts as zero and gives no
  // inverse.
  Case cases[] = {
      {"identity", Transform::identity(), Transform::identity()},
      {"scale and move", make(2, 0, 0, 4, 10, 20), make(0.5, 0, 0, 0.25, -5, -5)},
      {"a zero scale keeps only the move", make(0, 0, 0, 4, 10, 20), make(1, 0, 0, 1, -10, -20)},
      {"determinant zero", make(1, 2, 2, 4, 10, 20), std::nullopt},
      {"determinant below the limit", make(1, 2, 2, 4.0000000000001, 10, 20), std::nullopt},
      {"sheared", make(1, 1, 0.5, 1, 2, 4), make(2, -2, -1, 2, 0, -4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Transform> inverse = c.t.invert();
    // Both must agree on whether an inverse exists before either optional is read below.
    ASSERT_EQ(inverse.has_value(), c.inverse.has_value());
    if (inverse) expect_near(*inverse, *c.inverse);
  }
  // The diagonal case divides exactly.
  EXPECT_EQ(make(2, 0, 0, 4, 10, 20).invert(), make(0.5, 0, 0, 0.25, -5, -5));
}

TEST(Transform, AnInverseUndoesTheTransform) {
  Transform ts[] = {make(1, 1, 0.5, 1, 2, 4), make(3, -0.25, 1.5, 0.75, -40, 7.5),
                    Transform::rotate_at(Angle::deg(33), Abs::pt(5), Abs::pt(-8))};
  for (const Transform& t : ts) {
    std::optional<Transform> inverse = t.invert();
    ASSERT_TRUE(inverse.has_value());
    // Concatenation depends on the order, so the inverse is checked from both sides.
    expect_near(t.pre_concat(*inverse), Transform::identity());
    expect_near(inverse->pre_concat(t), Transform::identity());
  }
}

TEST(Transform, PreConcatAppliesTheOtherFirst) {
  Transform scale = Transform::scale(Ratio(2), Ratio(3));
  EXPECT_EQ(scale, make(2, 0, 0, 3, 0, 0));
  Transform move = Transform::translate(Abs::pt(1), Abs::pt(1));
  // Move first, then scale: the move is scaled too.
  EXPECT_EQ(scale.pre_concat(move), make(2, 0, 0, 3, 2, 3));
  // Scale first, then move: the move keeps its own (1, 1).
  EXPECT_EQ(move.pre_concat(scale), make(2, 0, 0, 3, 1, 1));
  // A ratio applied to an infinite move counts as nothing, not as NaN.
  Transform far = Transform::translate(Abs::inf(), Abs::zero());
  // The product 0·∞ is NaN, and NaN is unequal even to itself, so a move that kept it could not
  // pass this comparison.
  EXPECT_EQ(make(0, 0, 0, 1, 0, 0).pre_concat(far), make(0, 0, 0, 1, 0, 0));
}

TEST(Transform, IdentityTest) {
  EXPECT_TRUE(Transform::identity().is_identity());
  // Negative zero equals zero, so its sign does not matter here; a move of 1e-9 in the next check
  // does, as there is no tolerance.
  EXPECT_TRUE(make(1, -0.0, 0, 1, -0.0, 0).is_identity());
  EXPECT_FALSE(make(1, 0, 0, 1, 0, 1e-9).is_identity());
  EXPECT_FALSE(make(-1, 0, 0, 1, 0, 0).is_identity());
}

TEST(Transform, RotateAndSkew) {
  expect_near(Transform::rotate(Angle::deg(90)), make(0, 1, -1, 0, 0, 0));
  // The first angle sets kx, the second ky, each as its tangent; tan 45° is 1.
  expect_near(Transform::skew(Angle::deg(45), Angle::zero()), make(1, 0, 1, 1, 0, 0));
  expect_near(Transform::skew(Angle::zero(), Angle::deg(45)), make(1, 1, 0, 1, 0, 0));
  // Infinite angles have NaN cosines and tangents; they are stored as zero.
  EXPECT_EQ(Transform::rotate(Angle::rad(kInf)), make(0, 0, -0.0, 0, 0, 0));
  // Only the shears come from the angles, so both scales stay 1.
  EXPECT_EQ(Transform::skew(Angle::rad(kInf), Angle::rad(kInf)), make(1, 0, 0, 1, 0, 0));
}

TEST(Transform, RotationAboutAPointKeepsThePoint) {
  Point pivot(Abs::pt(30), Abs::pt(-12));
  for (double deg : {0.0, 30.0, 90.0, 180.0, 271.0}) {
    SCOPED_TRACE(deg);
    // The point turned about is the one point a rotation leaves in place, so each angle must
    // return the pivot itself, up to rounding.
    Point mapped = pivot.transform(Transform::rotate_at(Angle::deg(deg), pivot.x, pivot.y));
    EXPECT_NEAR(mapped.x.to_pt(), 30, 1e-9);
    EXPECT_NEAR(mapped.y.to_pt(), -12, 1e-9);
  }
  // A fixed pivot cannot show the direction of the turn. This does: 90° takes (1, 0) to (0, 1), so
  // a positive angle turns the x axis towards the y axis.
  Point turned = Point(Abs::pt(1), Abs::zero()).transform(Transform::rotate_at(Angle::deg(90), Abs::zero(), Abs::zero()));
  EXPECT_NEAR(turned.x.to_pt(), 0, 1e-9);
  EXPECT_NEAR(turned.y.to_pt(), 1, 1e-9);
}

TEST(Point, TransformCountsProductsThatAreNotFiniteAsZero) {
  Point p(Abs::pt(1), Abs::pt(2));
  // x = 2·1 + 3·2 + 10 = 18 and y = 0·1 + 1·2 + 0 = 2.
  EXPECT_EQ(p.transform(make(2, 0, 3, 1, 10, 0)), Point(Abs::pt(18), Abs::pt(2)));
  // sx is infinite: sx·x is dropped, leaving kx·y + tx.
  EXPECT_EQ(p.transform(make(kInf, 0, 3, 1, 10, 0)), Point(Abs::pt(16), Abs::pt(2)));
  // 0 · ∞ would be NaN: also dropped.
  Point far(Abs::inf(), Abs::pt(2));
  // Even the identity does not keep an infinite coordinate: 1·∞ is dropped from x, leaving 0, and
  // 0·∞ is dropped from y, leaving 1·2 = 2.
  EXPECT_EQ(far.transform(make(1, 0, 0, 1, 0, 0)), Point(Abs::zero(), Abs::pt(2)));
}

TEST(Point, MaxAndMinPerAxis) {
  Point a(Abs::pt(1), Abs::pt(2));
  Point b(Abs::pt(3), Abs::pt(0));
  // Each axis is chosen by itself, so the result (3, 2) is neither of the two inputs.
  EXPECT_EQ(Point::max(a, b), Point(Abs::pt(3), Abs::pt(2)));
  EXPECT_EQ(Point::min(a, b), Point(Abs::pt(1), Abs::pt(0)));
  // Ties: max takes b's coordinate, min a's (told apart by the sign of zero).
  Point pos_zero(Abs::pt(0.0), Abs::pt(0.0));
  Point neg_zero(Abs::pt(-0.0), Abs::pt(-0.0));
  // The sign bit has to be read, because -0.0 == 0.0 and an equality check would pass for either
  // input.
  EXPECT_TRUE(std::signbit(Point::max(pos_zero, neg_zero).x.to_raw()));
  EXPECT_FALSE(std::signbit(Point::min(pos_zero, neg_zero).y.to_raw()));
}

}  // namespace transform_test
}  // namespace runel
