// The resolved SVG tree: what is left of an SVG document once styles, units, references and text
// are worked out, ready to be drawn. Nodes live in one arena per kind and name each other by index;
// a group lists its children in paint order. Immutable once built; any thread may read it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runel/library/text/font/font.h"
#include "runel/library/visualize/raster.h"

namespace runel::svg {

// x' = a x + c y + e, y' = b x + d y + f
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  bool is_identity() const { return a == 1 && b == 0 && c == 0 && d == 1 && e == 0 && f == 0; }
  // This after `inner`: the points `inner` maps, mapped by this.
  Affine then(const Affine& inner) const {
    return {a * inner.a + c * inner.b, b * inner.a + d * inner.b, a * inner.c + c * inner.d,
            b * inner.c + d * inner.d, a * inner.e + c * inner.f + e, b * inner.e + d * inner.f + f};
  }
};

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

struct Segment {
  enum class Kind : uint8_t { Move, Line, Cubic, Close };
  Kind kind = Kind::Move;
  // Cubic: the two controls, then the end; Move and Line: the point in (x, y).
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x = 0, y = 0;
};

// Every point of the segments mapped by `m`.
inline void map_segments(std::vector<Segment>& segments, const Affine& m) {
  auto apply = [&](double& x, double& y) {
    double nx = m.a * x + m.c * y + m.e, ny = m.b * x + m.d * y + m.f;
    x = nx, y = ny;
  };
  for (Segment& s : segments) {
    apply(s.x, s.y);
    if (s.kind == Segment::Kind::Cubic) apply(s.x1, s.y1), apply(s.x2, s.y2);
  }
}

// A paint server in place of a colour: an index into the tree's gradients or patterns.
struct Server {
  enum class Kind : uint8_t { Gradient, Pattern };
  Kind kind = Kind::Gradient;
  uint32_t index = 0;
};

struct Fill {
  Rgb color;
  float opacity = 1;
  bool even_odd = false;
  std::optional<Server> server;
};

struct Stroke {
  Rgb color;
  float opacity = 1;
  std::optional<Server> server;
  double width = 1;
  uint8_t cap = 0;   // butt, round, square
  uint8_t join = 0;  // miter, round, bevel
  double miter_limit = 4;
  std::vector<double> dash;
  double dash_offset = 0;
};

struct GradientStop {
  // From 0 to 1, never below the one before.
  float offset = 0;
  Rgb color;
  float opacity = 1;
};

// Two or more stops, in a space that `transform` maps to the painted element's user space.
struct Gradient {
  enum class Kind : uint8_t { Linear, Radial };
  enum class Spread : uint8_t { Pad, Reflect, Repeat };
  Kind kind = Kind::Linear;
  Spread spread = Spread::Pad;
  // Linear: x1 y1 x2 y2; radial: cx cy r fx fy fr.
  double coords[6] = {0, 0, 1, 0, 0, 0};
  Affine transform;
  std::vector<GradientStop> stops;
};

// A tile of `width` × `height` at the origin of the space `transform` maps to the painted
// element's user space, repeated over the plane; `group` (outside the root's tree) draws it.
struct Pattern {
  Affine transform;
  double width = 0, height = 0;
  uint32_t group = 0;
};

// The luminance (or alpha) of `group` (outside the root's tree), drawn in the masked group's user
// space, masks the group.
struct Mask {
  uint32_t group = 0;
  bool alpha = false;
};

// One filter primitive. Inputs name the source graphic, its alpha, or an earlier primitive's
// result by index.
inline constexpr int32_t kSourceGraphic = -1, kSourceAlpha = -2;

struct FilterPrimitive {
  enum class Kind : uint8_t {
    Blur, Offset, Flood, Blend, Composite, Merge, ColorMatrix, ComponentTransfer, DropShadow, Morphology,
    // The input's subregion repeated over the whole region.
    Tile,
    // `group` (outside the root's tree) drawn in the filtered group's user space.
    Image,
    // Anything else: its first input goes on unchanged.
    PassThrough,
  };
  Kind kind = Kind::PassThrough;
  int32_t in = kSourceGraphic, in2 = kSourceGraphic;
  std::vector<int32_t> inputs;  // merge
  // Blur: the deviations; offset and drop shadow: the shift; morphology: the radii. In user units.
  double x = 0, y = 0;
  // Drop shadow: the deviations.
  double sx = 0, sy = 0;
  Rgb color;
  float opacity = 1;
  // Blend: normal, multiply, screen, darken, lighten; composite: over, in, out, atop, xor,
  // arithmetic; morphology: erode, dilate; colour matrix: matrix, saturate, hueRotate,
  // luminanceToAlpha.
  uint8_t mode = 0;
  // The colour matrix's twenty values, or arithmetic's k1 to k4.
  std::vector<double> values;
  // Component transfer per channel (r, g, b, a): identity, table, discrete, linear, gamma.
  struct Transfer {
    uint8_t type = 0;
    std::vector<double> table;
    double slope = 1, intercept = 0, amplitude = 1, exponent = 1, offset = 0;
  };
  Transfer transfer[4];
  // Image: what it draws; none draws nothing.
  std::optional<uint32_t> group;
  // x, y, width, height in the filter's user space: the result is empty outside it. None: the
  // filter's whole region.
  std::optional<std::array<double, 4>> subregion;
};

// A filter over the region (x, y, width, height) of the filtered group's user space; nothing is
// drawn outside it.
struct Filter {
  double x = 0, y = 0, width = 0, height = 0;
  std::vector<FilterPrimitive> primitives;
};

struct Path {
  std::vector<Segment> segments;
  std::optional<Fill> fill;
  std::optional<Stroke> stroke;
};

struct Image {
  RasterImage raster;
  // Where the image's pixels are drawn, in the parent's user space.
  double x = 0, y = 0, width = 0, height = 0;
};

struct Glyph {
  uint16_t id = 0;
  // The pen position of the glyph's origin, in the text's user space.
  double x = 0, y = 0;
  // The characters the glyph stands for (empty for the later glyphs of a cluster).
  std::string text;
};

// Glyphs of one face at one size and paint: filled, then their outlines stroked. The y axis of
// the user space points down.
struct TextRun {
  Font font;
  double size = 16;
  std::optional<Fill> fill;
  std::optional<Stroke> stroke;
  std::vector<Glyph> glyphs;
};

struct NodeRef {
  enum class Kind : uint8_t { Group, Path, Image, Text };
  Kind kind = Kind::Group;
  uint32_t index = 0;
};

struct Group {
  Affine transform;
  float opacity = 1;
  // The paths whose union clips the children, in this group's user space; absent: no clip.
  std::optional<uint32_t> clip;
  std::optional<uint32_t> mask;
  std::optional<uint32_t> filter;
  std::vector<NodeRef> children;
};

// A clip: paths in the space given by `transform` (relative to the clipped group's user space).
struct Clip {
  Affine transform;
  std::vector<Path> paths;
  bool even_odd = false;
};

struct Tree {
  float width = 0, height = 0;
  // groups[0] is the root, drawn in a space of `width` × `height` units with y pointing down.
  std::vector<Group> groups;
  std::vector<Path> paths;
  std::vector<Image> images;
  std::vector<TextRun> texts;
  std::vector<Clip> clips;
  std::vector<Gradient> gradients;
  std::vector<Pattern> patterns;
  std::vector<Mask> masks;
  std::vector<Filter> filters;
};

}  // namespace runel::svg
