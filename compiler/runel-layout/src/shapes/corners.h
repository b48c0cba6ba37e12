// The geometry of one corner of a rounded rectangle with a stroke per side: its clamped radius,
// the three concentric arcs along the outer edge, the centre line and the inner edge of the
// strokes, and every point the outlines pass through.
//
// Plain values computed on demand; any thread may use them.
#pragma once

#include <cstdint>
#include <optional>

#include "runel/library/layout/abs.h"
#include "runel/library/layout/corners.h"
#include "runel/library/layout/point.h"
#include "runel/library/layout/rel.h"
#include "runel/library/layout/sides.h"
#include "runel/library/layout/size.h"
#include "runel/library/visualize/stroke.h"

namespace runel {

// Half the thickness of each stroked side; absent where a side has no stroke.
Sides<std::optional<Abs>> stroke_half_widths(const Sides<std::optional<FixedStroke>>& strokes);

// Per corner the relative radius taken of twice the corner's bound and clamped to it. The bound
// is half the smaller side plus the smaller half width at the corner; `is_signed` compares the
// signed width and height (clip paths), otherwise their absolute values.
Corners<Abs> clamp_corner_radii(Size size, const Corners<Rel<Abs>>& radii, const Sides<std::optional<Abs>>& half_widths,
                                bool is_signed);

// Corners 0 to 3: top-left, top-right, bottom-right, bottom-left. Corner k lies between side k
// (before it, clockwise) and side k + 1 (after it) of left, top, right, bottom.
struct CornerInfo {
  // Half widths of the strokes on the sides after and before the corner.
  std::optional<Abs> after;
  std::optional<Abs> before;
  // The clamped radius, at the outer edge of the strokes.
  Abs radius;
  Size size;
  // Whether the two strokes meeting here are drawn as one piece.
  bool same = false;
  uint8_t corner = 0;

  static CornerInfo new_(uint8_t corner, const Corners<Abs>& radii, const Sides<std::optional<Abs>>& half_widths,
                         Size size, const Sides<std::optional<FixedStroke>>& strokes);

  // The widths the corner is drawn with: a side without a stroke borrows the other side's half
  // width where the corner is round enough to hold it.
  Abs before_width() const;
  Abs after_width() const;

  Abs outer_radius() const { return radius; }
  Abs mid_radius() const;
  Abs inner_radius() const;

  // From the corner's own frame (x away from the side before, y away from the side after, both
  // into the rectangle) to the rectangle's.
  Point to_global(Point local) const;

  Point outer_vertex() const;
  Point outer_center() const;
  Point outer_start() const;
  Point outer_end() const;
  // Where the cut between two differently stroked sides meets the outer arc.
  Point outer_mid() const;
  Point arc_center() const;
  Point arc_start() const;
  Point arc_end() const;
  Point arc_mid() const;
  // With no inner arc, the inner vertex.
  Point inner_center() const;
  Point inner_start() const;
  Point inner_end() const;
  Point inner_mid() const;

  // Whether the corner cannot be drawn by stroking the centre line: the widths differ there, or
  // the middle arc is tighter than the half width.
  bool needs_fill() const;
};

}  // namespace runel
