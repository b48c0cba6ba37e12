/*
 * Turns the items of a resolved equation into fragments appended to the one list a MathContext
 * holds. Control runs from layout_into_fragment through layout_items, which settles the math font,
 * and layout_item, which adds spacing and counts nesting, to layout_kind, which picks the layout
 * for a component's tag. Those layouts can call back into the same context for their children. A
 * caller that needs a sub-result for itself notes the length of the list first and afterwards
 * takes off what was added. Failures come back as SourceResult errors and end the walk.
 */
#include "math/context.h"

#include <cmath>
#include <string>
#include <utility>

#include "inline/box.h"
#include "math/layouts.h"
#include "math/run.h"
#include "runel/layout/flow.h"
#include "runel/layout/font_lookup.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/sink.h"
#include "runel/library/gen/math/equation.gen.h"
#include "runel/library/gen/text/text.gen.h"
#include "runel/library/layout/fragment.h"
#include "runel/library/layout/regions.h"
#include "runel/library/math/families.h"
#include "runel/library/text/text_styles.h"
#include "runel/timing/timing.h"

namespace runel {

namespace {

// Items nest as deeply as their content: past this many nested layouts the equation fails with an
// error instead of running out of stack.
constexpr size_t kMaxLayoutDepth = 256;

// Holds one nesting level for the lifetime of a scope, so each return from layout_item, an error
// included, gives the level back. Copying is barred because a second destructor would decrement
// the same counter again.
struct DepthGuard {
  explicit DepthGuard(size_t& depth) : m_depth(depth) { m_depth++; }
  ~DepthGuard() { m_depth--; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  // A reference to the context's own counter, so the context must outlive the guard.
  size_t& m_depth;
};

// Components carry a chain of their own; spacing, spaces and tags take the chain of what surrounds
// them.
StyleChain chain_of(const MathItem& item, StyleChain fallback) {
  const MathComponent* component = item.component();
  return component ? component->styles : fallback;
}

// A zero width pushes nothing. That matters to layout_into_fragment, which counts fragments: a
// component whose side space is zero can still come back as its single fragment instead of being
// wrapped in a frame.
void push_space(MathContext& ctx, Em em, StyleChain styles) {
  Abs width = math_em(em, styles);
  if (!width.is_zero()) ctx.push(MathFragment::space(width));
}

// A nested group is one atom of its own class that keeps the metrics scripts and accents read.
SourceResult<void> layout_group(MathContext& ctx, const MathItem& item, const MathComponent& component) {
  // This does not recurse into the same group again: layout_items opens a group itself and lays
  // out its children one by one.
  MathFragment inner = RUNEL_TRY(ctx.layout_into_fragment(item, component.styles));
  // Both metrics are read before the fragment is consumed by into_frame, and are then set by hand
  // on the new frame fragment.
  Abs ic = inner.italics_correction();
  std::pair<Abs, Abs> attach = inner.accent_attach();
  FrameFragment frame = FrameFragment::new_(component.props, component.styles, std::move(inner).into_frame());
  frame.italics_correction = ic;
  frame.accent_attach = attach;
  ctx.push(std::move(frame));
  return {};
}

SourceResult<void> layout_lines_item(MathContext& ctx, const MathLinesItem& lines, const MathComponent& component) {
  MathRunFrameBuilder builder = RUNEL_TRY(layout_lines(lines.rows, ctx, component.styles));
  Frame frame = std::move(builder).build(false);
  // The baseline is measured from the top, and the math axis lies above it. With a height of 20pt
  // and an axis height of 2.5pt the baseline goes to 12.5pt, which puts the axis at 10pt, the
  // middle of the rows.
  if (lines.center_on_axis) {
    frame.set_baseline(frame.height() * 0.5 + math_em(ctx.font().math().axis_height, component.styles));
  }
  ctx.push(FrameFragment::new_(component.props, component.styles, std::move(frame)));
  return {};
}

SourceResult<void> layout_external(MathContext& ctx, const MathExternalItem& external, const MathComponent& component) {
  // One region with neither a backlog nor a repeating last height, so the content has nowhere to
  // break to and yields a single frame.
  Regions regions{ctx.region, ctx.region.y, ctx.expand, {}, std::nullopt};
  Fragment fragment =
      RUNEL_TRY(flow::layout_fragment(ctx.engine, external.content, external.locator, component.styles, regions));
  Frame frame = std::move(fragment).into_frame();
  // Content that brings its own baseline keeps it; anything else is centred on the axis in the
  // same way as centred rows.
  if (!frame.baseline()) {
    frame.set_baseline(frame.height() * 0.5 + math_em(ctx.font().math().axis_height, component.styles));
  }
  ctx.push(FrameFragment::new_(component.props, component.styles, std::move(frame)));
  return {};
}

SourceResult<void> layout_kind(MathContext& ctx, const MathItem& item, const MathComponent& component) {
  StyleChain styles = component.styles;
  const MathProperties& props = component.props;
  // The tag and the alternative held in the variant must agree, since std::get throws on a
  // mismatch. A new kind needs its case here with exactly the pointer type the variant stores.
  switch (component.tag()) {
    case MathKindTag::Group: return layout_group(ctx, item, component);
    case MathKindTag::Lines:
      return layout_lines_item(ctx, *std::get<std::unique_ptr<MathLinesItem>>(component.kind), component);
    case MathKindTag::Radical:
      return layout_radical(*std::get<std::unique_ptr<MathRadicalItem>>(component.kind), ctx, styles, props);
    case MathKindTag::Fenced:
      return layout_fenced(*std::get<std::unique_ptr<MathFencedItem>>(component.kind), ctx, styles, props);
    case MathKindTag::Fraction:
      return layout_fraction(*std::get<std::unique_ptr<MathFractionItem>>(component.kind), ctx, styles, props);
    case MathKindTag::SkewedFraction:
      return layout_skewed_fraction(*std::get<std::unique_ptr<MathSkewedFractionItem>>(component.kind), ctx, styles,
                                    props);
    case MathKindTag::Scripts:
      return layout_scripts(*std::get<std::unique_ptr<MathScriptsItem>>(component.kind), ctx, styles, props);
    case MathKindTag::Text:
      return layout_text(*std::get<std::unique_ptr<MathTextItem>>(component.kind), ctx, styles, props);
    case MathKindTag::Number:
      layout_number(*std::get<std::unique_ptr<MathNumberItem>>(component.kind), ctx, styles, props);
      return {};
    case MathKindTag::Glyph:
      layout_glyph(*std::get<std::unique_ptr<GlyphItem>>(component.kind), ctx, styles, props);
      return {};
    // The frame is pushed as it comes: unlike external content, a box gets no baseline from here.
    case MathKindTag::Box: {
      const MathBoxItem& box = *std::get<std::unique_ptr<MathBoxItem>>(component.kind);
      Frame frame = RUNEL_TRY(layout_box(ctx.engine, box.elem, box.locator, styles, ctx.region));
      ctx.push(FrameFragment::new_(props, styles, std::move(frame)));
      return {};
    }
    // Nothing is pushed and the result is a success, so the rest of the equation is laid out
    // around the gap, with the warning as the one trace.
    case MathKindTag::Html: {
      const MathHtmlItem& html = *std::get<std::unique_ptr<MathHtmlItem>>(component.kind);
      ctx.engine.sink.warn(CompilerDiagnostic::warning_at(html.elem.span(),
                                                          SharedString("MathML element was ignored during paged export")));
      return {};
    }
    case MathKindTag::External:
      return layout_external(ctx, *std::get<std::unique_ptr<MathExternalItem>>(component.kind), component);
    // Laid out by their own layouts once those exist.
    case MathKindTag::Table:
      // The custom deleter is part of the stored pointer type, so it has to be named for std::get
      // to find the alternative.
      return layout_table(*std::get<std::unique_ptr<MathTableItem, ItemDelete>>(component.kind), ctx, styles, props);
    case MathKindTag::Accent:
      return layout_accent(*std::get<std::unique_ptr<MathAccentItem>>(component.kind), ctx, styles, props);
    case MathKindTag::Cancel:
      return layout_cancel(*std::get<std::unique_ptr<MathCancelItem, ItemDelete>>(component.kind), ctx, styles, props);
    case MathKindTag::Line:
      return layout_line(*std::get<std::unique_ptr<MathLineItem>>(component.kind), ctx, styles, props);
    case MathKindTag::Primes:
      return layout_primes(*std::get<std::unique_ptr<MathPrimesItem>>(component.kind), ctx, styles, props);
  }
  return {};
}

}  // namespace

Abs math_em(Em em, StyleChain styles) {
  Abs value = em.at(TextElem::resolved_size(styles));
  return std::isfinite(value.to_raw()) ? value : Abs::zero();
}

// Families are tried in the order of the chain, and one that yields no font is passed over.
// Variant, variations and size are the same for each try.
SourceResult<FontInstance> select_math_font(Engine& engine, StyleChain styles, Span span) {
  FontVariant variant = text::variant(styles);
  Abs size = TextElem::resolved_size(styles);
  FontVariations variations = TextElem::get_variations(styles);
  if (engine.world) {
    FontFamilies families = math::families(styles);
    while (const FontFamily* family = families.next()) {
      if (std::optional<FontInstance> font = lookup_math_family_font(*engine.world, *family, variant, variations, size)) {
        return std::move(*font);
      }
    }
  }
  // Reached when no family loads and also when the engine has no world to look fonts up in.
  return Err(Diagnostics{CompilerDiagnostic::error_at_str(span, "no font could be found")});
}

// The percentages belong to one font, so this style has to be built anew whenever the font
// changes, as layout_items does for a child set in other families.
Styles script_scale_styles(const FontInstance& font) {
  const MathConstants& constants = font.math();
  return Styles::from(EquationElem::set_script_scale(ScriptScale{static_cast<int16_t>(constants.script_percent_scale_down),
                                                                 static_cast<int16_t>(constants.script_script_percent_scale_down)}));
}

// Moves the tail out and then erases the emptied slots. With five fragments and a start of 3, two
// are returned and three stay; a start equal to the length gives an empty vector. A start beyond
// the length is not allowed.
std::vector<MathFragment> MathContext::take_from(size_t start) {
  std::vector<MathFragment> taken(std::make_move_iterator(fragments.begin() + static_cast<std::ptrdiff_t>(start)),
                                  std::make_move_iterator(fragments.end()));
  fragments.erase(fragments.begin() + static_cast<std::ptrdiff_t>(start), fragments.end());
  return taken;
}

SourceResult<void> MathContext::layout_item(const MathItem& item, StyleChain styles) {
  switch (item.kind()) {
    case MathItem::Kind::Spacing: {
      // An explicit spacing is pushed even at zero width, unlike in push_space. A non-finite width
      // becomes zero so that it can't spread into the sizes of frames.
      Abs width = item.spacing()->width();
      push(MathFragment::space(std::isfinite(width.to_raw()) ? width : Abs::zero()));
      return {};
    }
    case MathItem::Kind::Space: push_space(*this, font().math().space_width, styles); return {};
    case MathItem::Kind::Tag: push(MathFragment::tag(*item.tag())); return {};
    // Neither produces a fragment at this level.
    case MathItem::Kind::Linebreak:
    case MathItem::Kind::AlignPoint: return {};
    case MathItem::Kind::Component: break;
  }
  const MathComponent& component = *item.component();
  // Items that are not components have returned by now, as they have no nested layout to count.
  DepthGuard guard(depth);
  // The count already includes this item, so 256 nested components pass and the 257th fails.
  if (depth > kMaxLayoutDepth) {
    return Err(HintedString::new_("maximum layout depth exceeded")
                   .and_hint_str("try to reduce the amount of nesting in your layout")
                   .into_diagnostics(component.props.span));
  }
  const MathProperties& props = component.props;
  // The spaces are fragments of their own on either side of the body, so the push order is the
  // visual order. The drop flag affects the left side alone.
  if (props.lspace && !props.drop_lspace) push_space(*this, *props.lspace, component.styles);
  RUNEL_TRY(layout_kind(*this, item, component));
  if (props.rspace) push_space(*this, *props.rspace, component.styles);
  return {};
}

SourceResult<void> MathContext::layout_items(const MathItem& item, StyleChain styles) {
  StyleChain current = chain_of(item, styles);
  // The families that the current font stands for; children are compared with these, not with each
  // other.
  FontList reference = TextElem::get_font(current);
  const MathComponent* component = item.component();
  auto one = [&](const MathItem& child) -> SourceResult<void> {
    StyleChain chain = chain_of(child, current);
    // The same link means the same styles, which spares the comparison of families.
    if (chain.same_link(current)) return layout_item(child, chain);
    FontList families = TextElem::get_font(chain);
    if (families == reference) return layout_item(child, chain);
    const MathComponent* child_component = child.component();
    Span span = child_component ? child_component->props.span : Span::detached();
    FontInstance font = RUNEL_TRY(select_math_font(engine, chain, span));
    Styles scale = script_scale_styles(font);
    // Layouts read the last font as the current one, so it must be in place before the child
    // starts. The result is kept in a variable, not passed to RUNEL_TRY, so that the font is
    // popped after a failure too.
    fonts.push_back(std::move(font));
    SourceResult<void> result = layout_item(child, chain.chain(scale));
    fonts.pop_back();
    return result;
  };
  // A group is opened in place: its own side spaces are not added here, which is left to
  // layout_item when the group was reached through it.
  if (component && component->tag() == MathKindTag::Group) {
    for (const MathItem& child : std::get<std::unique_ptr<MathGroupItem>>(component->kind)->items) RUNEL_TRY(one(child));
    return {};
  }
  return one(item);
}

SourceResult<MathFragment> MathContext::layout_into_fragment(const MathItem& item, StyleChain styles) {
  size_t start = fragments.size();
  RUNEL_TRY(layout_items(item, styles));
  // A lone fragment is returned unwrapped, so a glyph stays a glyph and keeps its metrics.
  if (fragments.size() == start + 1) {
    MathFragment only = std::move(fragments.back());
    fragments.pop_back();
    return only;
  }
  std::vector<MathFragment> taken = take_from(start);
  // Stays true unless an extended glyph or a frame that isn't text-like turns up, so an item
  // without fragments gives an empty frame that counts as text-like.
  bool text_like = true;
  for (const MathFragment& fragment : taken) {
    if (const GlyphFragment* glyph = fragment.glyph(); glyph && glyph->extended) text_like = false;
    if (const FrameFragment* frame = fragment.frame(); frame && !frame->text_like) text_like = false;
  }
  StyleChain chain = chain_of(item, styles);
  // The merged frame gets default properties for the chain, not those of the item; layout_group
  // puts the group's own properties on afterwards.
  FrameFragment frame = FrameFragment::new_(MathProperties::default_(chain), chain, fragments_into_frame(std::move(taken)));
  frame.text_like = text_like;
  return MathFragment(std::move(frame));
}

}  // namespace runel
