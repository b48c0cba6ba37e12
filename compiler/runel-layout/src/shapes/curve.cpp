// A curve from its components: moves, lines, quadratic and cubic segments and closes, with
// mirrored controls and smooth closes; its frame is the bounding size of what it draws.
#include "runel/layout/shapes.h"

#include <array>
#include <cmath>
#include <memory>
#include <utility>

#include "runel/library/foundations/packed.h"
#include "runel/library/gen/visualize/curve.gen.h"
#include "runel/library/visualize/curve.h"
#include "runel/library/visualize/shape.h"
#include "runel/timing/timing.h"
#include "shape_parts.h"

namespace runel::shapes {

namespace {

Point plus(Point a, Point b) { return Point(a.x + b.x, a.y + b.y); }
Point minus(Point a, Point b) { return Point(a.x - b.x, a.y - b.y); }
Point times(double f, Point p) { return Point(p.x * f, p.y * f); }

// The parameters in (0, 1) where one coordinate of a cubic with these four values turns: the roots
// of its derivative, a t^2 + b t + c with the coefficients below. At most two.
int turning_parameters(double p0, double p1, double p2, double p3, std::array<double, 2>& out) {
  double d0 = p1 - p0;
  double d1 = p2 - p1;
  double d2 = p3 - p2;
  double a = d0 - 2.0 * d1 + d2;
  double b = 2.0 * (d1 - d0);
  double c = d0;
  int count = 0;
  auto keep = [&](double t) {
    if (t > 0.0 && t < 1.0) out[count++] = t;
  };
  // Coefficients this small against the others leave a derivative that is linear in practice.
  double scale = std::abs(d0) + std::abs(d1) + std::abs(d2);
  if (!(scale > 0.0) || !std::isfinite(scale)) return 0;
  if (std::abs(a) <= scale * 1e-12) {
    if (std::abs(b) > scale * 1e-12) keep(-c / b);
    return count;
  }
  double disc = b * b - 4.0 * a * c;
  if (disc < 0.0) return 0;
  double root = std::sqrt(disc);
  // The form that avoids cancelling the larger root against b.
  double q = -0.5 * (b + std::copysign(root, b));
  keep(q / a);
  if (q != 0.0) keep(c / q);
  return count;
}

double bernstein(double p0, double p1, double p2, double p3, double t) {
  double u = 1.0 - t;
  return u * u * u * p0 + 3.0 * u * u * t * p1 + 3.0 * u * t * t * p2 + t * t * t * p3;
}

Point point_at(Point p0, Point p1, Point p2, Point p3, double t) {
  return Point(Abs::raw(bernstein(p0.x.to_raw(), p1.x.to_raw(), p2.x.to_raw(), p3.x.to_raw(), t)),
               Abs::raw(bernstein(p0.y.to_raw(), p1.y.to_raw(), p2.y.to_raw(), p3.y.to_raw(), t)));
}

// The working record of one curve's layout; see the component handlers for how each field moves.
struct CurveState {
  Curve curve;
  Point size;
  // The current component's start, and its first control mirrored through that start.
  Point start;
  Point start_mirror;
  Point current;
  // The last control mirrored through `current`.
  Point mirror;
  bool open = false;
  // A curve that starts with a segment starts it at the origin.
  bool move_pending = true;

  void grow(Point p) { size = Point::max(size, p); }

  void begin(Point mirror_of_start) {
    if (!move_pending) return;
    curve.move_(start);
    move_pending = false;
    open = true;
    start_mirror = mirror_of_start;
  }

  void move_to(Point p) {
    grow(p);
    start = start_mirror = current = mirror = p;
    open = move_pending = true;
  }

  void line_to(Point p) {
    begin(start);
    curve.line(p);
    grow(p);
    current = mirror = p;
  }

  void cubic_to(Point c1, Point c2, Point end) {
    begin(minus(times(2.0, start), c1));
    curve.cubic(c1, c2, end);
    grow(current);
    grow(end);
    std::array<double, 2> ts{};
    int xs = turning_parameters(current.x.to_raw(), c1.x.to_raw(), c2.x.to_raw(), end.x.to_raw(), ts);
    for (int i = 0; i < xs; i++) grow(point_at(current, c1, c2, end, ts[i]));
    int ys = turning_parameters(current.y.to_raw(), c1.y.to_raw(), c2.y.to_raw(), end.y.to_raw(), ts);
    for (int i = 0; i < ys; i++) grow(point_at(current, c1, c2, end, ts[i]));
    current = end;
    mirror = minus(times(2.0, end), c2);
  }

  void close(CloseMode mode) {
    if (open && !move_pending) {
      if (mode == CloseMode::Smooth) cubic_to(mirror, start_mirror, start);
      curve.close();
      current = mirror = start;
    }
    open = false;
    move_pending = true;
  }
};

Diagnostics infinite_size(Span span) {
  return Diagnostics{CompilerDiagnostic::error_at_str(span, "cannot create curve with infinite size")};
}

}  // namespace

}  // namespace runel::shapes

namespace runel {

SourceResult<Frame> layout_curve(const Content& shape, Engine&, Locator, StyleChain styles, LayoutRegion region) {
  TimingScope timing("layout_curve", shape.span().raw());
  const CurveElem& elem = unpack<CurveElem>(shape);
  if (elem.components.empty()) return Frame::soft(Size());

  shapes::CurveState state;
  auto resolve = [&](const Axes<Rel<Length>>& p, bool relative) {
    Point point = shapes::resolve_point(p, styles, region.size);
    return relative ? shapes::plus(point, state.current) : point;
  };
  for (const CurveComponent& component : elem.components) {
    const Content& content = component.content();
    switch (component.kind()) {
      case CurveComponent::Kind::Move: {
        const CurveMove& move = unpack<CurveMove>(content);
        state.move_to(resolve(move.start, move.relative_with(styles)));
        break;
      }
      case CurveComponent::Kind::Line: {
        const CurveLine& line = unpack<CurveLine>(content);
        state.line_to(resolve(line.end, line.relative_with(styles)));
        break;
      }
      case CurveComponent::Kind::Quad: {
        const CurveQuad& quad = unpack<CurveQuad>(content);
        bool relative = quad.relative_with(styles);
        Point end = resolve(quad.end, relative);
        Point control = end;
        if (quad.control.is_auto()) {
          // After a quadratic segment this reflects its control through the current point.
          control = shapes::minus(shapes::times(1.5, state.mirror), shapes::times(0.5, state.current));
        } else if (quad.control.custom_value()) {
          control = resolve(*quad.control.custom_value(), relative);
        }
        Point c1 = shapes::times(1.0 / 3.0, shapes::plus(state.current, shapes::times(2.0, control)));
        Point c2 = shapes::times(1.0 / 3.0, shapes::plus(end, shapes::times(2.0, control)));
        state.cubic_to(c1, c2, end);
        break;
      }
      case CurveComponent::Kind::Cubic: {
        const CurveCubic& cubic = unpack<CurveCubic>(content);
        bool relative = cubic.relative_with(styles);
        Point end = resolve(cubic.end, relative);
        Point c1 = state.mirror;
        if (cubic.control_start && cubic.control_start->is_custom()) {
          c1 = resolve(cubic.control_start->custom_value(), relative);
        } else if (!cubic.control_start) {
          c1 = state.current;
        }
        Point c2 = cubic.control_end ? resolve(*cubic.control_end, relative) : end;
        state.cubic_to(c1, c2, end);
        break;
      }
      case CurveComponent::Kind::Close:
        state.close(unpack<CurveClose>(content).mode_with(styles));
        break;
    }
  }

  if (!state.size.x.is_finite() || !state.size.y.is_finite()) return Err(shapes::infinite_size(shape.span()));
  Size size(state.size.x, state.size.y);
  if (state.curve.is_empty()) return Frame::soft(size);

  std::optional<Paint> fill = elem.fill_with(styles);
  std::optional<FixedStroke> stroke = shapes::shape_stroke(elem.stroke_with(styles), fill.has_value(), styles);
  Frame frame = Frame::soft(size);
  Shape curve{Geometry{std::make_shared<const Curve>(std::move(state.curve))}, std::move(fill),
              elem.fill_rule_with(styles), std::move(stroke), shape.span()};
  frame.push(Point(), FrameItem{std::move(curve)});
  return frame;
}

}  // namespace runel
