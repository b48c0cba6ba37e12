// Fractions, binomials and skewed fractions, and delimiters sized to a fenced body.
#include <cmath>
#include <utility>

#include "math/layouts.h"
#include "math/metrics.h"
#include "math/run.h"
#include "runel/library/gen/text/text.gen.h"
#include "runel/library/math/ir/payloads.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/visualize/shape.h"
#include "runel/timing/timing.h"

namespace runel {

namespace {


// Gives a part as a bare frame for placing by hand. The part leaves nothing behind in the
// context's list, since layout_into_fragment takes its fragments out again.
SourceResult<Frame> layout_frame(MathContext& ctx, const MathItem& item, StyleChain styles) {
  MathFragment fragment = RUNEL_TRY(ctx.layout_into_fragment(item, styles));
  return std::move(fragment).into_frame();
}

// A frame without a baseline stands on it with its full height, and so has no descent.
Abs ascent_of(const Frame& frame) { return frame.baseline().value_or(frame.height()); }

// The rule of a fraction: a stroked line, or under a text stroke a filled and outlined band.
void push_rule(Frame& frame, StyleChain styles, Point start, Abs width, Abs thickness, Span span) {
  Paint fill = TextElem::get_fill(styles).as_decoration();
  std::optional<Stroke> text_stroke = TextElem::get_stroke(styles);
  Shape shape;
  shape.span = span;
  if (!text_stroke) {
    FixedStroke stroke = FixedStroke::default_();
    stroke.paint = fill;
    stroke.thickness = thickness;
    shape.geometry = Geometry::line(Point(width, Abs::zero()));
    shape.stroke = stroke;
    frame.push(start, FrameItem{std::move(shape)});
    return;
  }
  shape.geometry = Geometry::rect(Size(width, thickness));
  shape.fill = fill;
  shape.stroke = text_stroke->resolve(styles).unwrap_or_default();
  // The start point is the middle of the rule. A stroke spreads evenly around its line, but a
  // rectangle hangs from its top edge, so it is raised by half: a centre of 10pt and a thickness
  // of 0.4pt cover 9.8 to 10.2pt.
  frame.push(Point(start.x, start.y - thickness * 0.5), FrameItem{std::move(shape)});
}

// What a body asks of its delimiters: balanced, twice its larger extent from the math axis.
Abs fenced_target_height(const std::vector<MathFragment>& fragments, MathContext& ctx, StyleChain styles,
                         bool balanced) {
  Abs best;
  for (const MathFragment& f : fragments) {
    if (!balanced) {
      best = best.max(f.height());
      continue;
    }
    const GlyphFragment* glyph = f.glyph();
    // The body may have switched fonts for a child, so a glyph is measured against the axis of its
    // own font.
    const FontInstance& font = glyph ? glyph->item.font : ctx.font();
    Abs size = f.font_size().value_or(TextElem::resolved_size(styles));
    Abs axis = math_metrics::em_at(font.math().axis_height, size);
    // An ascent of 8pt, a descent of 2pt and an axis at 2.5pt reach 5.5pt above and 4.5pt below
    // the axis, which asks for 11pt.
    Abs measure = ((f.ascent() - axis).max(f.descent() + axis)) * 2.0;
    if (std::isfinite(measure.to_raw())) best = best.max(measure);
  }
  return best;
}

// Gives a delimiter glyph without a target the body's height.
void set_target(const MathItem& item, Abs height) {
  const MathComponent* component = item.component();
  if (!component || component->tag() != MathKindTag::Glyph) return;
  // Targets are filled in by the construct around the glyph, after resolution.
  GlyphItem& glyph = *std::get<std::unique_ptr<GlyphItem>>(const_cast<MathComponent*>(component)->kind);
  // A target that is already present is kept, so the first height given to a glyph is the one that
  // counts. Glyphs that don't stretch vertically are left alone.
  if (glyph.stretch.vertical && !glyph.stretch.vertical->target) glyph.stretch.vertical->target = height;
}

}  // namespace

// Stacks numerator over denominator around the math axis. With a line, each side keeps its own
// minimum gap to the rule; without one, a single minimum applies between the two parts.
SourceResult<void> layout_fraction(const MathFractionItem& fraction, MathContext& ctx, StyleChain styles,
                                   const MathProperties& props) {
  TimingScope timing("math fraction layout", props.span.raw());
  Frame num = RUNEL_TRY(layout_frame(ctx, fraction.num, styles));
  Frame denom = RUNEL_TRY(layout_frame(ctx, fraction.denom, styles));
  // Taken after both parts are laid out, because their layout can push fonts and reallocate the
  // stack this reference is reached through.
  const MathConstants& c = ctx.font().math();
  Abs s = TextElem::resolved_size(styles);
  bool display = props.size == MathSize::Display;
  Abs a = math_metrics::em_at(c.axis_height, s);
  Abs w0 = num.width().max(denom.width());
  Abs p = math_metrics::em_at(fraction.padding, s);
  // Padding is added on both sides: parts 30pt and 20pt wide with 1pt of padding give 32pt.
  Abs width = w0 + p * 2.0;
  Abs num_descent = num.height() - ascent_of(num);
  Abs denom_ascent = ascent_of(denom);
  Abs height;
  Abs baseline;
  Abs rule_center;
  Abs t;
  if (fraction.line) {
    t = math_metrics::em_at(c.fraction_rule_thickness, s);
    Abs shift_up = math_metrics::em_at(display ? c.fraction_numerator_display_style_shift_up : c.fraction_numerator_shift_up, s);
    Abs shift_down =
        math_metrics::em_at(display ? c.fraction_denominator_display_style_shift_down : c.fraction_denominator_shift_down, s);
    Abs gap_above = math_metrics::em_at(display ? c.fraction_num_display_style_gap_min : c.fraction_numerator_gap_min, s);
    Abs gap_below = math_metrics::em_at(display ? c.fraction_denom_display_style_gap_min : c.fraction_denominator_gap_min, s);
    // The shift runs from baseline to baseline, so the rule's upper edge and the numerator's
    // descent come off it. A shift of 7pt, an axis at 2.5pt, a rule of 0.4pt and a descent of 1pt
    // leave 3.3pt; a descent of 4pt would leave 0.3pt, and the minimum takes over.
    Abs g1 = (shift_up - (a + t * 0.5) - num_descent).max(gap_above);
    // The rule's lower edge lies above the baseline by the axis height less half the rule, which
    // adds to the room over the denominator.
    Abs g2 = (shift_down + (a - t * 0.5) - denom_ascent).max(gap_below);
    height = num.height() + g1 + t + g2 + denom.height();
    rule_center = num.height() + g1 + t * 0.5;
    // The rule sits on the axis, so the baseline is one axis height below its centre.
    baseline = rule_center + a;
  } else {
    Abs shift_up = math_metrics::em_at(display ? c.stack_top_display_style_shift_up : c.stack_top_shift_up, s);
    Abs shift_down = math_metrics::em_at(display ? c.stack_bottom_display_style_shift_down : c.stack_bottom_shift_down, s);
    Abs gap_min = math_metrics::em_at(display ? c.stack_display_style_gap_min : c.stack_gap_min, s);
    // The gap the two shifts leave by themselves, negative when the parts would overlap. If it is
    // 4pt and the minimum is 5pt, the missing 1pt is split: the baseline drops by 0.5pt from the
    // numerator, and the denominator moves down as much from the baseline.
    Abs u = (shift_up - num_descent) + (shift_down - denom_ascent);
    Abs g = u.max(gap_min);
    Abs e = (gap_min - u).max(Abs::zero());
    height = num.height() + g + denom.height();
    baseline = ascent_of(num) + shift_up + e * 0.5;
  }
  Frame frame = Frame::soft(Size(width, height));
  frame.set_baseline(baseline);
  // Sizes are read before the frames are moved into the result.
  Abs num_width = num.width();
  Abs denom_width = denom.width();
  Abs denom_height = denom.height();
  frame.push_frame(Point((width - num_width) * 0.5, Abs::zero()), std::move(num));
  frame.push_frame(Point((width - denom_width) * 0.5, height - denom_height), std::move(denom));
  // The rule spans the wider part and leaves the padding clear at both ends.
  if (fraction.line) push_rule(frame, styles, Point(p, rule_center), w0, t, props.span);
  ctx.push(FrameFragment::new_(props, styles, std::move(frame)));
  return {};
}

SourceResult<void> layout_skewed_fraction(const MathSkewedFractionItem& fraction, MathContext& ctx, StyleChain styles,
                                          const MathProperties& props) {
  TimingScope timing("math fraction layout", props.span.raw());
  const MathConstants& c = ctx.font().math();
  Abs s = TextElem::resolved_size(styles);
  // All lengths are read from the constants before any child is laid out, so no reference into the
  // font stack is used after it may have grown.
  Abs a = math_metrics::em_at(c.axis_height, s);
  Abs h_gap = math_metrics::em_at(c.skewed_fraction_horizontal_gap, s);
  Abs v_gap = math_metrics::em_at(c.skewed_fraction_vertical_gap, s);
  Frame num = RUNEL_TRY(layout_frame(ctx, fraction.num, styles));
  Frame denom = RUNEL_TRY(layout_frame(ctx, fraction.denom, styles));
  Abs k = num.height() + denom.height() + v_gap;
  // The slash must know its height before its layout: it spans both parts and the gap between
  // them.
  set_target(fraction.slash, k);
  Frame slash = RUNEL_TRY(layout_frame(ctx, fraction.slash, styles));
  Abs height = k.max(slash.height());
  // A slash that comes out taller than asked lets both parts move down by half the excess, so they
  // stay centred on it.
  Abs e = (slash.height() - k).max(Abs::zero()) * 0.5;
  Point num_pos(Abs::zero(), e);
  Point denom_pos(num.width() + h_gap, e + num.height() + v_gap);
  Point slash_pos(num.width() + h_gap * 0.5 - slash.width() * 0.5, height * 0.5 - slash.height() * 0.5);
  // A wide slash can start left of the numerator. With a numerator of 4pt, a gap of 2pt and a
  // slash of 14pt it starts at -2pt, so everything is moved right by 2pt.
  Abs d = (-slash_pos.x).max(Abs::zero());
  Abs width = (denom_pos.x + denom.width()).max(slash_pos.x + slash.width()) + d;
  Frame frame = Frame::soft(Size(width, height));
  frame.set_baseline(height * 0.5 + a);
  frame.push_frame(Point(num_pos.x + d, num_pos.y), std::move(num));
  frame.push_frame(Point(denom_pos.x + d, denom_pos.y), std::move(denom));
  frame.push_frame(Point(slash_pos.x + d, slash_pos.y), std::move(slash));
  ctx.push(FrameFragment::new_(props, styles, std::move(frame)));
  return {};
}

// The body is laid out first to learn its height, which the delimiters then stretch to. Its
// fragments are taken off the list meanwhile, so that the opening delimiter can go in before them.
SourceResult<void> layout_fenced(const MathFencedItem& fenced, MathContext& ctx, StyleChain styles,
                                 const MathProperties& props) {
  TimingScope timing("math fenced layout", props.span.raw());
  const MathItem& body = fenced.body.get();
  const MathComponent* body_component = body.component();
  StyleChain body_styles = body_component ? body_component->styles : styles;
  size_t start = ctx.fragments.size();
  RUNEL_TRY(ctx.layout_items(body, styles));
  std::vector<MathFragment> kept = ctx.take_from(start);
  Abs height = fenced_target_height(kept, ctx, body_styles, fenced.balanced);

  bool mids = false;
  auto claim = [&](const MathItem& item) {
    const MathComponent* component = item.component();
    if (!component || component->tag() != MathKindTag::Glyph) return;
    if (std::get<std::unique_ptr<GlyphItem>>(component->kind)->mid != true) return;
    mids = true;
    set_target(item, height);
  };
  if (body_component && body_component->tag() == MathKindTag::Group) {
    // Direct children of the body are looked at, so a middle delimiter inside a nested group is
    // not claimed here.
    for (const MathItem& item : std::get<std::unique_ptr<MathGroupItem>>(body_component->kind)->items) claim(item);
  } else {
    claim(body);
  }
  auto delimiter = [&](const std::optional<MathItem>& item) -> SourceResult<void> {
    if (!item) return {};
    set_target(*item, height);
    // Reduced to one fragment, so a delimiter with side spaces still enters the list as a unit. An
    // absent delimiter adds nothing.
    MathFragment fragment = RUNEL_TRY(ctx.layout_into_fragment(*item, styles));
    ctx.push(std::move(fragment));
    return {};
  };
  RUNEL_TRY(delimiter(fenced.open));
  // Middle delimiters got their target after the first pass, so the body is laid out again to
  // stretch them and the kept fragments are dropped. Without any, the first result is reused.
  if (mids) {
    RUNEL_TRY(ctx.layout_items(body, styles));
  } else {
    for (MathFragment& fragment : kept) ctx.push(std::move(fragment));
  }
  return delimiter(fenced.close);
}

}  // namespace runel
