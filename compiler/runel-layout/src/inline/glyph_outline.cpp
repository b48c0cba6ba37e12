/*
 * Turns a glyph's outline into a path at a font size and reports its bounding box.
 * draw_glyph_outline lets HarfBuzz walk the outline with the builder as the data pointer; the
 * callbacks cast it back and forward to the matching builder method, which scales the points and
 * appends one element. The path is thus in scaled lengths with y running down, while the returned
 * box stays in font units with y running up.
 */
#include "runel/layout/glyph_outline.h"

#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "runel/library/text/font/font.h"

namespace runel {

// 500 units at 1000 per em and size 12 give 6. With zero units per em, 0 / 0 is NaN and becomes 0
// at once, while other values turn infinite and are caught by the last check.
double BezPathBuilder::scale(float v) const {
  double em = v / m_units_per_em;
  if (std::isnan(em)) em = 0;
  double scaled = em * m_font_size;
  return std::isfinite(scaled) ? scaled : 0.0;
}

std::pair<double, double> BezPathBuilder::point(float x, float y) const {
  // No vertical offset: the outline stays relative to the baseline.
  return {scale(x) + m_x_offset, -scale(y)};
}

void BezPathBuilder::move_to(float x, float y) { m_path.push_back({PathElement::Kind::MoveTo, {point(x, y)}}); }

void BezPathBuilder::line_to(float x, float y) { m_path.push_back({PathElement::Kind::LineTo, {point(x, y)}}); }

// Points are stored in drawing order, control point first and end point last, as in curve_to.
void BezPathBuilder::quad_to(float x1, float y1, float x, float y) {
  m_path.push_back({PathElement::Kind::QuadTo, {point(x1, y1), point(x, y)}});
}

void BezPathBuilder::curve_to(float x1, float y1, float x2, float y2, float x, float y) {
  m_path.push_back({PathElement::Kind::CubicTo, {point(x1, y1), point(x2, y2), point(x, y)}});
}

void BezPathBuilder::close() { m_path.push_back({PathElement::Kind::Close, {}}); }

namespace {

// The cast holds only because draw_glyph_outline passes a BezPathBuilder as the data pointer.
BezPathBuilder& builder_of(void* data) { return *static_cast<BezPathBuilder*>(data); }

void on_move(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) { builder_of(data).move_to(x, y); }
void on_line(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) { builder_of(data).line_to(x, y); }
void on_quad(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x1, float y1, float x, float y, void*) {
  builder_of(data).quad_to(x1, y1, x, y);
}
void on_cubic(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x1, float y1, float x2, float y2, float x, float y,
              void*) {
  builder_of(data).curve_to(x1, y1, x2, y2, x, y);
}
void on_close(hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) { builder_of(data).close(); }

// One immutable set of callbacks for the process; HarfBuzz shares it between threads.
hb_draw_funcs_t* draw_funcs() {
  // A function-local static is initialised once even when several threads arrive together.
  static hb_draw_funcs_t* funcs = [] {
    hb_draw_funcs_t* f = hb_draw_funcs_create();
    hb_draw_funcs_set_move_to_func(f, on_move, nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(f, on_line, nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(f, on_quad, nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(f, on_cubic, nullptr, nullptr);
    hb_draw_funcs_set_close_path_func(f, on_close, nullptr, nullptr);
    hb_draw_funcs_make_immutable(f);
    return f;
  }();
  return funcs;
}

}  // namespace

std::optional<GlyphBox> draw_glyph_outline(const FontInstance& font, uint16_t glyph, BezPathBuilder& builder) {
  // The instance's scale is its units per em, so the commands arrive in font units.
  size_t before = builder.path().size();
  hb_font_get_glyph_shape(font.ttf(), glyph, draw_funcs(), &builder);
  // Compared with the earlier length because the builder may already hold other outlines. A glyph
  // that draws nothing, such as a space, leaves the path as it was.
  if (builder.path().size() == before) return std::nullopt;
  std::optional<GlyphExtents> extents = font.outline_extents(glyph);
  if (!extents) return std::nullopt;
  // Clamps instead of wrapping, so 40000 becomes 32767. The sums are made in 64 bits and cannot
  // overflow before that.
  auto unit = [](int64_t v) {
    return static_cast<int16_t>(std::clamp<int64_t>(v, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
  };
  // The height runs down from the top bearing.
  int64_t top = extents->y_bearing;
  int64_t left = extents->x_bearing;
  // The order is left, bottom, right, top. The height is normally negative: a top of 700 and a
  // height of -710 give a bottom of -10.
  return GlyphBox{unit(left), unit(top + extents->height), unit(left + extents->width), unit(top)};
}

}  // namespace runel
