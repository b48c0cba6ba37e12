// Where the segments of a glyph outline cross a horizontal line, for decorations that evade glyphs.
//
// A pure function over the caller's path; any thread may call it.
#pragma once

#include <span>
#include <vector>

#include "runel/layout/glyph_outline.h"

namespace runel::shapes {

// Appends the x of every crossing of the path's segments (lines, quadratic and cubic curves, and
// the closing lines) with the line at height `y` between `x_start` and `x_end`, ends included. A
// segment that lies on the line crosses it nowhere; one with a coordinate that is not finite is
// skipped, so every x appended is finite.
void line_intersections(std::span<const PathElement> path, double y, double x_start, double x_end,
                        std::vector<double>& out);

}  // namespace runel::shapes
