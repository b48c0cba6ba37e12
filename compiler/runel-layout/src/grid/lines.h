// The strokes of a grid's lines: which user lines cover a track and how they combine, and the walk
// that cuts one line position into segments of equal stroke and priority.
//
// Plain functions of their arguments; the strokes are shared records, so any thread may call them
// on grids it reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "grid/layouter.h"
#include "runel/library/layout/cell_grid.h"

namespace runel::grid {

// Who decided a line's stroke; a higher one is drawn on top of an equally thick lower one.
enum class StrokePriority : uint8_t { GridStroke = 0, CellStroke = 1, ExplicitLine = 2 };

// What a stroke function answers for one track: no line, or a stroke with its priority.
struct TrackStroke {
  ResolvedStroke stroke;
  StrokePriority priority = StrokePriority::GridStroke;
};

// The user lines combined over one track: absent when none covers it, a present none when the
// covering ones end with an erasing one, else the folded stroke.
using LineStroke = std::optional<std::optional<ResolvedStroke>>;

// A piece of a line: from `offset` along the tracks over `length`.
struct LineSegment {
  ResolvedStroke stroke;
  Abs offset;
  Abs length;
  StrokePriority priority = StrokePriority::GridStroke;
};

// The first present stroke folded over the second (its set settings win), or whichever is present.
std::optional<ResolvedStroke> fold_or(const std::optional<ResolvedStroke>& first,
                                      const std::optional<ResolvedStroke>& second);

// The candidates covering track `track` (counted with gutter tracks), folded in order; a later
// one's set settings win, an erasing one drops everything before it.
LineStroke line_stroke(std::span<const Line* const> candidates, size_t track, bool has_gutter);

using StrokeAt = std::function<std::optional<TrackStroke>(size_t track, const LineStroke& line)>;

// The segments along `tracks` (index, size), in order: neighbouring tracks of equal stroke and
// priority join, a track without a line ends the open segment.
std::vector<LineSegment> line_segments(std::span<const std::pair<size_t, Abs>> tracks,
                                       std::span<const Line* const> candidates, bool has_gutter,
                                       const StrokeAt& stroke_at);

// Where a line whose track list is at this index stands relative to it: after for a gutter track
// that is not the end border, before otherwise.
LineSide expected_line_side(size_t index, bool is_last, bool has_gutter);

// The stroke of the vertical line before column track x where it crosses row track y: none where a
// merged cell crosses it; a cell's own stroke beats its neighbour's, a tie goes to the cell after
// the line, and a user line beats both.
std::optional<TrackStroke> vline_stroke_at_row(const CellGrid& grid, size_t x, size_t y, const LineStroke& line);

// Where a horizontal line stands in a finished region: its rows, the row actually above it (none at
// the region's top), the end of the repeated headers it lies directly below, whether the region is
// the grid's last, and where a repeating footer starts.
struct HLinePlace {
  std::span<const ResolvedRow> rows;
  std::optional<size_t> row_above;
  std::optional<size_t> header_end;
  bool last_region = true;
  std::optional<size_t> repeating_footer_start;
};

// The stroke of the horizontal line above row track y where it crosses column track x. At the
// top of a continuation region the top border's stroke and at the foot of a region that is not
// the last the bottom border's stand in for the cells'.
std::optional<TrackStroke> hline_stroke_at_column(const CellGrid& grid, const HLinePlace& place, size_t y, size_t x,
                                                  const LineStroke& line);

}  // namespace runel::grid
