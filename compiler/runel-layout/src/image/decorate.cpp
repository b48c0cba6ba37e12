/*
 * Draws one decoration of a text run: highlights go behind what the frame holds, lines go on top
 * of it or behind it as their settings say. Items for the top are pushed at once, while those for
 * the back gather in a `FrontItems` and reach the frame only when it is flushed. An evading line
 * is first cut into pieces around the points where the glyph outlines cross its height.
 */
#include "runel/layout/decorate.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <utility>

#include "image/glyph_crossings.h"
#include "runel/layout/rect_shapes.h"
#include "runel/library/text/deco.h"
#include "runel/library/text/font/font.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/text/text_item.h"
#include "runel/library/visualize/shape.h"

namespace runel {

namespace {

// The gap an evading line keeps from a glyph, and the shortest piece it still draws, in ems.
constexpr double kGap = 0.08;
constexpr double kMinWidth = 0.162;

FrameItem shape_item(Shape shape) { return FrameItem{std::move(shape)}; }

// The largest edge of all glyphs wins, so one box covers the run; `bottom` counts downwards. With
// a width of 30, an extent of 1, edges of 8 and 2 and no shift, the box is 32 by 10 and starts 1
// left of and 8 above `pos`.
void draw_highlight(FrontItems& front, const DecorationLine::Highlight& line, const TextItem& text, Abs width,
                    Abs shift, Point pos, Abs extent) {
  Abs top = Abs::zero();
  Abs bottom = Abs::zero();
  for (const TextGlyph& glyph : text.glyphs) {
    auto [t, b] = text_edges(text.font, line.top_edge, line.bottom_edge, text.size, TextEdgeBounds::glyph(glyph.id));
    top.set_max(t);
    bottom.set_max(b);
  }
  Size size(width + extent * 2.0, top + bottom);
  Point origin(pos.x - extent, pos.y - top - shift);
  std::vector<FrameEntry> entries;
  for (Shape& shape : rect_shapes(size, line.radius, line.fill, line.stroke)) {
    entries.emplace_back(origin, shape_item(std::move(shape)));
  }
  front.insert(std::move(entries));
}

// What the three lines share.
struct LineSettings {
  // Points into the `DecorationLine`, as `offset` does, so the settings must not outlive it.
  const BasicStroke<Abs>* stroke;
  const std::optional<Abs>* offset;
  bool evade;
  bool background;
};

LineSettings settings_of(const DecorationLine& line) {
  switch (line.kind()) {
    case DecorationLine::Kind::Underline: {
      const auto& u = std::get<DecorationLine::Underline>(line.value);
      return {&u.stroke, &u.offset, u.evade, u.background};
    }
    case DecorationLine::Kind::Overline: {
      const auto& o = std::get<DecorationLine::Overline>(line.value);
      return {&o.stroke, &o.offset, o.evade, o.background};
    }
    case DecorationLine::Kind::Strikethrough:
    case DecorationLine::Kind::Highlight: break;
  }
  // Only a strikethrough may get here: `std::get` throws on a highlight, which `decorate_run`
  // handles before any settings are read.
  const auto& s = std::get<DecorationLine::Strikethrough>(line.value);
  return {&s.stroke, &s.offset, false, s.background};
}

// The x of every crossing of the glyphs' outlines with the line at `offset` below the baseline
// within the run, in raw units. The outlines are crossed in font units and remembered, so a glyph
// that recurs costs one lookup.
void glyph_crossings_in_run(const TextItem& text, Abs offset, Abs x0, Abs width, std::vector<double>& out) {
  double per_unit = text.size.to_raw() / text.font.metrics().units_per_em;
  // Without a usable scale there is nothing to divide by; the line is then drawn as if no glyph
  // crossed it.
  if (!std::isfinite(per_unit) || per_unit == 0.0) return;
  double y_units = offset.to_raw() / per_unit;
  if (!std::isfinite(y_units)) return;
  std::vector<std::shared_ptr<const GlyphCrossings>> crossings = glyph_crossings(text.font, text.glyphs, y_units);
  double x_start = x0.to_raw();
  double x_end = (x0 + width).to_raw();
  Abs pen = x0;
  TextItem::Advances advance = text.advances();
  for (size_t i = 0; i < text.glyphs.size(); i++) {
    double origin = (pen + text.offsets_of(i).x_offset.at(text.size)).to_raw();
    // The pen moves before a glyph without crossings is skipped, or the glyphs after it would be
    // misplaced.
    pen += advance[i].at(text.size);
    if (!crossings[i]) continue;
    for (double units : *crossings[i]) {
      double x = origin + units * per_unit;
      if (std::isfinite(x) && x >= x_start && x <= x_end) out.push_back(x);
    }
  }
}

void draw_line(Frame& frame, FrontItems& front, const DecorationLine& line, const TextItem& text, Abs width, Abs shift,
               Point pos, Abs extent) {
  const FontMetrics& metrics = text.font.metrics();
  const LineMetrics& metric = line.kind() == DecorationLine::Kind::Underline ? metrics.underline
                              : line.kind() == DecorationLine::Kind::Overline ? metrics.overline
                                                                              : metrics.strikethrough;
  LineSettings settings = settings_of(line);
  Abs size = text.size;
  // Font positions count upwards and frame positions downwards, hence the minus. The shift applies
  // to a custom offset too.
  Abs offset = (*settings.offset ? **settings.offset : -metric.position.at(size)) - shift;
  FixedStroke fallback{
      .paint = text.fill.as_decoration(),
      .thickness = metric.thickness.at(size),
      .cap = LineCap::Butt,
      .join = LineJoin::Miter,
      .dash = std::nullopt,
      .miter_limit = Scalar(4.0),
  };
  FixedStroke stroke = BasicStroke<Abs>(*settings.stroke).unwrap_or(std::move(fallback));
  Abs gap = size * kGap;
  Abs min_width = size * kMinWidth;
  Abs start = pos.x - extent;
  Abs end = pos.x + width + extent;

  std::vector<FrameEntry> behind;
  auto segment = [&](Abs from, Abs to) {
    // At size 10 an evading line drops pieces under 1.62; a line that does not evade is drawn at
    // any length.
    if (settings.evade && to - from < min_width) return;
    Shape shape{Geometry::line(Point(to - from, Abs::zero())), std::nullopt, FillRule::NonZero, stroke};
    FrameEntry entry(Point(from, pos.y + offset), shape_item(std::move(shape)));
    if (settings.background) {
      behind.push_back(std::move(entry));
    } else {
      frame.push(entry.first, std::move(entry.second));
    }
  };

  if (!settings.evade) {
    segment(start, end);
  } else {
    std::vector<double> xs;
    glyph_crossings_in_run(text, offset, pos.x, width, xs);
    // The ends go in moved outwards by a gap, since the loop takes a gap off both sides of each
    // piece. At size 10 (gap 0.8), a line from 0 to 30 crossed at 10 and 13 gives 0 to 9.2, then
    // 10.8 to 12.2, which is too short, then 13.8 to 30.
    xs.push_back((start - gap).to_raw());
    xs.push_back((end + gap).to_raw());
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); i++) {
      Abs l = Abs::raw(xs[i]);
      Abs r = Abs::raw(xs[i + 1]);
      if (r - l < gap) continue;
      segment(l + gap, r - gap);
    }
  }
  // Each background segment goes in front of the one before it.
  std::reverse(behind.begin(), behind.end());
  front.insert(std::move(behind));
}

}  // namespace

// Kept back to front: inserting a, b and then c stores b, a, c, which the flush turns into c, a,
// b. The last batch lands furthest back, in its own order.
void FrontItems::insert(std::vector<FrameEntry> entries) {
  m_reversed.insert(m_reversed.end(), std::make_move_iterator(entries.rbegin()),
                    std::make_move_iterator(entries.rend()));
}

void FrontItems::insert(FrameEntry entry) { m_reversed.push_back(std::move(entry)); }

void FrontItems::flush_into(Frame& frame) {
  if (m_reversed.empty()) return;
  std::reverse(m_reversed.begin(), m_reversed.end());
  frame.prepend_multiple(std::move(m_reversed));
  m_reversed.clear();
}

// The caller may share `front` between decorations and must flush it afterwards, or the items for
// the back never reach the frame.
void decorate_run(Frame& frame, FrontItems& front, const Decoration& deco, const TextItem& text, Abs width, Abs shift,
                  Point pos) {
  if (const auto* highlight = std::get_if<DecorationLine::Highlight>(&deco.line.value)) {
    draw_highlight(front, *highlight, text, width, shift, pos, deco.extent);
    return;
  }
  draw_line(frame, front, deco.line, text, width, shift, pos, deco.extent);
}

void decorate_run(Frame& frame, const Decoration& deco, const TextItem& text, Abs width, Abs shift, Point pos) {
  FrontItems front;
  decorate_run(frame, front, deco, text, width, shift, pos);
  front.flush_into(frame);
}

}  // namespace runel
