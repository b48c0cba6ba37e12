// Paints and strokes into the writer's records. Linear and radial gradients become shading
// patterns placed over the painted box, conic gradients sweep shadings around their centre, and
// tilings coloured tiling patterns whose cell is the tile's frame drawn once per export.
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

#include "runel/library/foundations/value_hash.h"
#include "runel/library/visualize/cmyk_transform.h"
#include "runel/library/visualize/curve.h"
#include "runel/library/visualize/tiling_inner.h"

#include "convert.h"

namespace runel::pdf_export {

namespace {

std::pair<pw::ProcessColor, uint8_t> convert_process_uncached(const ProcessColor& color) {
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

// Runs after runs share their colour: the last one converted is kept, by its exact bits, since the
// conversion depends on nothing else.
std::pair<pw::ProcessColor, uint8_t> convert_process(const ProcessColor& color) {
  struct Last {
    bool valid = false;
    ProcessColor::Kind kind = ProcessColor::Kind::Luma;
    std::array<float, 4> raw{};
    std::pair<pw::ProcessColor, uint8_t> converted;
  };
  thread_local Last last;
  if (last.valid && last.kind == color.kind() && std::memcmp(last.raw.data(), color.raw().data(), sizeof(last.raw)) == 0)
    return last.converted;
  last.converted = convert_process_uncached(color);
  last.kind = color.kind();
  last.raw = color.raw();
  last.valid = true;
  return last.converted;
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

// A stop as a solid paint of its colour would be written, then in sRGB, the one space of a
// shading: a grey level on all three channels, CMYK through the CMYK profile, a separation by its
// tint transform (from no ink to the alternate) in the alternate's space. Alpha last.
std::array<float, 4> stop_rgba(const Color& color) {
  auto [converted, alpha] = convert_color(color);
  pw::ProcessColor process = converted.separation ? converted.spot.alternate : converted.process;
  if (converted.separation) {
    unsigned tint = converted.spot.tint;
    for (uint8_t& c : process.components) {
      unsigned none = process.space == pw::ProcessColor::Space::Cmyk ? 0 : 255;
      c = static_cast<uint8_t>((none * (255 - tint) + c * tint + 127) / 255);
    }
  }
  std::array<uint8_t, 3> rgb{};
  switch (process.space) {
    case pw::ProcessColor::Space::Gray: rgb.fill(process.components[0]); break;
    case pw::ProcessColor::Space::Srgb: rgb = {process.components[0], process.components[1], process.components[2]}; break;
    case pw::ProcessColor::Space::Cmyk: rgb = cmyk_to_srgb_bytes(process.components); break;
  }
  return {rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, alpha / 255.0f};
}

// A shading's stops: the colours, and the opacities as grey levels at the same offsets.
struct Stops {
  std::vector<pw::GradientStop> colour;
  std::vector<pw::GradientStop> alpha;
  bool translucent = false;

  void push(double offset, const Color& color) {
    float at = std::clamp(static_cast<float>(std::isnan(offset) ? 0.0 : offset), 0.0f, 1.0f);
    if (!colour.empty()) at = std::max(at, colour.back().offset);
    std::array<float, 4> rgba = stop_rgba(color);
    colour.push_back(pw::GradientStop{at, {rgba[0], rgba[1], rgba[2]}});
    float a = rgba[3];
    alpha.push_back(pw::GradientStop{at, {a, 0, 0}});
    translucent = translucent || a < 1.0f;
  }
};

// The stops as the shading interpolates them in sRGB: the first twice, and between stops of a
// perceptual or hue space the extra stops that keep the ramp looking as the gradient samples it.
SourceResult<Stops> shading_stops(const Gradient& gradient, Span span) {
  const std::vector<ColorStop>& stops = gradient.stops();
  Stops out;
  auto push = [&](double offset, const Color& color) { out.push(offset, color); };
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

// The stops of a conic gradient: between two stops, mixes in the gradient's space at steps fine
// enough for its hue or perceptual blend, ending on the second stop itself.
Stops sweep_stops(const Gradient& gradient) {
  const std::vector<ColorStop>& stops = gradient.stops();
  Stops out;
  auto push = [&](double offset, const Color& color) { out.push(offset, color); };
  if (stops.empty()) return out;
  const ProcessColorSpace* process = gradient.space().process();
  double fine = 0.05;
  if (process && (*process == ProcessColorSpace::Oklch || *process == ProcessColorSpace::Hsl ||
                  *process == ProcessColorSpace::Hsv))
    fine = 0.005;
  push(stops.front().second.get(), stops.front().first);
  for (size_t i = 0; i + 1 < stops.size(); i++) {
    const auto& [ca, ra] = stops[i];
    const auto& [cb, rb] = stops[i + 1];
    double a = ra.get(), b = rb.get();
    double step = ca == cb ? 0.25 : fine;
    if (a == b) {
      push(b, cb);
      continue;
    }
    double dt = std::isnan(b - a) ? step : std::min(step, b - a);
    double t = a;
    while (t < b) {
      double next = std::min(t + dt, b);
      t = std::isnan(next) ? b : next;
      double w = (t - a) / (b - a);
      std::array<WeightedColor, 2> pair{WeightedColor{ca, 1.0 - w}, WeightedColor{cb, w}};
      auto mixed = Color::mix_weighted(pair, gradient.space());
      push(t, mixed.is_ok() ? mixed.value() : cb);
    }
    push(b, cb);
  }
  return out;
}

// The key under which a gradient's shading is kept: its hash and the number its shading also
// depends on (the box's aspect for linear ones, the painted radius for conic ones).
PaintCacheKey shading_key(const Gradient& gradient, double extra) {
  StableHasher h;
  hash_gradient(h, gradient);
  return PaintCacheKey{h.finish128(), std::bit_cast<uint64_t>(extra)};
}

// The shading and, for translucent stops, its grey twin of their opacities, made once per export.
SourceResult<CachedShading> cached_shading(ExportContext& ec, pw::Document& document, PaintCacheKey key,
                                           const std::function<SourceResult<std::pair<pw::Shading, Stops>>()>& make) {
  auto it = ec.shadings.find(key);
  if (it != ec.shadings.end()) return it->second;
  auto [shading, stops] = RUNEL_TRY(make());
  CachedShading cached;
  if (stops.translucent) {
    pw::Shading grey = shading;
    grey.gray = true;
    grey.stops = std::move(stops.alpha);
    cached.alpha = document.add_shading(std::move(grey));
  }
  shading.stops = std::move(stops.colour);
  cached.colour = document.add_shading(std::move(shading));
  ec.shadings.emplace(key, cached);
  return cached;
}

ConvertedPaint shading_paint(pw::Document& document, const CachedShading& cached, const pw::Transform& in_stream,
                             const pw::Transform& in_item) {
  ConvertedPaint out{pw::Color::from(pw::ProcessColor{pw::ProcessColor::Space::Gray, {0, 0, 0, 0}}), 255, {}, {}};
  out.pattern = document.add_shading_pattern(cached.colour, in_stream);
  if (cached.alpha) out.alpha_pattern = document.add_shading_pattern(*cached.alpha, in_item);
  return out;
}

SourceResult<ConvertedPaint> convert_conic(ExportContext& ec, const Gradient& gradient, Point origin, Size size,
                                           const Transform& base, pw::Surface& surface, const DrawState& state) {
  Axes<Ratio> center = *gradient.center();
  Abs cx = center.x.of(size.x), cy = center.y.of(size.y);
  // The sweep paints a square around its centre reaching every corner of the box.
  double w = finite_or_zero(size.x.to_raw() / 127.0), h = finite_or_zero(size.y.to_raw() / 127.0);
  float reach = static_cast<float>(std::ceil(std::hypot(w, h)) + 1.0);
  pw::Document& document = surface.document();
  CachedShading cached = RUNEL_TRY(cached_shading(
      ec, document, shading_key(gradient, reach), [&]() -> SourceResult<std::pair<pw::Shading, Stops>> {
        pw::Shading shading;
        shading.kind = pw::Shading::Kind::Sweep;
        shading.coords = {reach, 0, 0, 0, 0, 0};
        return std::pair<pw::Shading, Stops>(std::move(shading), sweep_stops(gradient));
      }));
  // The sweep's space: its origin on the centre, its angle 0 half a turn from the gradient's angle.
  Transform placed = base.pre_concat(Transform::translate(origin.x, origin.y))
                         .pre_concat(Transform::rotate_at(*gradient.angle() + Angle::rad(std::numbers::pi), cx, cy))
                         .pre_concat(Transform::translate(cx, cy));
  pw::Transform matrix = compose(state.stream_base, to_writer(state.transform.pre_concat(placed)));
  return shading_paint(document, cached, matrix, to_writer(placed));
}

SourceResult<ConvertedPaint> convert_gradient(ExportContext& ec, const Gradient& gradient, bool on_text,
                                              const Shape* shape, bool stroke, pw::Surface& surface,
                                              const DrawState& state, Span span) {
  RelativeTo relative = gradient.relative().value_or(on_text ? RelativeTo::Parent : RelativeTo::Self_);
  bool self = relative == RelativeTo::Self_;
  Point origin;
  Size size = state.container_size;
  if (self) std::tie(origin, size) = shape_box(shape, stroke);
  if (gradient.kind() == Gradient::Kind::Conic)
    return convert_conic(ec, gradient, origin, size, reference_base(self, state), surface, state);
  Transform placed = reference_base(self, state)
                         .pre_concat(Transform::translate(origin.x, origin.y))
                         .pre_concat(Transform::scale(Ratio(finite_or_zero(size.x.to_raw() / 127.0)),
                                                      Ratio(finite_or_zero(size.y.to_raw() / 127.0))));
  // The scale is in points while the translations are raw: the unit square maps to the box in
  // points once the translations are converted.
  pw::Transform unit = to_writer(placed);

  double aspect = finite_or_zero(size.x.to_raw() / size.y.to_raw());
  PaintCacheKey key = shading_key(gradient, gradient.kind() == Gradient::Kind::Linear ? aspect : 0.0);
  pw::Document& document = surface.document();
  auto make = [&]() -> SourceResult<std::pair<pw::Shading, Stops>> {
    pw::Shading shading;
    Stops stops = RUNEL_TRY(shading_stops(gradient, span));
    if (gradient.kind() == Gradient::Kind::Linear) {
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
    return std::pair<pw::Shading, Stops>(std::move(shading), std::move(stops));
  };
  CachedShading cached = RUNEL_TRY(cached_shading(ec, document, key, make));
  pw::Transform matrix = compose(state.stream_base, compose(to_writer(state.transform), unit));
  return shading_paint(document, cached, matrix, unit);
}

// A step of the cell, or the tile's own side when the sum is no usable step (a spacing that cancels
// the size, or one past the float range).
float cell_step(Abs size, Abs spacing) {
  float step = static_cast<float>(sum_or_zero(size.to_raw(), spacing.to_raw()) / 127.0);
  if (!std::isfinite(step) || std::fabs(step) < 1e-3f) step = to_pt(size);
  return step;
}

SourceResult<ConvertedPaint> convert_tiling(ExportContext& ec, const Tiling& tiling, bool on_text,
                                            pw::Surface& surface, const DrawState& state) {
  const TilingInner& t = tiling.inner();
  RelativeTo relative = t.relative.value_or(on_text ? RelativeTo::Parent : RelativeTo::Self_);
  Transform placed = reference_base(relative == RelativeTo::Self_, state)
                         .pre_concat(Transform::translate(t.offset.x, t.offset.y));
  pw::Transform matrix = compose(state.stream_base, to_writer(state.transform.pre_concat(placed)));
  pw::Document& document = surface.document();
  ConvertedPaint out{pw::Color::from(pw::ProcessColor{pw::ProcessColor::Space::Gray, {0, 0, 0, 0}}), 255, {}, {}};
  // The cell is drawn once per export; later uses place a copy of it.
  if (auto it = ec.tilings.find(&t); it != ec.tilings.end()) {
    out.pattern = document.add_tiling_copy(it->second, matrix);
    return out;
  }
  std::array<float, 4> bbox{0, 0, to_pt(t.size.x), to_pt(t.size.y)};
  pw::PatternId id = document.add_tiling(bbox, cell_step(t.size.x, t.spacing.x), cell_step(t.size.y, t.spacing.y), matrix);
  pw::Surface cell = document.pattern_surface(id);
  SourceResult<void> drawn = tiling_hook(ec, t.frame, t.size, cell);
  cell.finish();
  RUNEL_TRY(std::move(drawn));
  ec.tilings.emplace(&t, id);
  out.pattern = id;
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

SourceResult<void> tiling_hook(ExportContext& ec, const Frame& frame, Size cell, pw::Surface& surface) {
  // A fresh frame context: the tile's own space, its links dropped with it.
  FrameContext fc;
  fc.states.push_back(DrawState{Transform::identity(), Transform::identity(), cell, pw::Transform{}});
  if (!ec.tagging || ec.in_tiling) return walk_frame(fc, frame, std::nullopt, Span::detached(), Sides<Abs>(), surface, ec);
  ec.in_tiling = 1;
  surface.start_artifact(10, std::array<float, 4>{0, 0, to_pt(cell.x), to_pt(cell.y)});
  SourceResult<void> drawn = walk_frame(fc, frame, std::nullopt, Span::detached(), Sides<Abs>(), surface, ec);
  surface.end_tagged();
  ec.in_tiling = 0;
  return drawn;
}

SourceResult<ConvertedPaint> convert_paint(ExportContext& ec, const Paint& paint, bool on_text, const Shape* shape,
                                           bool stroke, pw::Surface& surface, const DrawState& state, Span span) {
  switch (paint.kind()) {
    case Paint::Kind::Solid: {
      auto [color, alpha] = convert_color(*paint.solid());
      return ConvertedPaint{std::move(color), alpha, std::nullopt, std::nullopt};
    }
    case Paint::Kind::Gradient:
      // Shadings and patterns are the export's document's: a page walked alone stops here.
      if (ec.recorder) return Err(error_at(span, "a gradient is drawn in the export's document"));
      return convert_gradient(ec, *paint.gradient(), on_text, shape, stroke, surface, state, span);
    case Paint::Kind::Tiling:
      if (ec.recorder) return Err(error_at(span, "a tiling is drawn in the export's document"));
      return convert_tiling(ec, *paint.tiling(), on_text, surface, state);
  }
  return Err(error_at(span, "unknown paint"));
}

SourceResult<pw::Stroke> convert_stroke(ExportContext& ec, const FixedStroke& stroke, bool on_text, const Shape* shape,
                                        pw::Surface& surface, const DrawState& state, Span span,
                                        std::optional<pw::PatternId>* pattern,
                                        std::optional<pw::PatternId>* alpha_pattern) {
  ConvertedPaint paint = RUNEL_TRY(convert_paint(ec, stroke.paint, on_text, shape, true, surface, state, span));
  pw::Stroke out;
  out.paint = std::move(paint.color);
  if (pattern) *pattern = paint.pattern;
  if (alpha_pattern) *alpha_pattern = paint.alpha_pattern;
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
