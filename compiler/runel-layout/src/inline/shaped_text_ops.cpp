// What line building and commit do with a finished run: measure it, cut it, add a hyphen, and turn
// it into positioned text items.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "inline/guards.h"
#include "runel/layout/decorate.h"
#include "runel/layout/font_lookup.h"
#include "runel/layout/modifiers.h"
#include "runel/layout/shaped_text.h"
#include "runel/layout/shaping.h"
#include "runel/layout/span_map.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/world.h"
#include "runel/library/layout/frame.h"
#include "runel/library/text/deco.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/text/regex.h"
#include "runel/library/text/shift.h"
#include "runel/library/text/text_internals.h"
#include "runel/library/text/text_item.h"
#include "runel/library/text/text_styles.h"

namespace runel {

using inline_guards::finite_or_zero;

namespace {

constexpr size_t kU16Max = std::numeric_limits<uint16_t>::max();

uint16_t saturate_u16(size_t value) { return static_cast<uint16_t>(std::min(value, kU16Max)); }

// `ShapedText::measure` with the run's text size already resolved.
std::pair<Abs, Abs> measure_at(Engine& engine, const ShapedText& run, Abs size) {
  const StyleChain styles = run.styles;
  const Glyphs& glyphs = run.glyphs;
  const FontVariant variant = run.variant;
  MetricOrLength<TopEdgeMetric> top_edge = TextElem::get_top_edge(styles);
  MetricOrLength<BottomEdgeMetric> bottom_edge = TextElem::get_bottom_edge(styles);
  Abs top = Abs::zero();
  Abs bottom = Abs::zero();
  auto raise = [&](std::pair<Abs, Abs> edges) {
    top.set_max(edges.first);
    bottom.set_max(edges.second);
  };
  if (!glyphs.list().empty()) {
    // Edges other than glyph bounds are the font's: a glyph in the font of the one before it
    // raises nothing more.
    bool per_glyph = (top_edge.as_metric() && *top_edge.as_metric() == TopEdgeMetric::Bounds) ||
                     (bottom_edge.as_metric() && *bottom_edge.as_metric() == BottomEdgeMetric::Bounds);
    const FontInstance* previous = nullptr;
    // The run's own size, not a glyph's reduced one: a synthesised superscript keeps the line.
    for (const ShapedGlyph& glyph : glyphs.as_slice()) {
      if (!per_glyph && glyph.font == previous) continue;
      previous = glyph.font;
      raise(text_edges(*glyph.font, top_edge, bottom_edge, size, TextEdgeBounds::glyph(glyph.glyph_id)));
    }
    return {top, bottom};
  }
  if (!engine.world) return {top, bottom};
  FontVariations variations = TextElem::get_variations(styles);
  FontFamilies families = text::families(styles);
  while (const FontFamily* family = families.next()) {
    if (std::optional<FontInstance> font = lookup_family_font(*engine.world, *family, variant, variations, size)) {
      raise(text_edges(*font, top_edge, bottom_edge, size, TextEdgeBounds::zero()));
      break;
    }
  }
  return {top, bottom};
}

}  // namespace

std::pair<Abs, Abs> ShapedText::measure(Engine& engine) const {
  return measure_at(engine, *this, TextElem::resolved_size(styles));
}

Frame ShapedText::build(Engine& engine, const SpanMap& spans, double justification_ratio,
                        Abs extra_justification) const {
  Abs size = TextElem::resolved_size(styles);
  auto [top, bottom] = measure_at(engine, *this, size);
  std::span<const ShapedGlyph> window = glyphs.as_slice();
  Abs width = Abs::zero();
  for (const ShapedGlyph& glyph : window) width += inline_guards::em_at_exact(glyph.x_advance, glyph.size);

  Frame frame = Frame::soft(Size(width, top + bottom));
  frame.set_baseline(top);

  Abs shift = TextElem::get_baseline(styles).resolve(styles);
  Paint fill = TextElem::get_fill(styles);
  RunStroke stroke;
  if (std::optional<Stroke> given = TextElem::get_stroke(styles)) stroke = given->resolve(styles).unwrap_or_default();
  uint64_t span_offset_setting = TextElem::get_span_offset(styles);
  std::vector<Decoration> decos = TextElem::get_deco(styles);
  FrontItems front;

  // Unjustified, every glyph's share comes out a zero em, which leaves the width as it is.
  const bool justified = justification_ratio != 0.0 || extra_justification != Abs::zero();
  std::span<const ShapedGlyph> list = glyphs.list();
  auto [window_start, window_end] = glyphs.window();
  Abs x = Abs::zero();
  size_t span_hint = 0;
  size_t i = 0;
  while (i < list.size()) {
    const ShapedGlyph& first = list[i];
    size_t end = i + 1;
    size_t group_start = first.range.start;
    size_t group_end = first.range.end;
    while (end < list.size() && *list[end].font == *first.font && list[end].y_offset == first.y_offset &&
           list[end].size == first.size) {
      group_start = std::min(group_start, list[end].range.start);
      group_end = std::max(group_end, list[end].range.end);
      ++end;
    }
    Abs y = top + shift - first.y_offset.at(size);

    TextGlyphs out;
    out.reserve(end - i);
    // Filled from the first glyph with an offset on: most runs have none.
    std::vector<GlyphOffsets> offsets;
    // Likewise from the first advance that is no whole number of font units.
    std::vector<Em> exact;
    GlyphSpans item_spans;
    // Grows by each glyph's justification, in order, as the frame would one glyph at a time.
    Abs frame_width = frame.width();
    for (size_t k = i; k < end; ++k) {
      const ShapedGlyph& glyph = list[k];
      TextGlyph record;
      Em x_advance;
      Em x_offset;
      if (k >= window_start && k < window_end) {
        const auto& [left, right] = justification_ratio < 0 ? glyph.adjustability.shrinkability
                                                            : glyph.adjustability.stretchability;
        double jl = left.get() * justification_ratio;
        double jr = right.get() * justification_ratio;
        if (glyph.justifiable) jr += finite_or_zero(extra_justification.to_raw() / glyph.size.to_raw());
        if (justified) frame_width += inline_guards::em_at_exact(Em(jl + jr), glyph.size);
        x_advance = Em(glyph.x_advance.get() + jl + jr);
        x_offset = Em(glyph.x_offset.get() + jl);
      }
      if (offsets.empty() && std::bit_cast<uint64_t>(x_offset.get()) != 0) offsets.resize(k - i);
      if (!offsets.empty()) offsets.push_back(GlyphOffsets{.x_offset = x_offset, .y_advance = Em(), .y_offset = Em()});
      auto [span, within] = spans.lookup(glyph.range.start, span_hint);
      size_t offset = within < 65536 ? within : 0;
      const uint16_t span_offset =
          span_offset_setting > kU16Max ? static_cast<uint16_t>(kU16Max) : saturate_u16(offset + span_offset_setting);
      record.range = {saturate_u16(glyph.range.start - group_start), saturate_u16(glyph.range.end - group_start)};
      // A glyph without a source has no text to be in: it keeps its stretch's offset, and glyphs
      // before the first stretch, detached at offset 0, need none. Past the 64 KiB a record counts,
      // the offset is a saturated constant and the glyphs each start a stretch.
      if (span.is_detached()) {
        if (!item_spans.empty()) item_spans.note(k - i, span, item_spans.back().offset);
      } else {
        item_spans.note(k - i, span, int32_t{span_offset} - int32_t{record.range.start});
      }
      record.id = glyph.glyph_id;
      TextItem::append_glyph(out, exact, record, x_advance, *first.font);
    }
    frame.set_size(Size(frame_width, frame.height()));

    TextItem item{
        .font = *first.font,
        .size = first.size,
        .fill = fill,
        .lang = lang,
        .region = region,
        .text = SharedString(text.substr(group_start - text_offset, group_end - group_start)),
        // The frame item keeps the records and stretches in the run's block, compact and at their
        // count: a page keeps them as long as it stays.
        .glyphs = std::move(out),
        .spans = std::move(item_spans),
        .extras = {},
    };
    item.set_stroke(stroke);
    item.set_offsets(std::move(offsets));
    item.set_exact_advances(std::move(exact));
    Abs w = item.width();
    FrameItem shared(std::move(item));
    frame.push(Point(x, y), shared);
    for (const Decoration& deco : decos) decorate_run(frame, front, deco, *shared.as_text(), w, shift, Point(x, y));
    x += w;
    i = end;
  }
  front.flush_into(frame);
  modify_text(frame, styles);
  return frame;
}

namespace {

Abs sum_adjustability(std::span<const ShapedGlyph> glyphs, std::pair<Em, Em> Adjustability::*pair) {
  Abs sum = Abs::raw(-0.0);
  for (const ShapedGlyph& glyph : glyphs) {
    const auto& [left, right] = glyph.adjustability.*pair;
    sum += inline_guards::em_at(left, glyph.size) + inline_guards::em_at(right, glyph.size);
  }
  return sum;
}

}  // namespace

Abs glyph_run_stretchability(std::span<const ShapedGlyph> glyphs) {
  return sum_adjustability(glyphs, &Adjustability::stretchability);
}

Abs glyph_run_shrinkability(std::span<const ShapedGlyph> glyphs) {
  return sum_adjustability(glyphs, &Adjustability::shrinkability);
}

void apply_baseline_shift(Engine& engine, Frame& frame, StyleChain styles) {
  Abs baseline = TextElem::get_baseline(styles).resolve(styles);
  std::optional<ShiftSettings> settings = TextElem::get_shift_settings(styles);
  if (!settings) {
    frame.translate(Point(Abs::zero(), baseline));
    return;
  }
  bool super = settings->kind == ScriptKind::Super;
  Abs size = TextElem::resolved_size(styles);
  std::optional<ScriptMetrics> own;
  if (engine.world) {
    FontVariant variant = text::variant(styles);
    FontVariations variations = TextElem::get_variations(styles);
    FontFamilies families = text::families(styles);
    while (const FontFamily* family = families.next()) {
      if (std::optional<FontInstance> font = lookup_family_font(*engine.world, *family, variant, variations, size)) {
        own = super ? font->metrics().superscript : font->metrics().subscript;
        break;
      }
    }
  }
  ScriptMetrics metrics = own ? *own : super ? kDefaultSuperscriptMetrics : kDefaultSubscriptMetrics;
  Em vertical = settings->shift ? *settings->shift : metrics.vertical_offset;
  // Upwards is negative in the frame.
  frame.translate(Point(metrics.horizontal_offset.at(size), baseline - vertical.at(size)));
}

std::optional<size_t> find_break_glyph(const ShapedText& text, size_t offset) {
  std::span<const ShapedGlyph> window = text.glyphs.as_slice();
  size_t n = window.size();
  bool ltr = text.dir.is_positive();
  if (offset == text.text_offset) return ltr ? 0 : n;
  if (offset == text.text_offset + text.text.size()) return ltr ? n : 0;
  if (n == 0) return std::nullopt;

  // Range starts rise along the window left to right, and fall right to left.
  auto before = [ltr](const ShapedGlyph& glyph, size_t value) {
    return ltr ? glyph.range.start < value : glyph.range.start > value;
  };
  size_t k = static_cast<size_t>(std::lower_bound(window.begin(), window.end(), offset, before) - window.begin());
  if (k == n || window[k].range.start != offset) {
    // A line feed has no glyph: the cut before it falls between two glyphs.
    size_t local = offset - text.text_offset;
    if (k > 0 && window[k - 1].range.end == offset && local < text.text.size() && text.text[local] == '\n') return k;
    return std::nullopt;
  }
  // Glyphs with an empty range at the cut belong to the later part.
  if (ltr) {
    while (k > 0 && window[k - 1].range.start == offset) --k;
  } else {
    while (k + 1 < n && window[k + 1].range.start == offset) ++k;
  }
  if (!window[k].break_safe) return std::nullopt;
  return ltr ? k : k + 1;
}

ShapedText ShapedText::reshape(Engine& engine, ByteRange range) const {
  std::string_view sub = text.substr(range.start - text_offset, range.len());
  bool ltr = dir.is_positive();
  std::optional<size_t> left = find_break_glyph(*this, ltr ? range.start : range.end);
  std::optional<size_t> right = find_break_glyph(*this, ltr ? range.end : range.start);
  if (left && right && *left <= *right) {
    return ShapedText{
        .glyphs = Glyphs::from_slice(glyphs.as_slice().subspan(*left, *right - *left), glyphs.fonts()),
        .text = sub,
        .styles = styles,
        .text_offset = range.start,
        .lang = lang,
        .variant = variant,
        .region = region,
        .dir = dir,
    };
  }
  return shape_text(engine, range.start, sub, styles, dir, lang, region);
}

std::optional<ShapedText> ShapedText::hyphen(Engine& engine, bool fallback, const ShapedText& base, size_t offset,
                                             bool soft) {
  if (!engine.world) return std::nullopt;
  const World& world = *engine.world;
  FontFamilies families = text::families(base.styles);
  while (const FontFamily* family = families.next()) {
    if (const Regex* covers = family->covers(); covers && !covers->is_match("-")) continue;
    std::optional<size_t> index = world.book().select(family->as_str(), base.variant);
    if (std::optional<ShapedText> run = hyphen_glyph_at(world, index, base, offset, soft)) return run;
  }
  if (!fallback) return std::nullopt;
  return fallback_hyphen(world, base, offset, soft);
}

}  // namespace runel
