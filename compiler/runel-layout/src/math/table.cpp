// Matrices, vectors and cases: a grid of cells, columns aligned, rows as tall as a parenthesis at
// least, with augmentation lines, centred on the math axis.
#include <algorithm>
#include <utility>

#include "math/layouts.h"
#include "math/metrics.h"
#include "math/run.h"
#include "runel/library/gen/text/text.gen.h"
#include "runel/library/math/ir/payloads.h"
#include "runel/library/math/style.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/visualize/shape.h"
#include "runel/timing/timing.h"

namespace runel {

namespace {

// The relative part is taken of `full`. Zero times an infinite length is NaN, so the product goes
// through `finite` before the absolute part is added, and the sum goes through it again.
Abs gap_in(const Rel<Abs>& gap, Abs full) {
  return math_metrics::finite(Abs::raw(math_metrics::finite(gap.rel.get() * full.to_raw())) + gap.abs);
}

// `to` is the line's extent measured from `at`, not an end point in the frame: a vertical line
// passes a zero x and the full height.
void push_table_line(Frame& frame, Point at, Point to, const FixedStroke& stroke, Span span) {
  Shape line;
  line.geometry = Geometry::line(to);
  line.stroke = stroke;
  line.span = span;
  frame.push(at, FrameItem{std::move(line)});
}

bool contains(const std::vector<int64_t>& offsets, int64_t value) {
  return std::find(offsets.begin(), offsets.end(), value) != offsets.end();
}

Abs columns_width(const std::vector<MathFragment>& segment) {
  Abs width;
  for (const MathFragment& fragment : segment) width += fragment.width();
  return width;
}

}  // namespace

// Works in passes, because a row's height depends on cells in every column. All cells are laid out
// first to settle the row heights, then each column is placed using them, and the horizontal lines
// come last, once the total width is known.
SourceResult<void> layout_table(const MathTableItem& table, MathContext& ctx, StyleChain styles,
                                const MathProperties& props) {
  TimingScope timing("math table layout", props.span.raw());
  const auto& rows = table.rows;
  // An empty table still pushes a fragment, of zero size. Returning here also keeps `n - 1` below
  // from wrapping around.
  if (rows.empty() || rows[0].empty()) {
    ctx.push(FrameFragment::new_(props, styles, Frame::soft(Size())));
    return {};
  }
  size_t n = rows.size();
  // The first row sets the column count; cells past it in later rows are not laid out. The placing
  // loop takes a cell's index in its column as its row number, which relies on rows of equal
  // length.
  size_t m = rows[0].size();
  Abs gap_x = gap_in(table.column_gap, ctx.region.x);
  Abs gap_y = gap_in(table.row_gap, ctx.region.y);

  FixedStroke stroke = FixedStroke::default_();
  stroke.thickness = math_metrics::em_at(Em(0.05), TextElem::resolved_size(styles));
  stroke.paint = TextElem::get_fill(styles).as_decoration();
  stroke.cap = LineCap::Square;
  std::vector<int64_t> hline;
  std::vector<int64_t> vline;
  // A negative offset counts from the end: with 3 rows, -1 becomes 2, the line after the second
  // row. A custom stroke replaces the default as a whole.
  if (table.augment) {
    if (table.augment->stroke.is_custom()) stroke = table.augment->stroke.custom_value();
    for (int64_t o : table.augment->hline) hline.push_back(o < 0 ? o + static_cast<int64_t>(n) : o);
    for (int64_t o : table.augment->vline) vline.push_back(o < 0 ? o + static_cast<int64_t>(m) : o);
  }

  // The parenthesis is measured in denominator style. Its ascent and descent are the starting
  // values of every row's height, and stay zero if no glyph is found.
  Styles strut_styles = style_for_denominator(styles);
  StyleChain strut_chain = styles.chain(strut_styles);
  Abs strut_ascent;
  Abs strut_descent;
  if (std::optional<GlyphFragment> strut = glyph_fragment(ctx, strut_chain, "(", MathClass::Opening, Span::detached())) {
    strut_ascent = strut->ascent();
    strut_descent = strut->size.y - strut->ascent();
  }

  // Per column its cells, each a list of segments with the cell's ascent and descent.
  struct Cell {
    std::vector<std::vector<MathFragment>> segments;
    Abs ascent;
    Abs descent;
  };
  std::vector<std::vector<Cell>> cols(m);
  std::vector<std::pair<Abs, Abs>> heights(n, {strut_ascent, strut_descent});
  for (size_t r = 0; r < n; r++) {
    for (size_t c = 0; c < rows[r].size() && c < m; c++) {
      Cell cell;
      cell.segments = RUNEL_TRY(layout_row_columns(rows[r][c], ctx, styles));
      for (const auto& segment : cell.segments) {
        for (const MathFragment& fragment : segment) {
          cell.ascent = cell.ascent.max(fragment.ascent());
          cell.descent = cell.descent.max(fragment.descent());
        }
      }
      heights[r].first = heights[r].first.max(cell.ascent);
      heights[r].second = heights[r].second.max(cell.descent);
      cols[c].push_back(std::move(cell));
    }
  }
  Abs total;
  for (const auto& [a, d] : heights) total += a + d;
  Abs height = total + gap_y * static_cast<double>(n - 1);
  // A line at an outer edge gets a whole extra gap to sit in. Two rows of 10 with a gap of 4 give
  // 24, or 32 with lines at both 0 and `n`.
  if (contains(hline, 0)) height += gap_y;
  if (contains(hline, static_cast<int64_t>(n))) height += gap_y;
  Frame frame = Frame::soft(Size(Abs::zero(), height));

  Abs x;
  if (contains(vline, 0)) {
    push_table_line(frame, Point(gap_x * 0.5, Abs::zero()), Point(Abs::zero(), height), stroke, props.span);
    x = gap_x;
  }
  Alternator alternator = static_cast<Alternator>(table.alternator);
  for (size_t c = 0; c < m; c++) {
    std::vector<Cell>& column = cols[c];
    size_t s = 0;
    for (const Cell& cell : column) s = std::max(s, cell.segments.size());
    // Each segment position is as wide as its widest segment in the column. This must be measured
    // before `into_line_frame` takes the segments by move.
    std::vector<Abs> widths(s);
    for (const Cell& cell : column) {
      for (size_t i = 0; i < cell.segments.size(); i++) widths[i] = widths[i].max(columns_width(cell.segments[i]));
    }
    std::vector<Abs> points;
    Abs content;
    if (s > 1) {
      std::tie(points, content) = alignment_points(widths);
    } else if (s == 1) {
      content = widths[0];
    }
    // Every column starts at the same y and advances by the shared row heights, which keeps rows
    // level across columns.
    Abs y = contains(hline, 0) ? gap_y : Abs::zero();
    Abs column_width;
    std::vector<std::pair<Frame, Point>> placed;
    for (size_t r = 0; r < column.size(); r++) {
      if (r > 0) y += gap_y;
      Cell& cell = column[r];
      Frame cell_frame = into_line_frame(std::move(cell.segments), points, alternator, std::pair(cell.ascent, cell.descent));
      Abs offset;
      // Without alignment points the whole cell is shifted inside the content width: with content
      // 30 and a cell of 20, `align` 1 gives 5 and any other nonzero value 10.
      if (points.empty() && table.align != 0) {
        offset = (content - cell_frame.width()) * (table.align == 1 ? 0.5 : 1.0);
      }
      // Puts the cell's baseline on the row's: with a row ascent of 8 and a cell baseline of 5,
      // the cell starts 3 below the row's top.
      Abs top = y + heights[r].first - cell_frame.baseline().value_or(cell_frame.height());
      column_width = column_width.max(cell_frame.width());
      placed.emplace_back(std::move(cell_frame), Point(offset, top));
      y += heights[r].first + heights[r].second;
    }
    for (auto& [cell_frame, pos] : placed) frame.push_frame(Point(x + pos.x, pos.y), std::move(cell_frame));
    x += column_width;
    if (contains(vline, static_cast<int64_t>(c + 1))) {
      push_table_line(frame, Point(x + gap_x * 0.5, Abs::zero()), Point(Abs::zero(), height), stroke, props.span);
    }
    x += gap_x;
  }
  // The loop adds a gap after each column. The last one is kept only when a line at the right edge
  // stands in it.
  if (!contains(vline, static_cast<int64_t>(m))) x -= gap_x;
  frame.set_size(Size(x, height));

  Abs y0 = contains(hline, 0) ? gap_y : Abs::zero();
  for (int64_t k : hline) {
    Abs sum;
    for (int64_t r = 0; r < k && r < static_cast<int64_t>(n); r++) sum += heights[r].first + heights[r].second;
    // Lands in the middle of the gap after `k` rows. With rows of 10 and a gap of 4, `k` = 1 gives
    // 12; for `k` = 0, `y0` is one gap and the result is half a gap.
    Abs at = y0 + sum + gap_y * static_cast<double>(k - 1) + gap_y * 0.5;
    push_table_line(frame, Point(Abs::zero(), at), Point(x, Abs::zero()), stroke, props.span);
  }
  // The baseline is measured from the top, so adding the axis height puts the frame's middle that
  // far above it: height 20 and axis 2.5 give 12.5.
  frame.set_baseline(height * 0.5 + math_em(ctx.font().math().axis_height, styles));
  ctx.push(FrameFragment::new_(props, styles, std::move(frame)));
  return {};
}

}  // namespace runel
