// The grid's lines: user lines folded per track, the strokes where lines cross rows and columns
// (cells, overrides, region borders, repeated headers), and the segments they make.
#include "grid/lines.h"

#include <algorithm>
#include <memory>

#include "runel/library/layout/frame.h"
#include "runel/library/visualize/shape.h"
#include "runel/library/visualize/stroke.h"

namespace runel::grid {

// Settings `first` gives win and `second` fills in the rest, so callers choose the winner by
// argument order. With one stroke absent the other is returned as it is; with both absent there is
// none.
std::optional<ResolvedStroke> fold_or(const std::optional<ResolvedStroke>& first,
                                      const std::optional<ResolvedStroke>& second) {
  if (!first || !second) return first ? first : second;
  // Neighbouring sides often share one record, and a stroke with every setting given takes
  // nothing from the other: no fresh record for either.
  const BasicStroke<Abs>& a = **first;
  if (first->ptr_eq(*second) ||
      (a.paint.is_custom() && a.thickness.is_custom() && a.cap.is_custom() && a.join.is_custom() &&
       a.dash.is_custom() && a.miter_limit.is_custom())) {
    return first;
  }
  return Stroke::fold_shared_resolved(*first, *second);
}

// The result has three states: empty when no line covers the track, holding nothing when the lines
// leave it erased, or holding a stroke. Later candidates win over earlier ones, so callers must
// append in rising precedence. An erasing line drops all before it, and a stroke after it starts
// afresh.
LineStroke line_stroke(std::span<const Line* const> candidates, size_t track, bool has_gutter) {
  // Line bounds count content tracks, which sit at even indices when there is a gutter. A line
  // with start 1 and end 3 then covers tracks 2, 3 and 4: the gutter between its two tracks, but
  // not the one after them.
  const size_t factor = has_gutter ? 2 : 1;
  auto covers = [&](const Line& line) {
    if (line.start * factor > track) return false;
    if (!line.end) return true;
    size_t end = has_gutter ? 2 * line.end->get() - 1 : line.end->get();
    return track < end;
  };
  LineStroke result;
  for (const Line* line : candidates) {
    if (!covers(*line)) continue;
    if (!result) {
      result = line->stroke;
    } else if (!line->stroke) {
      *result = std::nullopt;
    } else if (*result) {
      *result = Stroke::fold_shared_resolved(*line->stroke, **result);
    } else {
      *result = line->stroke;
    }
  }
  return result;
}

// Walks the tracks once, growing the open segment while the stroke stays the same and closing it
// at a change or gap. Tracks of 10, 20 and 5 with no stroke on the second give segments at 0
// (length 10) and at 30 (length 5).
std::vector<LineSegment> line_segments(std::span<const std::pair<size_t, Abs>> tracks,
                                       std::span<const Line* const> candidates, bool has_gutter,
                                       const StrokeAt& stroke_at) {
  std::vector<LineSegment> out;
  std::optional<LineSegment> open;
  Abs offset = Abs::zero();
  for (const auto& [track, size] : tracks) {
    std::optional<TrackStroke> answer = stroke_at(track, line_stroke(candidates, track, has_gutter));
    if (!answer) {
      if (open) out.push_back(std::move(*open));
      open.reset();
    } else if (open && open->priority == answer->priority &&
               (open->stroke.ptr_eq(answer->stroke) || *open->stroke == *answer->stroke)) {
      open->length += size;
    } else {
      if (open) out.push_back(std::move(*open));
      open = LineSegment{std::move(answer->stroke), offset, size, answer->priority};
    }
    // Advances over tracks without a stroke too, so that later segments keep their true position.
    offset += size;
  }
  if (open) out.push_back(std::move(*open));
  return out;
}

namespace {

// The default value, no stroke and not overridden, stands for a position outside the grid or one
// that no cell covers.
struct SideOf {
  std::optional<ResolvedStroke> stroke;
  bool overridden = false;
};

// A side left unset and a side set to nothing both become no stroke here.
std::optional<ResolvedStroke> flat(const std::optional<std::optional<ResolvedStroke>>& side) {
  return side && *side ? *side : std::nullopt;
}

enum class Edge : uint8_t { Left, Top, Right, Bottom };

// The side of the cell covering (x, y), gutter positions inside a merged cell included.
SideOf side_of(const CellGrid& grid, size_t x, size_t y, Edge edge) {
  std::optional<Axes<size_t>> parent = grid.effective_parent_cell_position(x, y);
  if (!parent) return {};
  const Cell* cell = grid.cell(parent->x, parent->y);
  if (!cell) return {};
  switch (edge) {
    case Edge::Left: return {flat(cell->stroke.left), cell->stroke_overridden.left};
    case Edge::Top: return {flat(cell->stroke.top), cell->stroke_overridden.top};
    case Edge::Right: return {flat(cell->stroke.right), cell->stroke_overridden.right};
    case Edge::Bottom: return {flat(cell->stroke.bottom), cell->stroke_overridden.bottom};
  }
  return {};
}

// An erasing user line counts as explicit too, but `final_stroke` then returns nothing and the
// priority is dropped with it.
StrokePriority priority_of(const LineStroke& line, const SideOf& a, const SideOf& b) {
  if (line) return StrokePriority::ExplicitLine;
  if (a.overridden || b.overridden) return StrokePriority::CellStroke;
  return StrokePriority::GridStroke;
}

// The user line over the cells' stroke: an erasing one leaves nothing.
std::optional<TrackStroke> final_stroke(const std::optional<ResolvedStroke>& cells, const LineStroke& line,
                                        StrokePriority priority) {
  if (!line) {
    if (!cells) return std::nullopt;
    return TrackStroke{*cells, priority};
  }
  if (!*line) return std::nullopt;
  if (!cells) return TrackStroke{**line, priority};
  // The user line comes first, so the cells' stroke only supplies settings the line leaves open.
  return TrackStroke{*fold_or(*line, cells), priority};
}

}  // namespace

std::optional<TrackStroke> vline_stroke_at_row(const CellGrid& grid, size_t x, size_t y, const LineStroke& line) {
  const size_t cols = grid.cols.size();
  // A cell starting left of border `x` runs across it, so no line may cut through: a cell over
  // columns 1 and 2 blocks border 2 but not border 1. The grid's outer borders cannot lie inside a
  // cell and skip the test.
  if (x != 0 && x != cols) {
    std::optional<Axes<size_t>> parent = grid.effective_parent_cell_position(x, y);
    if (parent && parent->x < x) return std::nullopt;
  }
  SideOf left = x > 0 ? side_of(grid, x - 1, y, Edge::Right) : SideOf{};
  SideOf right = x < cols ? side_of(grid, x, y, Edge::Left) : SideOf{};
  StrokePriority priority = priority_of(line, left, right);
  // The right cell's stroke wins, unless only the left one is overridden.
  std::optional<ResolvedStroke> cells =
      left.overridden && !right.overridden ? fold_or(left.stroke, right.stroke) : fold_or(right.stroke, left.stroke);
  return final_stroke(cells, line, priority);
}

// `y` is the row below the line, or the row count at a region's end, while `place.row_above` is
// the row really placed above it. The two need not be neighbours where the grid was broken or
// headers and footers repeat.
std::optional<TrackStroke> hline_stroke_at_column(const CellGrid& grid, const HLinePlace& place, size_t y, size_t x,
                                                  const LineStroke& line) {
  const size_t rows = grid.rows.size();
  if (y != 0 && y != rows) {
    std::optional<Axes<size_t>> parent = grid.effective_parent_cell_position(x, y);
    if (parent && parent->y < y) {
      // A spanning cell whose earlier rows lie in another region does not stop the line.
      size_t first = y;
      // Finds the first row of this region from the cell's own start on. With rows 0, 4 and 5
      // placed and a cell starting at row 2, this is 4: the line above row 4 is drawn, the one
      // above row 5 would cut the cell and is not.
      for (const ResolvedRow& row : place.rows) {
        if (row.y >= parent->y) {
          first = row.y;
          break;
        }
      }
      if (first < y) return std::nullopt;
    }
  }
  // A region starting in the middle of the grid takes the top edge of row 0, so the grid's top
  // border shows again there.
  const bool at_region_top = !place.row_above && y != 0;
  SideOf top;
  if (place.row_above) {
    top = side_of(grid, x, *place.row_above, Edge::Bottom);
  } else if (at_region_top) {
    top = side_of(grid, x, 0, Edge::Top);
  }
  // Where the region ends before the grid does, the bottom edge of the grid's last row is used:
  // with 6 rows and a break after row 3, that of row 5. At the true end `bottom_row` equals
  // `rows`, and the bottom side stays empty.
  const bool at_region_bottom =
      !place.last_region && (!place.row_above || *place.row_above + 1 != rows) && y == rows;
  size_t bottom_row = at_region_bottom ? (rows > 0 ? rows - 1 : 0) : y;
  SideOf bottom;
  if (bottom_row < rows) bottom = side_of(grid, x, bottom_row, at_region_bottom ? Edge::Bottom : Edge::Top);

  StrokePriority priority = priority_of(line, top, bottom);
  // The test of the row above against `header_end` must come first: it proves `header_end` is at
  // least 1, so the subtraction cannot wrap.
  const bool below_header =
      place.header_end && place.row_above && *place.row_above < *place.header_end && y > *place.header_end - 1;
  // True only where rows are left out before the footer. With the footer starting at row 8, row 4
  // above gives 5 < 8 and holds; row 7 above gives 8 < 8 and the usual rule applies.
  const bool above_footer = place.repeating_footer_start &&
                            (place.row_above ? *place.row_above + 1 : 1) < *place.repeating_footer_start &&
                            y >= *place.repeating_footer_start;
  std::optional<ResolvedStroke> cells;
  // The upper side wins at a region's top, below a repeated header, or when it alone is
  // overridden. At a region's bottom and above a footer that follows left-out rows, the lower side
  // wins even over an overridden upper one.
  if (!at_region_bottom && !above_footer &&
      (at_region_top || below_header || (top.overridden && !bottom.overridden))) {
    cells = fold_or(top.stroke, bottom.stroke);
  } else {
    cells = fold_or(bottom.stroke, top.stroke);
  }
  return final_stroke(cells, line, priority);
}

// With a gutter, the border after the last track also has an odd index but reads the lines placed
// before it: three content columns make five tracks, where borders 1 and 3 give After and border 5
// gives Before.
LineSide expected_line_side(size_t index, bool is_last, bool has_gutter) {
  return has_gutter && index % 2 == 1 && !is_last ? LineSide::After : LineSide::Before;
}

namespace {

struct DrawnLine {
  Abs thickness;
  StrokePriority priority;
  FrameEntry entry;
};

// The user lines of a line index standing on the expected side.
void candidates_at(const std::vector<std::vector<Line>>& lists, size_t index, LineSide side,
                   std::vector<const Line*>& out) {
  // An index past the stored lists adds no candidates.
  if (index >= lists.size()) return;
  for (const Line& line : lists[index]) {
    if (line.position == side) out.push_back(&line);
  }
}

// The list index of track `track`: with gutter, a gutter track reads the lines placed after the
// content track before it, stored with the next content track's.
size_t list_index(size_t track, bool has_gutter) { return has_gutter ? (track + 1) / 2 : track; }

// A segment as a line shape, half a thickness longer at both ends.
DrawnLine drawn(const LineSegment& segment, Abs start, bool vertical, Abs across, Span span) {
  FixedStroke stroke = BasicStroke<Abs>(*segment.stroke).unwrap_or_default();
  Abs w = stroke.thickness;
  // The extra length fills the corners where lines meet. A segment at 10 of length 30 and
  // thickness 2 runs from 9 to 41.
  Abs length = segment.length + w;
  Shape shape;
  shape.geometry = Geometry::line(vertical ? Point(Abs::zero(), length) : Point(length, Abs::zero()));
  shape.stroke = std::move(stroke);
  shape.span = span;
  Abs along = start - w * 0.5;
  Point at = vertical ? Point(across, along) : Point(along, across);
  return DrawnLine{w, segment.priority, FrameEntry(at, FrameItem{std::move(shape)})};
}

}  // namespace

std::vector<FrameEntry> GridLayouter::region_lines(size_t region) const {
  const std::vector<ResolvedRow>& rows = m_region_rows[region];
  const size_t cols = m_grid.cols.size();
  if (rows.empty() || cols == 0) return {};
  const bool gutter = m_grid.has_gutter;
  // Relies on all regions being closed already; earlier, the newest one would pass for the last.
  const bool last_region = region + 1 == m_finished.size();
  std::vector<DrawnLine> lines;
  std::vector<const Line*> candidates;

  std::vector<std::pair<size_t, Abs>> row_tracks;
  row_tracks.reserve(rows.size());
  for (const ResolvedRow& row : rows) row_tracks.emplace_back(row.y, row.height);
  Abs dx = Abs::zero();
  for (size_t x = 0; x <= cols; x++) {
    candidates.clear();
    bool is_last = x == cols;
    candidates_at(m_grid.vlines, list_index(x, gutter), expected_line_side(x, is_last, gutter), candidates);
    std::vector<LineSegment> segments =
        line_segments(row_tracks, candidates, gutter, [&](size_t y, const LineStroke& line) {
          return vline_stroke_at_row(m_grid, x, y, line);
        });
    // Right to left, borders are measured from the right edge: at total width 100, a `dx` of 30
    // puts the line at 70.
    Abs at = m_right_to_left ? m_total_width - dx : dx;
    for (const LineSegment& segment : segments) lines.push_back(drawn(segment, segment.offset, true, at, m_span));
    if (x < cols) dx += m_column_widths[x];
  }

  std::vector<std::pair<size_t, Abs>> col_tracks;
  col_tracks.reserve(cols);
  for (size_t x = 0; x < cols; x++) col_tracks.emplace_back(x, m_column_widths[x]);
  const RegionHeaderInfo* info = region < m_region_header_infos.size() ? &m_region_header_infos[region] : nullptr;
  std::optional<size_t> repeating_footer_start;
  if (const Repeatable<Footer>* footer = repeating_footer()) repeating_footer_start = footer->inner.start;
  Abs dy = Abs::zero();
  for (size_t i = 0; i <= rows.size(); i++) {
    // The border under the region's last row takes the grid's row count as `y`, even when the grid
    // goes on in another region, and so reads the grid's bottom lines.
    const size_t y = i < rows.size() ? rows[i].y : m_grid.rows.size();
    const bool is_last = y == m_grid.rows.size();
    std::optional<size_t> previous = i > 0 ? std::optional<size_t>(rows[i - 1].y) : std::nullopt;
    std::optional<size_t> header_end;
    // Set only at the one border between the repeated header rows and what follows them.
    if (previous && info && i == info->repeated_row_count) header_end = info->repeated_header_end;
    candidates.clear();
    // Lines below rows removed in between, or left in another region.
    if (previous && *previous + 1 != y && (!header_end || *previous + 1 != *header_end)) {
      // Added before the lines at `y`, so that those win where both cover a column.
      size_t below = *previous + 1;
      candidates_at(m_grid.hlines, list_index(below, gutter),
                    expected_line_side(below, below == m_grid.rows.size(), gutter), candidates);
    }
    candidates_at(m_grid.hlines, list_index(y, gutter), expected_line_side(y, is_last, gutter), candidates);
    // The grid's top lines come after those at `y` and win over them when a region starts further
    // down.
    if (!previous && y != 0) candidates_at(m_grid.hlines, 0, LineSide::Before, candidates);
    if (header_end) {
      const Sizing& above = m_grid.rows[*previous];
      bool zero_gutter = above.kind() == Sizing::Kind::Rel && above.rel().resolve(m_styles).relative_to(m_regions.full).is_zero();
      if (!gutter || zero_gutter) {
        // The lines below the header come last and win over those of the row that happens to
        // follow.
        candidates_at(m_grid.hlines, list_index(*header_end, gutter),
                      expected_line_side(*header_end, *header_end == m_grid.rows.size(), gutter), candidates);
      }
    }
    HLinePlace place{rows, previous, header_end, last_region, repeating_footer_start};
    std::vector<LineSegment> segments =
        line_segments(col_tracks, candidates, gutter, [&](size_t x, const LineStroke& line) {
          return hline_stroke_at_column(m_grid, place, y, x, line);
        });
    for (const LineSegment& segment : segments) {
      // A shape starts at its left end, so mirroring takes off the length as well: width 100,
      // offset 20 and length 30 give 50.
      Abs start = m_right_to_left ? m_total_width - segment.offset - segment.length : segment.offset;
      lines.push_back(drawn(segment, start, false, dy, m_span));
    }
    if (i < rows.size()) dy += rows[i].height;
  }

  // Thicker lines come later in the result, then those of higher priority. The sort must be stable
  // to keep vertical lines before horizontal ones on a tie.
  std::stable_sort(lines.begin(), lines.end(), [](const DrawnLine& a, const DrawnLine& b) {
    if (a.thickness != b.thickness) return a.thickness < b.thickness;
    return a.priority < b.priority;
  });
  std::vector<FrameEntry> out;
  out.reserve(lines.size());
  for (DrawnLine& line : lines) out.push_back(std::move(line.entry));
  return out;
}

}  // namespace runel::grid
