// The records a drawing is filled and stroked with: colours, fills, strokes and paths.
//
// Plain values in points (32-bit floats), y pointing down from the page's top-left corner.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace runel::pdf_writer {

// The six terms a, b, c, d, e, f of an affine map (x' = a x + c y + e, y' = b x + d y + f).
struct Transform {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  static Transform scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
  static Transform translate(float tx, float ty) { return {1, 0, 0, 1, tx, ty}; }
  friend bool operator==(const Transform&, const Transform&) = default;
};

// A colour in one of the ICC-based spaces (grey, sRGB, the CMYK profile) or a separation.
struct ProcessColor {
  enum class Space : uint8_t { Gray, Srgb, Cmyk };
  Space space = Space::Gray;
  // 1, 3 or 4 components used, in order.
  std::array<uint8_t, 4> components{};
  friend bool operator==(const ProcessColor&, const ProcessColor&) = default;
};

struct Separation {
  // A named colorant, or every plate of the press.
  bool all = false;
  std::string name;
  ProcessColor alternate;
  uint8_t tint = 255;
  friend bool operator==(const Separation&, const Separation&) = default;
};

struct Color {
  bool separation = false;
  ProcessColor process;
  Separation spot;

  static Color from(ProcessColor c) { return {false, c, {}}; }
  static Color from(Separation s) { return {true, {}, std::move(s)}; }
  friend bool operator==(const Color&, const Color&) = default;
};

// A pattern of one document, a shading's or a tiling's, painted in place of a colour.
struct PatternId {
  uint32_t index = 0;
  friend bool operator==(const PatternId&, const PatternId&) = default;
};

enum class FillRule : uint8_t { NonZero, EvenOdd };
enum class LineCap : uint8_t { Butt, Round, Square };
enum class LineJoin : uint8_t { Miter, Round, Bevel };

struct Fill {
  Color paint;
  float opacity = 1;
  FillRule rule = FillRule::NonZero;
};

struct Dash {
  std::vector<float> array;
  float offset = 0;
};

struct Stroke {
  Color paint;
  float width = 1;
  float miter_limit = 4;
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  float opacity = 1;
  std::optional<Dash> dash;
};

// A finished path: commands with their points.
class Path {
 public:
  enum class Verb : uint8_t { Move, Line, Cubic, Close };
  bool is_empty() const { return m_verbs.empty(); }
  const std::vector<Verb>& verbs() const { return m_verbs; }
  const std::vector<float>& points() const { return m_points; }
  // Every point mapped through `t`.
  Path transformed(const Transform& t) const;

 private:
  friend class PathBuilder;
  std::vector<Verb> m_verbs;
  std::vector<float> m_points;
};

class PathBuilder {
 public:
  // Room for `verbs` more verbs with `points` more coordinates, for a caller that knows its size.
  void reserve(size_t verbs, size_t points);
  void move_to(float x, float y);
  void line_to(float x, float y);
  void cubic_to(float x1, float y1, float x2, float y2, float x, float y);
  void close();
  // A rectangle with a corner at (x, y); false (and nothing added) unless every value is finite
  // and the size is not negative.
  bool rect(float x, float y, float w, float h);
  // The rectangle's four corners through `t`.
  bool rect_transformed(float x, float y, float w, float h, const Transform& t);
  Path finish() &&;

 private:
  Path m_path;
};

}  // namespace runel::pdf_writer
