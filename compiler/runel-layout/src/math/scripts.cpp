// Attachments as corner scripts or limits, primes, and radicals.
#include <cmath>
#include <utility>

#include "math/layouts.h"
#include "math/metrics.h"
#include "runel/layout/rect_shapes.h"
#include "runel/library/gen/math/equation.gen.h"
#include "runel/library/gen/text/text.gen.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/visualize/shape.h"
#include "runel/timing/timing.h"

namespace runel {

namespace {

// Shapes drawn about a line's centre: each item's top-left sits half the thickness above `at`;
// coordinates that are not numbers land at 0.
void push_shapes_lifted(Frame& frame, std::vector<Shape> shapes, Point at, Abs thickness, Span span) {
  double half = thickness.to_raw() * 0.5;
  if (!std::isfinite(half)) half = 0;
  double x = std::isfinite(at.x.to_raw()) ? at.x.to_raw() : 0;
  double y = at.y.to_raw() - half;
  if (!std::isfinite(y)) y = 0;
  for (Shape& shape : shapes) {
    shape.span = span;
    frame.push(Point(Abs::raw(x), Abs::raw(y)), FrameItem{std::move(shape)});
  }
}

// An absent attachment measures zero in all three, so maxima can include it without a check.
struct Metrics {
  Abs width;
  Abs ascent;
  Abs descent;
};

Metrics metrics_of(const std::optional<MathFragment>& fragment) {
  if (!fragment) return {};
  return {fragment->width(), fragment->ascent(), fragment->descent()};
}

// An absent item is a success with an empty result; only a failing layout of a present item is
// passed on as an error.
SourceResult<std::optional<MathFragment>> layout_optional(MathContext& ctx, const std::optional<MathItem>& item,
                                                          StyleChain styles) {
  if (!item) return std::optional<MathFragment>();
  MathFragment fragment = RUNEL_TRY(ctx.layout_into_fragment(*item, styles));
  return std::optional<MathFragment>(std::move(fragment));
}

// The pull of a corner script towards the base: the larger kern at the two heights where they meet.
Abs math_kern(const MathFragment& base, const std::optional<MathFragment>& script, Corner corner, Abs shift) {
  if (!script) return Abs::zero();
  bool top = corner == Corner::TopLeft || corner == Corner::TopRight;
  // At the top, `h1` is the base's top seen from the script's baseline and `h2` the script's
  // bottom seen from the base's baseline. At the bottom, `h1` is the script's top seen from the
  // base's baseline and `h2` the base's bottom seen from the script's. A base ascent of 8, a shift
  // of 4 and a script descent of 1 give 4 and 3.
  Abs h1 = top ? base.ascent() - shift : script->ascent() - shift;
  Abs h2 = top ? shift - script->descent() : shift - base.descent();
  // The script touches the base with its diagonally opposite corner. Adding 2 finds it only while
  // the four enumerators are numbered in order around the box.
  Corner opposite = static_cast<Corner>((static_cast<int>(corner) + 2) % 4);
  auto kern = [&](Abs h) { return kern_at_height(base, corner, h) + kern_at_height(*script, opposite, h); };
  return kern(h1).max(kern(h2));
}

// Moves the fragment out, so its metrics must have been taken before. An absent one is skipped.
void place(Frame& frame, std::optional<MathFragment>& fragment, Point pos) {
  if (fragment) frame.push_frame(pos, std::move(*fragment).into_frame());
}

}  // namespace

SourceResult<void> layout_scripts(const MathScriptsItem& scripts, MathContext& ctx, StyleChain styles,
                                  const MathProperties& props) {
  TimingScope timing("math scripts layout", props.span.raw());
  // The limits come before the base because a horizontally stretching base needs their width; the
  // corner scripts have no influence on the base and follow it.
  std::optional<MathFragment> t = RUNEL_TRY(layout_optional(ctx, scripts.t, styles));
  std::optional<MathFragment> b = RUNEL_TRY(layout_optional(ctx, scripts.b, styles));
  Abs limit_width = metrics_of(t).width.max(metrics_of(b).width);
  if (const MathComponent* component = scripts.base.component(); component && component->tag() == MathKindTag::Glyph) {
    // The base grows to its limits' width; the target is filled in here, before its layout.
    GlyphItem& glyph = *std::get<std::unique_ptr<GlyphItem>>(const_cast<MathComponent*>(component)->kind);
    // Only an unset target is filled, so a target that is already there wins over the limits'
    // width. The value is written into the item itself and stays there after this call.
    if (glyph.stretch.horizontal && !glyph.stretch.horizontal->target) glyph.stretch.horizontal->target = limit_width;
  }
  MathFragment base = RUNEL_TRY(ctx.layout_into_fragment(scripts.base, styles));
  std::optional<MathFragment> tl = RUNEL_TRY(layout_optional(ctx, scripts.tl, styles));
  std::optional<MathFragment> tr = RUNEL_TRY(layout_optional(ctx, scripts.tr, styles));
  std::optional<MathFragment> bl = RUNEL_TRY(layout_optional(ctx, scripts.bl, styles));
  std::optional<MathFragment> br = RUNEL_TRY(layout_optional(ctx, scripts.br, styles));

  const MathComponent* base_component = scripts.base.component();
  StyleChain base_styles = base_component ? base_component->styles : styles;
  const GlyphFragment* base_glyph = base.glyph();
  // Constants come from the font the base glyph was really set in, which may differ from the
  // context's current font. Bases that are not a single glyph use the latter.
  const FontInstance& font = base_glyph ? base_glyph->item.font : ctx.font();
  Abs s = base.font_size().value_or(TextElem::resolved_size(base_styles));
  const MathConstants& c = font.math();
  bool cramped = EquationElem::get_cramped(base_styles);
  bool text_like = base.is_text_like();

  Metrics mtl = metrics_of(tl), mtr = metrics_of(tr), mbl = metrics_of(bl), mbr = metrics_of(br);
  Metrics mt = metrics_of(t), mb = metrics_of(b);
  Abs shift_up;
  Abs shift_down;
  // One shift serves both upper corners, so the left and right superscripts share a baseline. It
  // starts from the font's standard value and is only raised: for a base that is not text-like it
  // follows the base's top, and each script's bottom must stay clear of the baseline. With a
  // standard shift of 4, a base ascent of 12 and a drop of 3 it becomes 9.
  if (tl || tr) {
    shift_up = math_metrics::em_at(cramped ? c.superscript_shift_up_cramped : c.superscript_shift_up, s);
    if (!text_like) shift_up = shift_up.max(base.ascent() - math_metrics::em_at(c.superscript_baseline_drop_max, s));
    Abs bottom_min = math_metrics::em_at(c.superscript_bottom_min, s);
    if (tl) shift_up = shift_up.max(mtl.descent + bottom_min);
    if (tr) shift_up = shift_up.max(mtr.descent + bottom_min);
    shift_up = shift_up.max(Abs::zero());
  }
  // The mirror image for subscripts: the shift follows the base's bottom, and grows until no
  // script's top rises above `top_max`. A script ascent of 6 with a maximum of 4 needs a shift of
  // at least 2.
  if (bl || br) {
    shift_down = math_metrics::em_at(c.subscript_shift_down, s);
    if (!text_like) shift_down = shift_down.max(base.descent() + math_metrics::em_at(c.subscript_baseline_drop_min, s));
    Abs top_max = math_metrics::em_at(c.subscript_top_max, s);
    if (bl) shift_down = shift_down.max(mbl.ascent - top_max);
    if (br) shift_down = shift_down.max(mbr.ascent - top_max);
    shift_down = shift_down.max(Abs::zero());
  }
  Abs gap_min = math_metrics::em_at(c.sub_superscript_gap_min, s);
  Abs bottom_max = math_metrics::em_at(c.superscript_bottom_max_with_subscript, s);
  // Widens the gap between a superscript and the subscript below it to `gap_min`. The superscript
  // is first raised until its bottom reaches `bottom_max`, and whatever is still lacking is split
  // evenly between both. With shifts 4 and 2, a superscript descent of 1, a subscript ascent of 5,
  // a minimum of 2 and a maximum of 3.5, the gap is 0; the raise is 0.5 and the rest 0.75, giving
  // shifts of 5.25 and 2.75 and a gap of 2.
  auto separate = [&](bool present, const Metrics& sup, const Metrics& sub) {
    if (!present) return;
    Abs gap = (shift_up - sup.descent) - (sub.ascent - shift_down);
    if (!(gap < gap_min)) return;
    Abs increase = gap_min - gap;
    Abs raise = (bottom_max - (shift_up - sup.descent)).max(Abs::zero()).min(increase);
    Abs rest = (increase - raise) * 0.5;
    shift_up += raise + rest;
    shift_down += rest;
  };
  // Both calls change the same two shifts. They only ever grow, so the right pair cannot undo the
  // gap made for the left one.
  separate(tl && bl, mtl, mbl);
  separate(tr && br, mtr, mbr);

  // Distance from the base's baseline to the limit's own. The larger of the two font minimums
  // wins: a base ascent of 7, a rise of 2, a gap of 1 and a limit descent of 3 give 7 + 4 = 11.
  Abs t_shift = t ? base.ascent() + math_metrics::em_at(c.upper_limit_baseline_rise_min, s).max(math_metrics::em_at(c.upper_limit_gap_min, s) + mt.descent)
                  : Abs::zero();
  Abs b_shift = b ? base.descent() + math_metrics::em_at(c.lower_limit_baseline_drop_min, s).max(math_metrics::em_at(c.lower_limit_gap_min, s) + mb.ascent)
                  : Abs::zero();
  Abs ascent = base.ascent();
  Abs descent = base.descent();
  if (tr) ascent = ascent.max(shift_up + mtr.ascent);
  if (tl) ascent = ascent.max(shift_up + mtl.ascent);
  if (t) ascent = ascent.max(t_shift + mt.ascent);
  if (br) descent = descent.max(shift_down + mbr.descent);
  if (bl) descent = descent.max(shift_down + mbl.descent);
  if (b) descent = descent.max(b_shift + mb.descent);

  // Limits are centred on the base, then the upper one moves right and the lower one left by half
  // the italics correction, following the slant. The values are overhangs past each side of the
  // base: a limit 14 wide on a base 10 wide with a correction of 2 sticks out 1 to the left and 3
  // to the right. A narrower limit can give negative values.
  Abs i = base.italics_correction();
  Abs h = i * 0.5;
  Abs base_width = base.width();
  Abs dt = (mt.width - base_width) * 0.5;
  Abs db = (mb.width - base_width) * 0.5;
  Abs t_left = t ? dt - h : Abs::zero();
  Abs t_right = t ? dt + h : Abs::zero();
  Abs b_left = b ? db + h : Abs::zero();
  Abs b_right = b ? db - h : Abs::zero();
  Abs sp = math_metrics::em_at(c.space_after_script, s);
  Abs kern_tl = math_kern(base, tl, Corner::TopLeft, shift_up);
  Abs kern_tr = math_kern(base, tr, Corner::TopRight, shift_up);
  Abs kern_bl = math_kern(base, bl, Corner::BottomLeft, shift_down);
  Abs kern_br = math_kern(base, br, Corner::BottomRight, shift_down);
  // Each total is the room a corner script takes beside the base, with the font's extra space on
  // its outer side. A negative kern lets the script reach into the base's box: a width of 5, a
  // space of 1 and a kern of -2 take up 4.
  Abs tl_total = tl ? mtl.width + sp + kern_tl : Abs::zero();
  Abs bl_total = bl ? mbl.width + sp + kern_bl : Abs::zero();
  Abs tr_total = tr ? mtr.width + sp + kern_tr : Abs::zero();
  // The right subscript alone is pulled back by the italics correction; its position below
  // subtracts the same amount, and the two must stay in step.
  Abs br_total = br ? mbr.width + sp + kern_br - i : Abs::zero();
  Abs left = t_left.max(b_left).max(tl_total).max(bl_total);
  Abs right = t_right.max(b_right).max(tr_total).max(br_total);

  Frame frame = Frame::soft(Size(left + base_width + right, ascent + descent));
  frame.set_baseline(ascent);
  // Read ahead of the call, because the order in which arguments are evaluated is unspecified and
  // the base is moved in one of them.
  Abs base_ascent = base.ascent();
  frame.push_frame(Point(left, ascent - base_ascent), std::move(base).into_frame());
  // Left scripts are placed from their outer edge inwards, so the extra space comes before them.
  // The wider of two left scripts starts at that space, and both end at the base, each adjusted by
  // its kern.
  place(frame, tl, Point(left - tl_total + sp, ascent - shift_up - mtl.ascent));
  place(frame, bl, Point(left - bl_total + sp, ascent + shift_down - mbl.ascent));
  place(frame, tr, Point(left + base_width + kern_tr, ascent - shift_up - mtr.ascent));
  place(frame, br, Point(left + base_width + kern_br - i, ascent + shift_down - mbr.ascent));
  place(frame, t, Point(left - t_left, ascent - t_shift - mt.ascent));
  place(frame, b, Point(left - b_left, ascent + b_shift - mb.ascent));
  ctx.push(FrameFragment::new_(props, base_styles, std::move(frame)));
  return {};
}

SourceResult<void> layout_radical(const MathRadicalItem& radical, MathContext& ctx, StyleChain styles,
                                  const MathProperties& props) {
  TimingScope timing("math radical layout", props.span.raw());
  MathFragment radicand_fragment = RUNEL_TRY(ctx.layout_into_fragment(radical.radicand, styles));
  Frame r = std::move(radicand_fragment).into_frame();
  const MathComponent* sign_component = radical.sign.component();
  StyleChain sign_styles = sign_component ? sign_component->styles : styles;
  // Finds the constants and the minimum gap for a given sign, and writes the sign's text size to
  // `s`. It runs once for the trial sign and once for the final one, since the glyph laid out
  // decides the font.
  auto gap_of = [&](const MathFragment& sign, Abs& s) {
    const GlyphFragment* glyph = sign.glyph();
    const FontInstance& font = glyph ? glyph->item.font : ctx.font();
    s = sign.font_size().value_or(TextElem::resolved_size(sign_styles));
    bool display = EquationElem::get_size(sign_styles) == MathSize::Display;
    return std::pair<const MathConstants*, Abs>(
        &font.math(), math_metrics::em_at(display ? font.math().radical_display_style_vertical_gap : font.math().radical_vertical_gap, s));
  };
  Abs s;
  {
    // The sign is laid out once just to learn its font and size, as the height to stretch to
    // depends on that font's gap and rule thickness. The trial fragment is dropped at the end of
    // the block.
    MathFragment trial = RUNEL_TRY(ctx.layout_into_fragment(radical.sign, styles));
    auto [c, g] = gap_of(trial, s);
    Abs t0 = math_metrics::em_at(c->radical_rule_thickness, s);
    if (sign_component && sign_component->tag() == MathKindTag::Glyph) {
      GlyphItem& glyph = *std::get<std::unique_ptr<GlyphItem>>(const_cast<MathComponent*>(sign_component)->kind);
      if (glyph.stretch.vertical && !glyph.stretch.vertical->target) {
        // The sign has to span the rule, the gap and the radicand: a thickness of 1, a height of
        // 20 and a gap of 2 ask for 23. A target that is already set is left alone.
        glyph.stretch.vertical->target = t0 + r.height() + g;
      }
    }
  }
  MathFragment sign = RUNEL_TRY(ctx.layout_into_fragment(radical.sign, styles));
  auto [c, g] = gap_of(sign, s);
  // The constants, and below them the paint and outline, are read while `sign` still holds its
  // glyph; it is moved into a frame right after.
  Abs t = math_metrics::em_at(c->radical_rule_thickness, s);
  Abs e = math_metrics::em_at(c->radical_extra_ascender, s);
  Abs kb = math_metrics::em_at(c->radical_kern_before_degree, s);
  Abs ka = math_metrics::em_at(c->radical_kern_after_degree, s);
  double ratio = c->radical_degree_bottom_raise;
  Paint paint = sign.glyph() ? sign.glyph()->item.fill.get() : TextElem::get_fill(sign_styles).as_decoration();
  std::optional<FixedStroke> outline = sign.glyph() ? sign.glyph()->item.stroke() : std::nullopt;
  Frame sign_frame = std::move(sign).into_frame();
  std::optional<Frame> index;
  if (radical.index) {
    MathFragment fragment = RUNEL_TRY(ctx.layout_into_fragment(*radical.index, styles));
    index = std::move(fragment).into_frame();
  }
  // A radicand without a baseline is treated as standing on its bottom edge.
  Abs r_ascent = r.baseline().value_or(r.height());
  // A sign taller than needed shares its surplus above and below the radicand, but the gap never
  // falls under the font's minimum. A sign 29 high with a thickness of 1, a radicand of 20 and a
  // minimum of 2 gives a gap of 5, leaving 3 below. At exactly 23 the gap is 2.
  Abs gap = g.max((sign_frame.height() - t - r.height() + g) * 0.5);
  Abs sign_ascent = r_ascent + gap + t;
  Abs descent = sign_frame.height() - sign_ascent;
  Abs ascent = sign_ascent + e;
  Abs space;
  Abs shift;
  if (index) {
    Abs i_ascent = index->baseline().value_or(index->height());
    space = kb + index->width() + ka;
    // The index's bottom is raised by a fraction of ascent minus descent, and its own descent is
    // added to reach its baseline. With 22, 8 and a ratio of 0.6 the bottom sits 8.4 above the
    // baseline. The ascent may grow only afterwards, as the raise is based on the value without
    // the index.
    shift = (ascent - descent) * ratio + (index->height() - i_ascent);
    ascent = ascent.max(shift + i_ascent);
  }
  // The kerns can outweigh the index's width and make `space` negative. The sign then stays at 0
  // and the index is moved right by the same amount instead, which keeps their distance: a kern
  // before of 1, a width of 2 and a kern after of -5 put the index at 3.
  Abs sign_x = space.max(Abs::zero());
  Abs radicand_x = sign_x + sign_frame.width();
  Abs radicand_y = ascent - r_ascent;
  Frame frame = Frame::soft(Size(radicand_x + r.width(), ascent + descent));
  frame.set_baseline(ascent);
  if (index) {
    Abs i_ascent = index->baseline().value_or(index->height());
    frame.push_frame(Point(kb - space.min(Abs::zero()), ascent - i_ascent - shift), std::move(*index));
  }
  frame.push_frame(Point(sign_x, radicand_y - gap - t), std::move(sign_frame));
  // The centre line of the rule, whose top edge is level with the top of the sign's frame.
  Point rule_at(radicand_x, radicand_y - gap - t * 0.5);
  if (outline) {
    // An outlined sign outlines its rule too, except where the rule meets the sign.
    Sides<std::optional<FixedStroke>> sides(std::nullopt, outline, outline, outline);
    std::vector<Shape> shapes = rect_shapes(Size(r.width(), t), Corners<Rel<Abs>>::splat(Rel<Abs>()), paint, sides);
    push_shapes_lifted(frame, std::move(shapes), Point(rule_at.x, rule_at.y), t, props.span);
  } else {
    // A stroked line lies centred on its position, so `rule_at` is used as it is, while the
    // rectangle above has to be lifted by half the thickness.
    Shape rule;
    rule.span = props.span;
    rule.geometry = Geometry::line(Point(r.width(), Abs::zero()));
    FixedStroke stroke = FixedStroke::default_();
    stroke.paint = paint;
    stroke.thickness = t;
    rule.stroke = stroke;
    frame.push(rule_at, FrameItem{std::move(rule)});
  }
  // The radicand is moved last because the rule's length is still read from it.
  frame.push_frame(Point(radicand_x, radicand_y), std::move(r));
  ctx.push(FrameFragment::new_(props, styles, std::move(frame)));
  return {};
}

}  // namespace runel

namespace runel {

SourceResult<void> layout_primes(const MathPrimesItem& primes, MathContext& ctx, StyleChain styles,
                                 const MathProperties& props) {
  TimingScope timing("math primes layout", props.span.raw());
  // Every prime is a copy in the frame: past this many the count is a mistake, not a formula.
  constexpr uint64_t kMaxPrimes = 4096;
  if (primes.count > kMaxPrimes) {
    return Err(Diagnostics{CompilerDiagnostic::error_at_str(props.span, "too many primes (at most 4096)")});
  }
  std::optional<GlyphFragment> glyph = glyph_fragment(ctx, styles, "\u2032", MathClass::Normal, props.span);
  // With no font at all the primes are left out and the call still succeeds.
  if (!glyph) return {};
  Frame prime = MathFragment(std::move(*glyph)).into_frame();
  Abs w = prime.width();
  // Each prime starts half a width after the one before, so the last ends at (count + 1) / 2
  // widths. Three primes 4 wide start at 0, 2 and 4 and fill 8.
  Frame frame = Frame::soft(Size(w * (static_cast<double>(primes.count) + 1.0) * 0.5, prime.height()));
  frame.set_baseline(prime.baseline().value_or(prime.height()));
  for (uint64_t k = 0; k < primes.count; k++) frame.push_frame(Point(w * (static_cast<double>(k) * 0.5), Abs::zero()), prime);
  ctx.push(FrameFragment::new_(props, styles, std::move(frame)));
  return {};
}

}  // namespace runel
