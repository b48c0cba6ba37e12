// The curve's geometric queries, on cairo: each builds the path on a fresh context over a 1 × 1
// surface, asks, and frees everything again; nothing is cached.
//
// cairo works in 24.8 fixed point, about ±8.4 million units, too little for raw units of 1/127 pt:
// coordinates, widths and the tolerance go in as points, clamped into that range, and come back as
// raw units.
#include "runel/library/visualize/curve.h"

#include <algorithm>
#include <vector>

#include "runel/library/visualize/cairo_api.h"
#include "runel/library/visualize/stroke.h"

namespace runel {

namespace {

constexpr double kRawPerPt = 127.0;
constexpr double kLimitPt = 8.0e6;
// The stroker's tolerance: 0.01 raw units.
constexpr double kTolerancePt = 0.01 / kRawPerPt;

double to_cairo(Abs value) { return std::clamp(value.to_raw() / kRawPerPt, -kLimitPt, kLimitPt); }
Abs from_cairo(double value) { return Abs::raw(value * kRawPerPt); }

// One query's cairo context, freed when it goes.
class CairoQuery {
 public:
  CairoQuery() {
    m_surface = cairo().image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    m_cr = cairo().create(m_surface);
    cairo().set_tolerance(m_cr, kTolerancePt);
  }
  ~CairoQuery() {
    cairo().destroy(m_cr);
    cairo().surface_destroy(m_surface);
  }
  CairoQuery(const CairoQuery&) = delete;
  CairoQuery& operator=(const CairoQuery&) = delete;

  cairo_t* get() const { return m_cr; }

  void path(const Curve& curve) const {
    for (const CurveItem& item : curve.items) {
      const auto& p = item.points;
      switch (item.kind) {
        case CurveItem::Kind::Move:
          cairo().move_to(m_cr, to_cairo(p[0].x), to_cairo(p[0].y));
          break;
        case CurveItem::Kind::Line:
          cairo().line_to(m_cr, to_cairo(p[0].x), to_cairo(p[0].y));
          break;
        case CurveItem::Kind::Cubic:
          cairo().curve_to(m_cr, to_cairo(p[0].x), to_cairo(p[0].y), to_cairo(p[1].x), to_cairo(p[1].y),
                           to_cairo(p[2].x), to_cairo(p[2].y));
          break;
        case CurveItem::Kind::Close:
          cairo().close_path(m_cr);
          break;
      }
    }
  }

  void stroke(const FixedStroke& stroke) const {
    cairo().set_line_width(m_cr, std::max(0.0, to_cairo(stroke.thickness)));
    cairo().set_miter_limit(m_cr, stroke.miter_limit.get());
    switch (stroke.join) {
      case LineJoin::Miter:
        cairo().set_line_join(m_cr, CAIRO_LINE_JOIN_MITER);
        break;
      case LineJoin::Round:
        cairo().set_line_join(m_cr, CAIRO_LINE_JOIN_ROUND);
        break;
      case LineJoin::Bevel:
        cairo().set_line_join(m_cr, CAIRO_LINE_JOIN_BEVEL);
        break;
    }
    switch (stroke.cap) {
      case LineCap::Butt:
        cairo().set_line_cap(m_cr, CAIRO_LINE_CAP_BUTT);
        break;
      case LineCap::Round:
        cairo().set_line_cap(m_cr, CAIRO_LINE_CAP_ROUND);
        break;
      case LineCap::Square:
        cairo().set_line_cap(m_cr, CAIRO_LINE_CAP_SQUARE);
        break;
    }
    if (stroke.dash) dash(*stroke.dash);
  }

 private:
  // cairo refuses a pattern with a negative entry or with nothing but zeros (the context would
  // then answer nothing); such a pattern strokes solid.
  void dash(const DashPattern<Abs, Abs>& pattern) const {
    std::vector<double> dashes;
    dashes.reserve(pattern.array.size());
    bool drawn = false;
    for (Abs entry : pattern.array) {
      double length = to_cairo(entry);
      if (length < 0.0) return;
      drawn = drawn || length > 0.0;
      dashes.push_back(length);
    }
    if (!drawn) return;
    cairo().set_dash(m_cr, dashes.data(), static_cast<int>(dashes.size()), to_cairo(pattern.phase));
  }

  cairo_surface_t* m_surface;
  cairo_t* m_cr;
};

}  // namespace

CurveBox Curve::bbox(const std::optional<FixedStroke>& stroke) const {
  CairoQuery cx;
  cx.path(*this);
  double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
  if (stroke) {
    cx.stroke(*stroke);
    cairo().stroke_extents(cx.get(), &x0, &y0, &x1, &y1);
  } else {
    cairo().path_extents(cx.get(), &x0, &y0, &x1, &y1);
  }
  return CurveBox{Point(from_cairo(x0), from_cairo(y0)), Point(from_cairo(x1), from_cairo(y1))};
}

bool Curve::contains(FillRule rule, Point point) const {
  CairoQuery cx;
  cx.path(*this);
  cairo().set_fill_rule(cx.get(), rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  return cairo().in_fill(cx.get(), to_cairo(point.x), to_cairo(point.y));
}

bool Curve::stroke_contains(const FixedStroke& stroke, Point point) const {
  CairoQuery cx;
  cx.path(*this);
  cx.stroke(stroke);
  return cairo().in_stroke(cx.get(), to_cairo(point.x), to_cairo(point.y));
}

}  // namespace runel
