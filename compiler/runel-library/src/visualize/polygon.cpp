// The regular polygon: its corner points, and the `polygon.regular` function that makes a polygon of
// them.
#include "runel/library/visualize/polygon.h"

#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/native.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/visualize/polygon.gen.h"

namespace runel {

namespace {

// The angle of corner `i` of `n`, in this float order so that points repeat bit for bit. With no
// corners the angle is infinite, and its cosine and sine count as zero.
double regular_corner_angle(uint64_t i, uint64_t n) {
  constexpr double kPi = 3.141592653589793;
  constexpr double kTau = 6.283185307179586;
  double count = static_cast<double>(n);
  double q = static_cast<double>(i) / count;
  double a = std::isnan(q) ? 0.0 : q * kTau;
  double b = (0.5 - 1.0 / count) * kPi;
  double theta = a + b;
  return std::isnan(theta) ? 0.0 : theta;
}

}  // namespace

std::vector<Axes<Rel<Length>>> regular_polygon_vertices(Length size, uint64_t n) {
  Length r = size * 0.5;
  std::vector<Axes<Rel<Length>>> points;
  points.reserve(n + 1);
  // Unordered lengths (points against ems) are never less, so they take over the running minimum.
  Length min_x = r, min_y = r;
  for (uint64_t i = 0; i <= n; ++i) {
    double theta = regular_corner_angle(i, n);
    Length x = r * std::cos(theta) + r;
    Length y = r * std::sin(theta) + r;
    if (!(min_x < x)) min_x = x;
    if (!(min_y < y)) min_y = y;
    points.emplace_back(Rel<Length>(x), Rel<Length>(y));
  }
  for (Axes<Rel<Length>>& point : points) {
    point.x.abs -= min_x;
    point.y.abs -= min_y;
  }
  return points;
}

Content PolygonElem::regular(Span span, std::optional<std::optional<Paint>> fill,
                             std::optional<Smart<std::optional<Stroke>>> stroke, Length size, uint64_t vertices) {
  PolygonElem elem;
  elem.vertices = regular_polygon_vertices(size, vertices);
  if (fill) elem.fill = std::move(*fill);
  if (stroke) elem.stroke = std::move(*stroke);
  return pack(std::move(elem)).spanned(span);
}

namespace polygon {

SourceResult<Content> regular(Span span, Args& args) {
  std::optional<std::optional<Paint>> fill = RUNEL_TRY(args.take_named<std::optional<Paint>>("fill"));
  std::optional<Smart<std::optional<Stroke>>> stroke =
      RUNEL_TRY(args.take_named<Smart<std::optional<Stroke>>>("stroke"));
  std::optional<Length> size = RUNEL_TRY(args.take_named<Length>("size"));
  std::optional<Spanned<uint64_t>> vertices = RUNEL_TRY(args.take_named<Spanned<uint64_t>>("vertices"));
  if (vertices && vertices->v > kMaxRegularPolygonVertices) {
    return Err(HintedString(SharedString("a regular polygon can have at most " +
                                         std::to_string(kMaxRegularPolygonVertices) + " vertices"))
                   .into_diagnostics(vertices->span));
  }
  RUNEL_TRY(finish_native_args(args));
  return PolygonElem::regular(span, std::move(fill), std::move(stroke), size.value_or(Length(Em::one())),
                              vertices ? vertices->v : uint64_t{3});
}

}  // namespace polygon

}  // namespace runel
