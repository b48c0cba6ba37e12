/*
 * Joins laid-out math fragments into frames, and turns the rows of multi-line content into
 * positioned frames. Rows travel as columns of fragments: layout_row_columns takes them off the
 * context, and into_line_frame puts them on one baseline against the alignment points.
 * layout_lines must lay out every row before placing the first, because the widest cell of each
 * column decides where the points fall. fragments_into_par_items is a separate path that cuts a
 * flat run into pieces for a paragraph. Fragments are moved into their frames, so widths and
 * ascents are read beforehand throughout.
 */
#include "math/run.h"

#include <algorithm>
#include <utility>

#include "math/context.h"
#include "runel/library/gen/layout/align.gen.h"
#include "runel/library/gen/math/equation.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/layout/align.h"

namespace runel {

namespace {

// Tags are skipped so that they cannot affect the row's height. Ascent and descent are maximised
// separately: fragments of 7 over 2 and 5 over 4 give 7 and 4, so a height of 11.
std::pair<Abs, Abs> row_metrics(const std::vector<std::vector<MathFragment>>& columns) {
  Abs ascent;
  Abs descent;
  for (const auto& column : columns) {
    for (const MathFragment& fragment : column) {
      if (fragment.kind() == MathFragment::Kind::Tag) continue;
      ascent = ascent.max(fragment.ascent());
      descent = descent.max(fragment.descent());
    }
  }
  return {ascent, descent};
}

Abs column_width(const std::vector<MathFragment>& column) {
  Abs width;
  for (const MathFragment& fragment : column) width += fragment.width();
  return width;
}

// Closes a piece whose fragments were pushed around a baseline at y = 0, since the final ascent
// was not known yet. The baseline is set in those coordinates before everything is moved down by
// the ascent. `frame` is left as a fresh empty frame for the next piece; the caller resets its own
// running values.
void finish_piece(std::vector<InlinePiece>& out, Frame& frame, Abs x, Abs ascent, Abs descent) {
  frame.set_size(Size(x, ascent + descent));
  frame.set_baseline(Abs::zero());
  frame.translate(Point(Abs::zero(), ascent));
  out.emplace_back(std::move(frame));
  frame = Frame::soft(Size());
}

// The first item of a column that is not a tag, looking into a group.
const MathItem* first_real(const MathItem& item) {
  const MathComponent* component = item.component();
  if (component && component->tag() == MathKindTag::Group) {
    for (const MathItem& child : std::get<std::unique_ptr<MathGroupItem>>(component->kind)->items) {
      if (child.kind() != MathItem::Kind::Tag) return &child;
    }
    // A group holding nothing but tags has no opening item, so the caller adds no space for it.
    return nullptr;
  }
  return item.kind() == MathItem::Kind::Tag ? nullptr : &item;
}

}  // namespace

SourceResult<std::vector<std::vector<MathFragment>>> layout_row_columns(const std::vector<MathItem>& row,
                                                                        MathContext& ctx, StyleChain styles) {
  std::vector<std::vector<MathFragment>> columns;
  columns.reserve(row.size());
  for (size_t j = 0; j < row.size(); j++) {
    // The context's fragment list works as a stack: whatever lies before `start` belongs to the
    // caller, and only what this item pushes becomes the column.
    size_t start = ctx.fragments.size();
    RUNEL_TRY(ctx.layout_items(row[j], styles));
    columns.push_back(ctx.take_from(start));
    if (j % 2 == 0 && j + 1 < row.size()) {
      // The item opening an odd column gives its left space to the right-aligned column before.
      const MathItem* next = first_real(row[j + 1]);
      const MathComponent* component = next ? next->component() : nullptr;
      if (component && component->props.lspace && component->props.drop_lspace) {
        // The space is measured with the styles of the item it comes from, and appended as a
        // fragment so that column_width counts it.
        columns.back().push_back(MathFragment::space(math_em(*component->props.lspace, component->styles)));
      }
    }
  }
  return columns;
}

MathRunFrameBuilder MathRunFrameBuilder::from(Frame frame) {
  MathRunFrameBuilder builder;
  builder.size = frame.size();
  builder.frames.emplace_back(std::move(frame), Point());
  return builder;
}

Frame MathRunFrameBuilder::build(bool baseline_from_first) && {
  Frame frame = Frame::soft(size);
  // This has to come before the loop, which moves the rows out. A first row without a baseline
  // leaves the frame's own unset.
  if (baseline_from_first && !frames.empty() && frames[0].first.baseline()) {
    frame.set_baseline(frames[0].first.baseline());
  }
  for (auto& [row, pos] : frames) frame.push_frame(pos, std::move(row));
  return frame;
}

Frame into_line_frame(std::vector<std::vector<MathFragment>> columns, const std::vector<Abs>& points,
                      Alternator alternator, std::optional<std::pair<Abs, Abs>> measured) {
  // `measured` saves a second pass when the caller already has the metrics; they must come from
  // these same columns.
  auto [ascent, descent] = measured ? *measured : row_metrics(columns);
  Frame frame = Frame::soft(Size(Abs::zero(), ascent + descent));
  frame.set_baseline(ascent);
  size_t next = 0;
  Abs previous;
  Abs x;
  for (std::vector<MathFragment>& column : columns) {
    Abs w = column_width(column);
    // A column starts at the previous point unless it is right-aligned. Without points it starts
    // at zero, which suits the single column of fragments_into_frame.
    x = previous;
    if (next < points.size()) {
      Abs q = points[next];
      // Right ends the column at its point, Left starts it at the previous one, and the two take
      // turns; None never changes. With points 10 and 30 and columns 6 and 12 wide, the first
      // starts at 4 and the second at 10.
      if (alternator == Alternator::Right) {
        x = q - w;
        alternator = Alternator::Left;
      } else if (alternator == Alternator::Left) {
        alternator = Alternator::Right;
      }
      previous = q;
      next++;
    }
    for (MathFragment& fragment : column) {
      Abs width = fragment.width();
      Abs y = ascent - fragment.ascent();
      frame.push_frame(Point(x, y), std::move(fragment).into_frame());
      x += width;
    }
  }
  // The width ends where the last column's content ends, not at the last point: 22 in the example
  // above, although the point is 30.
  frame.set_size(Size(x, ascent + descent));
  return frame;
}

Frame fragments_into_frame(std::vector<MathFragment> fragments) {
  std::vector<std::vector<MathFragment>> columns;
  columns.push_back(std::move(fragments));
  return into_line_frame(std::move(columns), {}, Alternator::Right, std::nullopt);
}

// Points are running sums, so widths 10, 20 and 5 give 10, 30 and 35, the last being the total. A
// single column has nothing to align with and gets no points, which layout_lines uses to choose
// its other alignment.
std::pair<std::vector<Abs>, Abs> alignment_points(const std::vector<Abs>& widths) {
  if (widths.size() < 2) return {{}, widths.empty() ? Abs::zero() : widths[0]};
  std::vector<Abs> points;
  Abs sum;
  for (Abs width : widths) {
    sum += width;
    points.push_back(sum);
  }
  return {points, sum};
}

std::vector<InlinePiece> fragments_into_par_items(std::vector<MathFragment> fragments) {
  std::vector<InlinePiece> out;
  Frame frame = Frame::soft(Size());
  Abs x;
  Abs ascent;
  Abs descent;
  bool space_is_visible = false;
  bool empty = true;
  for (size_t i = 0; i < fragments.size(); i++) {
    MathFragment& f = fragments[i];
    const MathFragment* n = i + 1 < fragments.size() ? &fragments[i + 1] : nullptr;
    // A space following a break opportunity leaves the frames and becomes a paragraph space. The
    // flag stays set, so directly following spaces do the same; other spaces remain inside a
    // piece.
    if (space_is_visible && f.kind() == MathFragment::Kind::Space) {
      out.emplace_back(InlineSpace{f.width(), true});
      continue;
    }
    MathClass cls = f.class_();
    Abs fa = f.ascent();
    ascent = ascent.max(fa);
    descent = descent.max(f.descent());
    Abs width = f.width();
    frame.push_frame(Point(x, -fa), std::move(f).into_frame());
    x += width;
    empty = false;
    // A break is held back before a closing fragment, and between two relations so that they stay
    // together. In a = b the pieces are "a =" and "b".
    bool opportunity =
        (cls == MathClass::Binary && (!n || n->class_() != MathClass::Closing)) ||
        (cls == MathClass::Relation && (!n || (n->class_() != MathClass::Relation && n->class_() != MathClass::Closing)));
    if (opportunity) {
      finish_piece(out, frame, x, ascent, descent);
      x = ascent = descent = Abs::zero();
      // If a real space follows, the next round emits it, so a zero-width one is added only when
      // something else comes next. Nothing is added at the end of the run.
      if (n && n->kind() != MathFragment::Kind::Space) out.emplace_back(InlineSpace{Abs::zero(), true});
      space_is_visible = true;
      empty = true;
    } else {
      space_is_visible = false;
    }
  }
  // Writes out what follows the last operator; a run ending in an operator has nothing left, and
  // an empty piece is avoided.
  if (!empty) finish_piece(out, frame, x, ascent, descent);
  return out;
}

SourceResult<MathRunFrameBuilder> layout_lines(const std::vector<std::vector<MathItem>>& rows, MathContext& ctx,
                                               StyleChain styles) {
  MathRunFrameBuilder builder;
  if (rows.empty() || rows[0].empty()) return builder;
  // The first row fixes the number of columns that take part in the widths.
  size_t n = rows[0].size();
  std::vector<Abs> widths(n);
  std::vector<std::vector<std::vector<MathFragment>>> laid;
  laid.reserve(rows.size());
  for (const std::vector<MathItem>& row : rows) {
    std::vector<std::vector<MathFragment>> columns = RUNEL_TRY(layout_row_columns(row, ctx, styles));
    for (size_t j = 0; j < columns.size() && j < n; j++) widths[j] = widths[j].max(column_width(columns[j]));
    laid.push_back(std::move(columns));
  }
  MathSize size = EquationElem::get_size(styles);
  Abs gap = size == MathSize::Script || size == MathSize::ScriptScript ? math_em(Em(0.25), styles)
                                                                       : ParElem::get_leading(styles).resolve(styles);
  AxisAlignment align = AlignElem::get_alignment(styles).resolve(styles).x;
  auto [points, total] = alignment_points(widths);
  for (size_t i = 0; i < laid.size(); i++) {
    std::pair<Abs, Abs> metrics = row_metrics(laid[i]);
    Frame frame = into_line_frame(std::move(laid[i]), points, Alternator::Right, metrics);
    // The gap goes only between rows: heights 10 and 12 with a gap of 5 put the rows at 0 and 15,
    // for a total of 27.
    if (i > 0) builder.size.y += gap;
    Abs y = builder.size.y;
    Abs x;
    // Rows follow the text alignment only when there are no points; otherwise shifting them singly
    // would break the columns apart. A row 20 wide in a total of 30 is centred at 5.
    if (points.empty()) {
      double factor = align == AxisAlignment::Start ? 0.0 : align == AxisAlignment::Center ? 0.5 : 1.0;
      x = (total - frame.width()) * factor;
    }
    builder.size.x = builder.size.x.max(frame.width());
    builder.size.y = y + metrics.first + metrics.second;
    builder.frames.emplace_back(std::move(frame), Point(x, y));
  }
  return builder;
}

}  // namespace runel
