/*
 * Checks regular polygons on two levels: the corner geometry from regular_polygon_vertices
 * directly, and the element built when the native function kPolygonElemRegular is called with
 * arguments. Geometry results pass through in_pt, which rejects ems and ratios, into
 * expect_points, which compares within a tolerance. Call results pass through polygon_of, which
 * unpacks the element from the returned content. The last test reads the function's registration
 * in the element's scope, where the parameter order and defaults are fixed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "native_call.h"
#include "runel/library/foundations/element.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/visualize/polygon.gen.h"
#include "runel/library/visualize/polygon.h"

namespace runel {
namespace polygon_test {

using test_support::call;
using test_support::item_span;
using test_support::kCall;
using test_support::named;
using test_support::pos;

using Points = std::vector<std::pair<double, double>>;

// The absolute parts in points, checking that no vertex has ems or a ratio.
Points in_pt(const std::vector<Axes<Rel<Length>>>& vertices) {
  Points out;
  for (const auto& v : vertices) {
    EXPECT_EQ(v.x.abs.em.get(), 0.0);
    EXPECT_EQ(v.y.abs.em.get(), 0.0);
    EXPECT_TRUE(v.x.rel.is_zero() && v.y.rel.is_zero());
    out.emplace_back(v.x.abs.abs.to_pt(), v.y.abs.abs.to_pt());
  }
  return out;
}

// The fatal size check keeps the loop from indexing past the shorter list. It returns from this
// helper only, so the calling test goes on with its next case. The tolerance is in points.
void expect_points(const Points& actual, const Points& expected, double tolerance) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    SCOPED_TRACE("vertex " + std::to_string(i));
    EXPECT_NEAR(actual[i].first, expected[i].first, tolerance);
    EXPECT_NEAR(actual[i].second, expected[i].second, tolerance);
  }
}

// The size is the diameter of the circle through the corners, y grows downwards, and the first
// corner is repeated at the end to close the outline.
TEST(RegularPolygonVertices, SitOnTheAxesWithAHorizontalBottomEdge) {
  struct Case {
    uint64_t n;
    Points points;
  };
  // For three corners the radius is 10, so around the centre they lie at (8.66, 5), (-8.66, 5) and
  // (0, -10). Subtracting the smallest x and y, -8.66 and -10, gives (17.32, 15), (0, 15) and
  // (8.66, 0).
  const Case cases[] = {
      {3, {{17.32, 15}, {0, 15}, {8.66, 0}, {17.32, 15}}},
      {4, {{14.14, 14.14}, {0, 14.14}, {0, 0}, {14.14, 0}, {14.14, 14.14}}},
      {6, {{15, 17.32}, {5, 17.32}, {0, 8.66}, {5, 0}, {15, 0}, {20, 8.66}, {15, 17.32}}},
      // The top of the circle twice; then three points on one line.
      {1, {{0, 0}, {0, 0}}},
      {2, {{20, 0}, {0, 0}, {20, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("vertices " + std::to_string(c.n));
    // Half a unit of the second decimal, since the expected figures are rounded to two places.
    expect_points(in_pt(regular_polygon_vertices(Length(Abs::pt(20)), c.n)), c.points, 0.005);
  }
}

TEST(RegularPolygonVertices, NoCornersGiveTheOriginAlone) {
  // The angle is infinite; its cosine and sine count as zero, so the one point is the centre.
  auto vertices = regular_polygon_vertices(Length(Abs::pt(20)), 0);
  ASSERT_EQ(vertices.size(), 1u);
  EXPECT_EQ(vertices[0], (Axes<Rel<Length>>(Rel<Length>(), Rel<Length>())));
}

TEST(RegularPolygonVertices, MixedSizeShiftsByTheLastPoint) {
  // Points and ems order nothing: the shift is the last point, the first again, and the rest of
  // the triangle lies left of and above the origin.
  auto vertices = regular_polygon_vertices(Length(Abs::pt(10), Em::one()), 3);
  // Three corners and the closing point.
  ASSERT_EQ(vertices.size(), 4u);
  // (pt, em) of each coordinate, x then y.
  const double expected[4][4] = {{0, 0, 0, 0}, {-8.660, -0.8660, 0, 0}, {-4.330, -0.4330, -7.5, -0.75}, {0, 0, 0, 0}};
  // Points and ems scale by the same factors, so with 10pt beside 1em each em figure is a tenth of
  // the point figure: the top corner lies at -7.5pt and -0.75em.
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE("vertex " + std::to_string(i));
    EXPECT_NEAR(vertices[i].x.abs.abs.to_pt(), expected[i][0], 0.001);
    EXPECT_NEAR(vertices[i].x.abs.em.get(), expected[i][1], 0.0001);
    EXPECT_NEAR(vertices[i].y.abs.abs.to_pt(), expected[i][2], 0.001);
    EXPECT_NEAR(vertices[i].y.abs.em.get(), expected[i][3], 0.0001);
  }
  // Exact equality holds here because the last point is subtracted from itself, which leaves no
  // rounding error.
  EXPECT_EQ(vertices[3], (Axes<Rel<Length>>(Rel<Length>(), Rel<Length>())));
}

// The polygon a call made; the element lives as long as the call's result.
const PolygonElem& polygon_of(const SourceResult<Value>& result) {
  // Non-fatal because gtest's fatal assertions need a function that returns void.
  EXPECT_TRUE(result.is_ok());
  return unpack<PolygonElem>(result.value().as<Content>());
}

TEST(PolygonRegular, DefaultsToAnEmTriangleWithNothingElseSet) {
  SourceResult<Value> result = call(kPolygonElemRegular, {});
  ASSERT_TRUE(result.is_ok());
  EXPECT_EQ(result.value().as<Content>().span(), kCall);
  const PolygonElem& elem = polygon_of(result);
  EXPECT_FALSE(elem.fill || elem.fill_rule || elem.stroke);
  // With a diameter of 1em the width is 0.866em and the height three quarters of the diameter,
  // 0.75em.
  const double expected[4][2] = {{0.866, 0.75}, {0, 0.75}, {0.433, 0}, {0.866, 0.75}};
  ASSERT_EQ(elem.vertices.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE("vertex " + std::to_string(i));
    EXPECT_TRUE(elem.vertices[i].x.abs.abs.is_zero() && elem.vertices[i].y.abs.abs.is_zero());
    EXPECT_NEAR(elem.vertices[i].x.abs.em.get(), expected[i][0], 0.0001);
    EXPECT_NEAR(elem.vertices[i].y.abs.em.get(), expected[i][1], 0.0001);
  }
}

TEST(PolygonRegular, SetsFillAndStrokeOnlyWhenGiven) {
  SourceResult<Value> unfilled = call(kPolygonElemRegular, {named("fill", Value::none())});
  const PolygonElem& none = polygon_of(unfilled);
  // The outer optional says whether the argument was given, the inner one whether it holds a
  // paint. An explicit none must therefore stay distinct from an absent fill.
  ASSERT_TRUE(none.fill.has_value());
  EXPECT_EQ(*none.fill, std::nullopt);
  EXPECT_FALSE(none.stroke);
  SourceResult<Value> hexagon =
      call(kPolygonElemRegular, {named("stroke", Value(Length(Abs::pt(2)))), named("size", Value(Length(Abs::pt(20)))),
                                 named("vertices", Value(int64_t{6}))});
  const PolygonElem& stroked = polygon_of(hexagon);
  EXPECT_FALSE(stroked.fill);
  // Each layer must hold before the next is read: the field is set, it is custom, and the custom
  // value is itself present.
  ASSERT_TRUE(stroked.stroke && stroked.stroke->is_custom() && stroked.stroke->custom_value());
  EXPECT_EQ(stroked.vertices.size(), 7u);
}

TEST(PolygonRegular, ArgumentErrors) {
  using test_support::expect_one_error;
  // The expected span points at the offending argument by its position in the call, which is why
  // the case that passes size first expects item_span(1).
  expect_one_error(call(kPolygonElemRegular, {named("vertices", Value(int64_t{-1}))}), "number must be at least zero",
                   item_span(0));
  expect_one_error(call(kPolygonElemRegular, {named("vertices", Value(2.5))}), "expected integer, found float",
                   item_span(0));
  // Too many to hold: refused where the count is given, before anything is built.
  expect_one_error(call(kPolygonElemRegular, {named("size", Value(Length(Abs::pt(1)))),
                                              named("vertices", Value(int64_t{kMaxRegularPolygonVertices + 1}))}),
                   "a regular polygon can have at most 1000000 vertices", item_span(1));
  // The limit itself is still accepted; one more is refused.
  EXPECT_TRUE(call(kPolygonElemRegular, {named("vertices", Value(int64_t{kMaxRegularPolygonVertices}))}).is_ok());
  // A bare 3 is not taken as the vertex count, because the parameters can be given by name only.
  expect_one_error(call(kPolygonElemRegular, {pos(Value(int64_t{3}))}), "unexpected argument", item_span(0));
}

TEST(PolygonRegular, IsThePolygonsOnlyScopeEntryWithItsDefaults) {
  const Scope& scope = Element(PolygonElem::vtable()).scope();
  ASSERT_EQ(scope.size(), 1u);
  const Binding* regular = scope.get("regular");
  ASSERT_NE(regular, nullptr);
  // Compares addresses, so the scope entry must refer to this very data object and not to an equal
  // copy.
  EXPECT_EQ(regular->value().as<Func>().native_data(), &kPolygonElemRegular);
  EXPECT_EQ(kPolygonElemRegular.title, "Regular Polygon");
  const std::vector<NativeParamInfo>& params = *kPolygonElemRegular.params;
  ASSERT_EQ(params.size(), 4u);
  const char* names[] = {"fill", "stroke", "size", "vertices"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(params[i].name, names[i]);
    EXPECT_TRUE(params[i].named && !params[i].positional && !params[i].required);
  }
  // Fill and stroke have no default to report, which matches the element leaving both fields unset
  // when they are not given.
  EXPECT_EQ(params[0].default_, nullptr);
  EXPECT_EQ(params[1].default_, nullptr);
  // Fatal, because the defaults are called through these pointers below and calling a null one
  // would crash the test run.
  ASSERT_NE(params[2].default_, nullptr);
  ASSERT_NE(params[3].default_, nullptr);
  EXPECT_EQ(params[2].default_(), Value(Length(Em::one())));
  EXPECT_EQ(params[3].default_(), Value(int64_t{3}));
}

}  // namespace polygon_test
}  // namespace runel
