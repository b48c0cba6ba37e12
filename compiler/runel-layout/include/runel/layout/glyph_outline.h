// Glyph outlines as paths in text coordinates, for decorations that skip around descenders: the
// font's outline commands (font units, y up) become path elements in raw layout units relative to
// the baseline origin, y down.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace runel {

class FontInstance;

struct PathElement {
  enum class Kind : uint8_t { MoveTo, LineTo, QuadTo, CubicTo, Close };
  Kind kind = Kind::MoveTo;
  // The control points, then the end point; as many as the kind has.
  std::array<std::pair<double, double>, 3> points{};
};

class BezPathBuilder {
 public:
  // `font_size` and `x_offset` in raw layout units.
  BezPathBuilder(double units_per_em, double font_size, double x_offset)
      : m_units_per_em(units_per_em), m_font_size(font_size), m_x_offset(x_offset) {}

  void move_to(float x, float y);
  void line_to(float x, float y);
  void quad_to(float x1, float y1, float x, float y);
  void curve_to(float x1, float y1, float x2, float y2, float x, float y);
  void close();

  const std::vector<PathElement>& path() const { return m_path; }

 private:
  std::pair<double, double> point(float x, float y) const;
  double scale(float v) const;

  std::vector<PathElement> m_path;
  double m_units_per_em;
  double m_font_size;
  double m_x_offset;
};

// A glyph's outline box in font units, y pointing up.
struct GlyphBox {
  int16_t x_min = 0;
  int16_t y_min = 0;
  int16_t x_max = 0;
  int16_t y_max = 0;
  friend bool operator==(const GlyphBox&, const GlyphBox&) = default;
};

// Walks the outline of `glyph` into the builder and returns its box; a glyph without an outline
// adds nothing and has none.
std::optional<GlyphBox> draw_glyph_outline(const FontInstance& font, uint16_t glyph, BezPathBuilder& builder);

}  // namespace runel
