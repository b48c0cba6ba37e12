// Paints and strokes into the writer's records. Gradients and tilings come later; they end the
// export with an error of their own until then.
#include <cmath>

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
  (void)on_text, (void)shape, (void)stroke, (void)surface, (void)state;
  switch (paint.kind()) {
    case Paint::Kind::Solid: {
      auto [color, alpha] = convert_color(*paint.solid());
      return ConvertedPaint{std::move(color), alpha};
    }
    case Paint::Kind::Gradient: return Err(error_at(span, "gradient paints cannot be exported yet"));
    case Paint::Kind::Tiling: return Err(error_at(span, "tiling paints cannot be exported yet"));
  }
  return Err(error_at(span, "tiling paints cannot be exported yet"));
}

SourceResult<pw::Stroke> convert_stroke(const FixedStroke& stroke, bool on_text, const Shape* shape,
                                        pw::Surface& surface, const DrawState& state, Span span) {
  ConvertedPaint paint = RUNEL_TRY(convert_paint(stroke.paint, on_text, shape, true, surface, state, span));
  pw::Stroke out;
  out.paint = std::move(paint.color);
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
