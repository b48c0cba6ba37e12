// Paints and strokes into the writer's records. Linear and radial gradients become shading
// patterns placed over the painted box; conic gradients and tilings end the export with an error
// of their own until they are drawn.
#include <cmath>

#include "runel/library/visualize/curve.h"

#include "convert.h"

namespace runel::pdf_export {

namespace {

std::pair<pw::ProcessColor, uint8_t> convert_process(const ProcessColor& color) {
  switch (color.space()) {
    case ProcessColorSpace::D65Gray: {
      auto v = color.to_vec4_u8();
      return {pw::ProcessColor{pw::ProcessColor::Space::Gray, {v[0], 0, 0, 0}}, v[3]};
    }
    case ProcessColorSpace::Cmyk: {
      auto v = color.to_vec4_u8();
      return {pw::ProcessColor{pw::ProcessColor::Space::Cmyk, v}, 255};
    }
    default: {
      auto v = color.to_space(ProcessColorSpace::Srgb).to_vec4_u8();
      return {pw::ProcessColor{pw::ProcessColor::Space::Srgb, {v[0], v[1], v[2], 0}}, v[3]};
    }
  }
}

Diagnostics error_at(Span span, std::string_view message) {
  return Diagnostics{CompilerDiagnostic::error_at_str(span, message)};
}

double finite_or_zero(double v) { return std::isnan(v) ? 0.0 : v; }

// The painted item's own box in raw units: the shape's bounds (with its stroke when a stroke is
// painted), a rectangle of negative size mirrored like its drawing, each empty side 1 pt.
std::pair<Point, Size> shape_box(const Shape* shape, bool stroke) {
  Point origin;
  Size size;
  if (shape) {
    CurveBox box = shape->bbox(stroke && shape->stroke.has_value());
    origin = box.min;
    size = Size(Abs::raw(finite_or_zero((box.max.x - box.min.x).to_raw())),
                Abs::raw(finite_or_zero((box.max.y - box.min.y).to_raw())));
    if (shape->geometry.kind() == Geometry::Kind::Rect) {
      const Size& rect = std::get<Size>(shape->geometry.value);
      if (std::signbit(rect.x.to_raw())) {
        origin.x = origin.x + size.x;
        size.x = -size.x;
      }
      if (std::signbit(rect.y.to_raw())) {
        origin.y = origin.y + size.y;
        size.y = -size.y;
      }
    }
  }
  if (size.x.to_raw() == 0) size.x = Abs::raw(127);
  if (size.y.to_raw() == 0) size.y = Abs::raw(127);
  return {origin, size};
}

pw::Transform compose(const pw::Transform& x, const pw::Transform& y) {
  return {x.a * y.a + x.c * y.b, x.b * y.a + x.d * y.b, x.a * y.c + x.c * y.d,
          x.b * y.c + x.d * y.d, x.a * y.e + x.c * y.f + x.e, x.b * y.e + x.d * y.f + x.f};
}

std::array<float, 3> stop_rgb(const Color& color) {
  std::array<float, 4> v = color.to_rgb().to_vec4();
  return {std::clamp(v[0], 0.0f, 1.0f), std::clamp(v[1], 0.0f, 1.0f), std::clamp(v[2], 0.0f, 1.0f)};
}

// The stops as the shading interpolates them in sRGB: the first twice, and between stops of a
// perceptual or hue space the extra stops that keep the ramp looking as the gradient samples it.
SourceResult<std::vector<pw::GradientStop>> shading_stops(const Gradient& gradient, Span span) {
  const std::vector<ColorStop>& stops = gradient.stops();
  std::vector<pw::GradientStop> out;
  auto push = [&](double offset, const Color& color) {
    float at = std::clamp(static_cast<float>(offset), 0.0f, 1.0f);
    if (!out.empty()) at = std::max(at, out.back().offset);
    out.push_back(pw::GradientStop{at, stop_rgb(color)});
  };
  if (stops.empty()) return out;
  const ProcessColorSpace* process = gradient.space().process();
  bool refine = process && (*process == ProcessColorSpace::Oklab || *process == ProcessColorSpace::Oklch ||
                            *process == ProcessColorSpace::Hsl || *process == ProcessColorSpace::Hsv);
  push(stops.front().second.get(), stops.front().first);
  for (size_t i = 0; i + 1 < stops.size(); i++) {
    const ColorStop& a = stops[i];
    const ColorStop& b = stops[i + 1];
    push(a.second.get(), a.first);
    if (!refine || !(b.second.get() > a.second.get())) continue;
    auto walk = generate_intermediate_stops_for_rgb_interpolation(
        gradient, std::pair<double, Color>(a.second.get(), a.first), std::pair<double, Color>(b.second.get(), b.first));
    if (walk.is_err()) return Err(Diagnostics{CompilerDiagnostic::error_at_str(span, "a gradient stop pair is incomplete")});
    RgbInterpolationStops steps = walk.release_value();
    while (auto extra = steps.next()) push(extra->first, extra->second);
  }
  push(stops.back().second.get(), stops.back().first);
  return out;
}

// The transform from the current space to the reference box's: the item itself, or the innermost
// container (through the inverse of the current transform, the identity when there is none).
Transform reference_base(bool self, const DrawState& state) {
  if (self) return Transform::identity();
  std::optional<Transform> inverse = state.transform.invert();
  if (!inverse) return Transform::identity();
  return inverse->pre_concat(state.container_transform);
}

SourceResult<ConvertedPaint> convert_gradient(const Gradient& gradient, bool on_text, const Shape* shape, bool stroke,
                                              pw::Surface& surface, const DrawState& state, Span span) {
  if (gradient.kind() == Gradient::Kind::Conic)
    return Err(error_at(span, "conic gradient paints cannot be exported yet"));
  RelativeTo relative = gradient.relative().value_or(on_text ? RelativeTo::Parent : RelativeTo::Self_);
  bool self = relative == RelativeTo::Self_;
  Point origin;
  Size size = state.container_size;
  if (self) std::tie(origin, size) = shape_box(shape, stroke);
  Transform placed = reference_base(self, state)
                         .pre_concat(Transform::translate(origin.x, origin.y))
                         .pre_concat(Transform::scale(Ratio(finite_or_zero(size.x.to_raw() / 127.0)),
                                                      Ratio(finite_or_zero(size.y.to_raw() / 127.0))));
  // The scale is in points while the translations are raw: the unit square maps to the box in
  // points once the translations are converted.
  pw::Transform unit = to_writer(placed);

  pw::Shading shading;
  shading.stops = RUNEL_TRY(shading_stops(gradient, span));
  if (gradient.kind() == Gradient::Kind::Linear) {
    double aspect = finite_or_zero(size.x.to_raw() / size.y.to_raw());
    Angle angle = Gradient::correct_aspect_ratio(*gradient.angle(), Ratio(aspect));
    double deg = std::fmod(angle.to_deg(), 360.0);
    if (deg < 0) deg += 360.0;
    float x0 = deg <= 90 ? 0.0f : deg <= 180 ? 1.0f : deg <= 270 ? 1.0f : 0.0f;
    float y0 = deg <= 90 ? 0.0f : deg <= 180 ? 0.0f : deg <= 270 ? 1.0f : 1.0f;
    float c = static_cast<float>(std::cos(angle.to_rad())), s = static_cast<float>(std::sin(angle.to_rad()));
    float length = std::fabs(s) + std::fabs(c);
    shading.kind = pw::Shading::Kind::Axial;
    shading.coords = {x0, y0, x0 + length * c, y0 + length * s, 0, 0};
  } else {
    Axes<Ratio> focal = *gradient.focal_center();
    Axes<Ratio> center = *gradient.center();
    shading.kind = pw::Shading::Kind::Radial;
    shading.coords = {static_cast<float>(focal.x.get()),  static_cast<float>(focal.y.get()),
                      static_cast<float>(gradient.focal_radius()->get()),
                      static_cast<float>(center.x.get()), static_cast<float>(center.y.get()),
                      static_cast<float>(gradient.radius()->get())};
  }
  pw::Document& document = surface.document();
  pw::ShadingId id = document.add_shading(std::move(shading));
  pw::Transform matrix = compose(state.stream_base, compose(to_writer(state.transform), unit));
  ConvertedPaint out{pw::Color::from(pw::ProcessColor{pw::ProcessColor::Space::Gray, {0, 0, 0, 0}}), 255, {}};
  out.pattern = document.add_shading_pattern(id, matrix);
  return out;
}

}  // namespace

std::pair<pw::Color, uint8_t> convert_color(const Color& color) {
  if (const ProcessColor* process = color.process()) {
    auto [converted, alpha] = convert_process(*process);
    return {pw::Color::from(converted), alpha};
  }
  const SpotColor& spot = *color.spot();
  const SpotColorant& colorant = spot.colorant();
  pw::Separation separation;
  separation.all = colorant.name.kind() == SpotColorantName::Kind::All;
  if (colorant.name.kind() == SpotColorantName::Kind::Custom) separation.name = std::string(colorant.name.text().view());
  separation.alternate = convert_process(colorant.fallback).first;
  double tint = std::round(spot.tint() * 255.0);
  separation.tint = static_cast<uint8_t>(std::isnan(tint) ? 0.0 : std::clamp(tint, 0.0, 255.0));
  return {pw::Color::from(std::move(separation)), 255};
}

SourceResult<ConvertedPaint> convert_paint(const Paint& paint, bool on_text, const Shape* shape, bool stroke,
                                           pw::Surface& surface, const DrawState& state, Span span) {
  switch (paint.kind()) {
    case Paint::Kind::Solid: {
      auto [color, alpha] = convert_color(*paint.solid());
      return ConvertedPaint{std::move(color), alpha, std::nullopt};
    }
    case Paint::Kind::Gradient: return convert_gradient(*paint.gradient(), on_text, shape, stroke, surface, state, span);
    case Paint::Kind::Tiling: return Err(error_at(span, "tiling paints cannot be exported yet"));
  }
  return Err(error_at(span, "tiling paints cannot be exported yet"));
}

SourceResult<pw::Stroke> convert_stroke(const FixedStroke& stroke, bool on_text, const Shape* shape,
                                        pw::Surface& surface, const DrawState& state, Span span,
                                        std::optional<pw::PatternId>* pattern) {
  ConvertedPaint paint = RUNEL_TRY(convert_paint(stroke.paint, on_text, shape, true, surface, state, span));
  pw::Stroke out;
  out.paint = std::move(paint.color);
  if (pattern) *pattern = paint.pattern;
  out.width = to_pt(stroke.thickness);
  out.miter_limit = static_cast<float>(stroke.miter_limit.get());
  out.cap = static_cast<pw::LineCap>(stroke.cap);
  out.join = static_cast<pw::LineJoin>(stroke.join);
  out.opacity = static_cast<float>(paint.alpha) / 255.0f;
  if (stroke.dash) {
    pw::Dash dash;
    for (const Abs& entry : stroke.dash->array) dash.array.push_back(to_pt(entry));
    dash.offset = to_pt(stroke.dash->phase);
    out.dash = std::move(dash);
  }
  return out;
}

}  // namespace runel::pdf_export
