#include "shapes/line_intersections.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

namespace runel::shapes {

namespace {

using Pt = std::pair<double, double>;

// Bisection steps: enough to pin a root on [0, 1] down to the last bit of a double.
constexpr int kBisectionSteps = 64;

// A Bézier segment of degree 1 to 3 in the de Casteljau form, which only ever takes convex
// combinations of its points: it cannot overflow where the points themselves are finite.
struct Segment {
  std::array<Pt, 4> p{};
  int degree = 1;

  double eval(double t, bool x) const {
    std::array<double, 4> v{};
    for (int i = 0; i <= degree; i++) v[i] = x ? p[i].first : p[i].second;
    for (int k = degree; k > 0; k--) {
      for (int i = 0; i < k; i++) v[i] = (1.0 - t) * v[i] + t * v[i + 1];
    }
    return v[0];
  }
};

bool finite(const Segment& s) {
  for (int i = 0; i <= s.degree; i++) {
    if (!std::isfinite(s.p[i].first) || !std::isfinite(s.p[i].second)) return false;
  }
  return true;
}

// The parameters that cut a segment into pieces of monotone height: 0, the turning points, 1.
struct Breaks {
  std::array<double, 4> t{};
  size_t count = 0;

  void push(double v) { t[count++] = v; }
  void keep_inner(double v) {
    if (std::isfinite(v) && v > 0.0 && v < 1.0) push(v);
  }
};

// The roots in (0, 1) of a·t² + b·t + c, for the turning points of a cubic's height.
void quadratic_roots(double a, double b, double c, Breaks& out) {
  auto keep = [&](double t) { out.keep_inner(t); };
  if (std::abs(a) < 1e-12) {
    if (b != 0.0) keep(-c / b);
    return;
  }
  double disc = b * b - 4.0 * a * c;
  if (disc < 0.0) return;
  // The form that avoids cancelling b against the root.
  double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
  keep(q / a);
  if (q != 0.0) keep(c / q);
}

void intersect(const Segment& segment, double y, double x_start, double x_end, std::vector<double>& out) {
  if (!finite(segment)) return;
  // Heights relative to the line, scaled into [-1, 1] so that no product below overflows.
  std::array<double, 4> h{};
  double scale = 0.0;
  for (int i = 0; i <= segment.degree; i++) {
    h[i] = segment.p[i].second - y;
    if (!std::isfinite(h[i])) return;
    scale = std::max(scale, std::abs(h[i]));
  }
  // All on the line: it touches the line along its length and crosses it nowhere.
  if (scale == 0.0) return;
  double lo = h[0];
  double hi = h[0];
  for (int i = 1; i <= segment.degree; i++) {
    h[i] /= scale;
    lo = std::min(lo, segment.p[i].second - y);
    hi = std::max(hi, segment.p[i].second - y);
  }
  h[0] /= scale;
  // The curve stays inside the hull of its points.
  if (lo > 0.0 || hi < 0.0) return;

  Segment height;
  height.degree = segment.degree;
  for (int i = 0; i <= segment.degree; i++) height.p[i] = {0.0, h[i]};

  // Between turning points the height is monotone, so each piece holds at most one root.
  Breaks breaks;
  breaks.push(0.0);
  if (segment.degree == 2) {
    double d0 = h[1] - h[0];
    double d1 = h[2] - h[1];
    if (d0 != d1) breaks.keep_inner(d0 / (d0 - d1));
  } else if (segment.degree == 3) {
    double d0 = h[1] - h[0];
    double d1 = h[2] - h[1];
    double d2 = h[3] - h[2];
    quadratic_roots(d0 - 2.0 * d1 + d2, 2.0 * (d1 - d0), d0, breaks);
    std::sort(breaks.t.begin() + 1, breaks.t.begin() + static_cast<std::ptrdiff_t>(breaks.count));
  }
  breaks.push(1.0);

  auto f = [&](double t) { return height.eval(t, false); };
  double last = -1.0;
  auto record = [&](double t) {
    // A root on a piece's end is found by both pieces.
    if (t - last < 1e-12) return;
    last = t;
    double x = segment.eval(t, true);
    if (std::isfinite(x) && x >= x_start && x <= x_end) out.push_back(x);
  };
  for (size_t k = 0; k + 1 < breaks.count; k++) {
    double a = breaks.t[k];
    double b = breaks.t[k + 1];
    double fa = f(a);
    double fb = f(b);
    if (fa == 0.0) record(a);
    if (fa == 0.0 || fb == 0.0 || (fa < 0.0) == (fb < 0.0)) {
      if (fb == 0.0) record(b);
      continue;
    }
    for (int step = 0; step < kBisectionSteps; step++) {
      double mid = 0.5 * (a + b);
      if (mid <= a || mid >= b) break;
      double fm = f(mid);
      if (fm == 0.0) {
        a = b = mid;
        break;
      }
      if ((fm < 0.0) == (fa < 0.0)) {
        a = mid;
        fa = fm;
      } else {
        b = mid;
      }
    }
    record(0.5 * (a + b));
  }
}

}  // namespace

void line_intersections(std::span<const PathElement> path, double y, double x_start, double x_end,
                        std::vector<double>& out) {
  Pt start{0.0, 0.0};
  Pt current{0.0, 0.0};
  for (const PathElement& element : path) {
    Segment segment;
    segment.p[0] = current;
    switch (element.kind) {
      case PathElement::Kind::MoveTo:
        start = current = element.points[0];
        continue;
      case PathElement::Kind::LineTo:
        segment.degree = 1;
        segment.p[1] = element.points[0];
        break;
      case PathElement::Kind::QuadTo:
        segment.degree = 2;
        segment.p[1] = element.points[0];
        segment.p[2] = element.points[1];
        break;
      case PathElement::Kind::CubicTo:
        segment.degree = 3;
        segment.p[1] = element.points[0];
        segment.p[2] = element.points[1];
        segment.p[3] = element.points[2];
        break;
      case PathElement::Kind::Close:
        if (current == start) continue;
        segment.degree = 1;
        segment.p[1] = start;
        break;
    }
    intersect(segment, y, x_start, x_end, out);
    current = segment.p[segment.degree];
    if (element.kind == PathElement::Kind::Close) current = start;
  }
}

}  // namespace runel::shapes
