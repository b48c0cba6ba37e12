// Accents and over- and under-delimiters on a base, and over- and underlines.
#include <cmath>
#include <utility>

#include "math/layouts.h"
#include "math/metrics.h"
#include "runel/library/engine/engine.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/func.h"
#include "runel/library/layout/transform.h"
#include "runel/library/math/ir/payloads.h"
#include "runel/library/gen/text/text.gen.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/visualize/shape.h"
#include "runel/timing/timing.h"

namespace runel {

namespace {


// Returns null unless the item is a component holding a glyph. The pointer is borrowed from the
// item, and what is written through it takes effect only if it is written before the item is laid
// out.
GlyphItem* glyph_payload(const MathItem& item) {
  const MathComponent* component = item.component();
  if (!component || component->tag() != MathKindTag::Glyph) return nullptr;
  // The construct around a glyph fills in its request before laying it out.
  return std::get<std::unique_ptr<GlyphItem>>(const_cast<MathComponent*>(component)->kind).get();
}

// `font` is borrowed from the base fragment or from the context, so it must be used before the
// base is moved into a frame.
struct BaseFont {
  const FontInstance* font;
  Abs size;
};

// A base that is no glyph has no single font, so the context's stands in; a missing size comes
// from the styles.
BaseFont base_font(const MathFragment& base, MathContext& ctx, StyleChain styles) {
  const GlyphFragment* glyph = base.glyph();
  return {glyph ? &glyph->item.font : &ctx.font(), base.font_size().value_or(TextElem::resolved_size(styles))};
}

// A frame passes on the extents it recorded and not its own height. An accent on an accented base
// therefore still carries those of the innermost base. Fragments of other kinds give zeros.
std::pair<Abs, Abs> base_extents(const MathFragment& fragment) {
  if (const FrameFragment* frame = fragment.frame()) return {frame->base_ascent, frame->base_descent};
  if (fragment.glyph()) return {fragment.ascent(), fragment.descent()};
  return {};
}

}  // namespace

// The base comes first, because its width, height and font complete the accent's glyph request.
// The accent is then laid out and both go into one frame that keeps the base's baseline.
SourceResult<void> layout_accent(const MathAccentItem& accent, MathContext& ctx, StyleChain styles,
                                 const MathProperties& props) {
  TimingScope timing("math accent layout", props.span.raw());
  MathFragment base = RUNEL_TRY(ctx.layout_into_fragment(accent.base, styles));
  const MathComponent* base_component = accent.base.component();
  StyleChain base_styles = base_component ? base_component->styles : styles;
  BaseFont font = base_font(base, ctx, base_styles);
  const MathConstants& c = font.font->math();
  std::pair<Abs, Abs> attach = base.accent_attach();
  bool above = accent.position == 0;
  if (GlyphItem* glyph = glyph_payload(accent.accent)) {
    // Set only when the base rises above the font's threshold: an ascent of 8 against a threshold
    // of 7 sets it, 6 does not. It has to happen before the accent's layout below.
    if (above && base.ascent() > math_metrics::em_at(c.flattened_accent_base_height, font.size)) glyph->flac = true;
    if (glyph->stretch.horizontal) {
      // Fills in just what the request lacks; a target or font size already set is kept.
      if (!glyph->stretch.horizontal->target) glyph->stretch.horizontal->target = base.width();
      if (!glyph->stretch.horizontal->font_size) glyph->stretch.horizontal->font_size = font.size;
    }
  }
  MathFragment mark = RUNEL_TRY(ctx.layout_into_fragment(accent.accent, base_styles));
  Abs a = mark.accent_attach().first;
  Frame f = std::move(mark).into_frame();
  Abs b = above ? attach.first : attach.second;
  Abs base_width = base.width();
  Abs base_x;
  Abs mark_x;
  Abs width = base_width;
  if (!accent.enclosing) {
    // The attachment points are lined up and the width stays the base's, so a wide accent sticks
    // out. With b 5 and a 8 the accent starts at -3.
    mark_x = b - a;
  } else {
    // Here the frame grows to hold both. A base 10 wide attached at 5 under an accent 16 wide
    // attached at 8 gives m 3: the base moves to 3, the accent stays at 0, and 3 more on the right
    // make the width 16.
    Abs m = a - b;
    base_x = m.max(Abs::zero());
    mark_x = (-m).max(Abs::zero());
    width = m.max(Abs::zero()) + base_width + ((f.width() - a) - (base_width - b)).max(Abs::zero());
  }
  // Without a baseline the whole height counts as ascent, leaving no descent.
  Abs f_ascent = f.baseline().value_or(f.height());
  Abs f_descent = f.height() - f_ascent;
  Abs base_ascent = base.ascent();
  Abs base_height = base.height();
  Abs base_y;
  Abs mark_y;
  Abs height;
  if (above) {
    // The accent is raised by as much as the base exceeds the font's accent base height, and not
    // at all for lower bases. With an accent of height 2 and descent -5, a base ascent of 6 and a
    // limit of 4.5, the gap is 0.5 and the base starts at 2.5. The baselines then lie at 7 and
    // 8.5, which is a raise of 1.5.
    Abs gap = -f_descent - base_ascent.min(math_metrics::em_at(c.accent_base_height, font.size));
    base_y = f.height() + gap;
    height = f.height() + gap + base_height;
  } else {
    // Puts the accent's baseline on the base's bottom edge, so only its descent adds to the
    // height.
    mark_y = base_height - f_ascent;
    height = base_height + f_descent;
  }
  // Read now, since the base is moved into the frame a few lines below.
  Abs ic = base.italics_correction();
  bool text_like = !accent.enclosing && base.is_text_like();
  std::pair<Abs, Abs> extents = base_extents(base);
  Frame frame = Frame::soft(Size(width, height));
  frame.set_baseline(base_y + base_ascent);
  frame.push_frame(Point(base_x, base_y), std::move(base).into_frame());
  frame.push_frame(Point(mark_x, mark_y), std::move(f));
  FrameFragment out = FrameFragment::new_(props, styles, std::move(frame));
  out.base_ascent = extents.first;
  out.base_descent = extents.second;
  out.italics_correction = ic;
  out.accent_attach = attach;
  out.text_like = text_like;
  ctx.push(std::move(out));
  return {};
}

// Stacks body, gap, rule and extra space, downwards for an underline and upwards for an overline,
// with the rule's measures taken from the body's font.
SourceResult<void> layout_line(const MathLineItem& line, MathContext& ctx, StyleChain styles,
                               const MathProperties& props) {
  TimingScope timing("math line layout", props.span.raw());
  MathFragment body = RUNEL_TRY(ctx.layout_into_fragment(line.body, styles));
  const MathComponent* body_component = line.body.component();
  BaseFont font = base_font(body, ctx, body_component ? body_component->styles : styles);
  const MathConstants& c = font.font->math();
  bool below = line.position == 1;
  Abs t = math_metrics::em_at(below ? c.underbar_rule_thickness : c.overbar_rule_thickness, font.size);
  Abs g = math_metrics::em_at(below ? c.underbar_vertical_gap : c.overbar_vertical_gap, font.size);
  Abs e = math_metrics::em_at(below ? c.underbar_extra_descender : c.overbar_extra_ascender, font.size);
  Abs ic = body.italics_correction();
  bool text_like = body.is_text_like();
  Abs ascent = body.ascent();
  Abs body_height = body.height();
  // An underline leaves out the italics correction, as the slant it allows for is at the top of
  // the body.
  Abs width = below ? body.width() - ic : body.width();
  // Centre of the rule. With body height 10, gap 2, thickness 1 and extra 1, it is 12.5 below the
  // frame's top for an underline and 1.5 for an overline, whose body then starts at 4. The frame
  // is 14 high in both cases.
  Abs rule_y = below ? body_height + g + t * 0.5 : e + t * 0.5;
  Point body_pos = below ? Point() : Point(Abs::zero(), e + t + g);
  Frame frame = Frame::soft(Size(width, body_height + g + t + e));
  frame.set_baseline(below ? ascent : ascent + e + t + g);
  frame.push_frame(body_pos, std::move(body).into_frame());

  Paint fill = TextElem::get_fill(styles).as_decoration();
  Shape shape;
  shape.span = props.span;
  // A line has one paint only, so stroked text gets its rule as a rectangle, which can carry the
  // fill and the outline together.
  if (std::optional<Stroke> text_stroke = TextElem::get_stroke(styles)) {
    shape.geometry = Geometry::rect(Size(width, t));
    shape.fill = fill;
    shape.stroke = text_stroke->resolve(styles).unwrap_or_default();
    // A rectangle hangs from its top edge while a line is centred on its position. Half the
    // thickness is taken off so that both cover the same band, 12 to 13 in the underline example.
    frame.push(Point(Abs::zero(), rule_y - t * 0.5), FrameItem{std::move(shape)});
  } else {
    FixedStroke stroke = FixedStroke::default_();
    stroke.paint = fill;
    stroke.thickness = t;
    shape.geometry = Geometry::line(Point(width, Abs::zero()));
    shape.stroke = stroke;
    frame.push(Point(Abs::zero(), rule_y), FrameItem{std::move(shape)});
  }
  FrameFragment out = FrameFragment::new_(props, styles, std::move(frame));
  out.italics_correction = ic;
  out.text_like = text_like;
  ctx.push(std::move(out));
  return {};
}

}  // namespace runel

namespace runel {

namespace {

// One stroke through the body's centre, along its diagonal unless an angle says otherwise; the
// frame's origin is the line's midpoint.
SourceResult<Frame> draw_cancel_line(MathContext& ctx, const MathCancelItem& cancel, Size size, bool inverted,
                                     Span span) {
  // Measured from the vertical, as the line is drawn upright before it is turned: a body 3 wide
  // and 4 high gives about 36.9 degrees. Zero height with some width gives a right angle.
  Angle fallback = Angle::atan(size.x.to_raw() / size.y.to_raw());
  // An empty body divides zero by zero; the NaN becomes an upright line.
  if (!std::isfinite(fallback.to_rad())) fallback = Angle::zero();
  Angle angle = fallback;
  if (cancel.angle.is_custom()) {
    const CancelAngle& given = cancel.angle.custom_value();
    if (const Angle* fixed = given.as_angle()) {
      angle = *fixed;
    } else {
      const Func& func = *given.as_func();
      SharedVec<Arg> args;
      // The function receives the diagonal's angle and may build on it. Its own errors, and a
      // result that is no angle, are returned to the caller.
      args.push(Arg{std::nullopt, Spanned<Value>(Value(fallback), span), span});
      Context context(std::nullopt, std::nullopt);
      Value result = RUNEL_TRY(func.call_impl(ctx.engine, context, Args(span, std::move(args))));
      HintedResult<Angle> cast = FromValue<Angle>::from_value(std::move(result));
      if (cast.is_err()) return Err(cast.error().into_diagnostics(span));
      angle = cast.release_value();
    }
  }
  // Comes last, so given and computed angles are mirrored alike.
  if (inverted) angle = -angle;
  double diagonal = std::sqrt(size.x.to_raw() * size.x.to_raw() + size.y.to_raw() * size.y.to_raw());
  // The relative part is a share of the diagonal: for a 3 by 4 body, 100% plus 3 gives 5 + 3 = 8.
  Abs length = Abs::raw(math_metrics::finite(cancel.length.rel.get() * diagonal)) + cancel.length.abs;
  Frame frame = Frame::soft(size);
  Shape line;
  line.geometry = Geometry::line(Point(Abs::zero(), -length));
  line.stroke = cancel.stroke;
  line.span = span;
  // Starting half the length below the origin and running up by the full length centres the line
  // on the origin, so the rotation turns it about its midpoint.
  frame.push(Point(Abs::zero(), length * 0.5), FrameItem{std::move(line)});
  frame.transform(Transform::rotate(angle));
  return frame;
}

}  // namespace

SourceResult<void> layout_cancel(const MathCancelItem& cancel, MathContext& ctx, StyleChain styles,
                                 const MathProperties& props) {
  TimingScope timing("math cancel layout", props.span.raw());
  MathFragment body = RUNEL_TRY(ctx.layout_into_fragment(cancel.body, styles));
  Abs ic = body.italics_correction();
  std::pair<Abs, Abs> attach = body.accent_attach();
  bool text_like = body.is_text_like();
  Frame frame = std::move(body).into_frame();
  Size size = frame.size();
  // The line frames have their origin at the midpoint, so placing them here centres them on the
  // body. They are pushed after it and are drawn on top.
  Point center(size.x * 0.5, size.y * 0.5);
  Frame first = RUNEL_TRY(draw_cancel_line(ctx, cancel, size, cancel.inverted, props.span));
  frame.push_frame(center, std::move(first));
  if (cancel.cross) {
    Frame second = RUNEL_TRY(draw_cancel_line(ctx, cancel, size, true, props.span));
    frame.push_frame(center, std::move(second));
  }
  // The frame keeps the body's size and baseline, so longer strokes reach outside it without
  // moving the neighbours.
  FrameFragment out = FrameFragment::new_(props, styles, std::move(frame));
  out.italics_correction = ic;
  out.accent_attach = attach;
  out.text_like = text_like;
  ctx.push(std::move(out));
  return {};
}

}  // namespace runel
