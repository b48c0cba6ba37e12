/*
 * Lays out display equations as frames spread over regions, and inline equations as pieces for a
 * paragraph. Both routes start in prepare, which selects the font, derives its script scale and
 * resolves the body, and then run a MathContext over the result. The block route caches the rows
 * without their number, divides them over the regions and attaches the number to the regions'
 * frames. The inline route trims the height of its frames so that they disturb the line spacing
 * less. A Prepared must stay at its address while its style chain is in use.
 */
#include "math/equation.h"

#include <cmath>
#include <utility>

#include "layout_memo.h"
#include "math/context.h"
#include "math/run.h"
#include "runel/layout/flow.h"
#include "runel/layout/layout_keys.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/realize_mode.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/align.gen.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/math/equation.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/gen/text/text.gen.h"
#include "runel/library/introspection/counter.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/layout/align.h"
#include "runel/library/math/ir/resolver.h"
#include "runel/library/text/text_elem.h"
#include "runel/timing/timing.h"

namespace runel {

namespace {

// The font is used all the same: this adds a warning to the sink and layout goes on.
void warn_if_not_math_font(const FontInstance& font, Engine& engine, Span span) {
  if (font.font().info().flags.has(FontFlags::kMath)) return;
  engine.sink.warn(CompilerDiagnostic::warning_at(span, SharedString("current font is not designed for math"))
                       .and_hint_str("rendering may be poor"));
}

// What both entries share: the font, its script scale, the resolved body and a context over them.
struct Prepared {
  // Declared first and so destroyed last: the root, resolved with these arenas, is gone before
  // they are.
  RealizeArenas arenas;
  Styles scale;
  // A chain links to its outer chain by address: the outer one is kept here, beside it.
  StyleChain outer;
  StyleChain styles;
  std::optional<MathItem> root;

  Prepared() = default;
  // A copy's `styles` would still point at the original's `outer`.
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;
};

// Fills the caller's object in place, because the chain refers to members of that object and it
// can't be copied or moved. On an error the root stays empty, so callers must return before they
// read it.
SourceResult<FontInstance> prepare(Prepared& out, const Content& elem, Engine& engine, const Locator& locator,
                                   StyleChain styles) {
  FontInstance font = RUNEL_TRY(select_math_font(engine, styles, elem.span()));
  warn_if_not_math_font(font, engine, elem.span());
  // The order matters: the scale has to be set before the chain is built over it, and the chain
  // has to be complete before the body is resolved with it.
  out.scale = script_scale_styles(font);
  out.outer = styles;
  out.styles = out.outer.chain(out.scale);
  out.root = RUNEL_TRY(resolve_equation(elem, engine, locator, out.arenas, out.styles));
  return font;
}

bool is_lines(const MathItem& item) {
  const MathComponent* component = item.component();
  return component && component->tag() == MathKindTag::Lines;
}

// Values copied from a row, so that they can still be read once building has consumed its frame.
// The baseline is measured from the top of the row.
struct RowMetrics {
  Size size;
  Point pos;
  Abs baseline;
};

// Widens the equation to the region, makes room above or below where the number is taller than the
// row it sits on, and places the number by baseline or by centre.
Frame attach_equation_number(MathRunFrameBuilder builder, Frame number, Axes<AxisAlignment> number_align,
                             AxisAlignment equation_align, Abs region_width, Abs full_number_width) {
  auto metrics = [](const std::pair<Frame, Point>& row) {
    return RowMetrics{row.first.size(), row.second, row.first.baseline().value_or(row.first.height())};
  };
  // Stands in for a builder without rows, so an empty equation can still carry a number.
  RowMetrics first{builder.size, Point(), Abs::zero()};
  RowMetrics last = first;
  if (!builder.frames.empty()) {
    first = metrics(builder.frames.front());
    last = metrics(builder.frames.back());
  }
  bool multi = builder.frames.size() >= 2;
  Frame equation = std::move(builder).build(true);
  // In an unbounded region the number's width is reserved on both sides, which keeps a centred
  // equation centred: an equation of 100pt and a full number width of 20pt give 140pt.
  Abs width = std::isfinite(region_width.to_raw()) ? region_width : equation.width() + full_number_width * 2.0;
  Abs number_baseline = number.baseline().value_or(number.height());
  Point offset;
  Axes<AxisAlignment> align{equation_align, AxisAlignment::Start};
  // Beside several rows a centred number belongs to the block as a whole, so the height is the
  // larger of the two and no baselines are matched.
  if (number_align.y == AxisAlignment::Center && multi) {
    align.y = AxisAlignment::Center;
    offset = equation.resize(Size(width, equation.height().max(number.height())), align);
  } else {
    Abs above;
    Abs below;
    // A single row is both first and last, so it may need room on both sides. Take a number 12pt
    // high with its baseline at 9pt, and a row 10pt high with its baseline at 7pt: 2pt are added
    // above, and nothing below, as both descents are 3pt.
    if (!multi || number_align.y == AxisAlignment::Start) above = (number_baseline - first.baseline).max(Abs::zero());
    if (!multi || number_align.y == AxisAlignment::End) {
      below = ((number.height() - number_baseline) - (last.size.y - last.baseline)).max(Abs::zero());
    }
    offset = equation.resize(Size(width, equation.height() + above + below), align);
    // Aligning to the start leaves the added room at the bottom, so the content is moved down by
    // the part meant for above. The offset has to follow, because the number's position is
    // computed from it.
    equation.translate(Point(Abs::zero(), above));
    offset.y += above;
  }
  AxisAlignment number_x = number_align.x;
  // With equation and number on the same side, the equation gives way by the number's width and
  // its gap; otherwise they would overlap.
  if (equation_align == AxisAlignment::Start && number_x == AxisAlignment::Start) {
    equation.translate(Point(full_number_width, Abs::zero()));
  } else if (equation_align == AxisAlignment::End && number_x == AxisAlignment::End) {
    equation.translate(Point(-full_number_width, Abs::zero()));
  }
  Abs x = number_x == AxisAlignment::End ? equation.width() - number.width() : Abs::zero();
  Abs y;
  if (number_align.y == AxisAlignment::Start || (number_align.y == AxisAlignment::Center && !multi)) {
    // Puts the number's baseline on that of the first row. In the example of 2pt added above, this
    // gives 2 + 7 - 9 = 0, the top of the frame.
    y = offset.y + first.pos.y + first.baseline - number_baseline;
  } else if (number_align.y == AxisAlignment::End) {
    y = offset.y + last.pos.y + last.baseline - number_baseline;
  } else {
    y = (equation.height() - number.height()) * 0.5;
  }
  // Pushed last, since the translations above would otherwise move the number along with the
  // equation.
  equation.push_frame(Point(x, y), std::move(number));
  return equation;
}

// The rows over the regions: a row that does not fit goes to the next region while one can take
// it, and no row is ever dropped.
std::vector<MathRunFrameBuilder> distribute_rows(MathRunFrameBuilder full, Regions regions) {
  std::vector<MathRunFrameBuilder> out;
  auto& rows = full.frames;
  size_t i = 0;
  while (i < rows.size()) {
    // Vertical positions are counted from the first row of each region, while horizontal ones stay
    // as they were, so alignment across rows survives the split.
    Point origin = rows[i].second;
    MathRunFrameBuilder region;
    Abs height;
    bool can_break = !regions.backlog.empty() || regions.last.has_value();
    for (; i < rows.size(); i++) {
      Abs y = rows[i].second.y - origin.y;
      Abs bottom = y + rows[i].first.height();
      // A row that doesn't fit is still placed here when there is no way on. With rows ending at
      // 10, 24 and 38pt and regions 25pt high, the first two stay and the third starts the next
      // region at 0. A region can also end up empty, when its very first row is sent on.
      if (!regions.size.y.fits(bottom) && (regions.may_progress() || (can_break && !region.frames.empty()))) break;
      height = height.max(bottom);
      region.frames.emplace_back(std::move(rows[i].first), Point(rows[i].second.x, y));
    }
    // The width of the whole equation is kept even where the rows of this region are narrower.
    region.size = Size(full.size.x, height);
    out.push_back(std::move(region));
    regions.next();
  }
  // An equation without rows still yields one builder, and so one frame.
  if (out.empty()) out.emplace_back();
  return out;
}

// The rows of a block equation as laid out before its number, with the font they were set in:
// the next iteration, which mostly changes only the number, takes them as they were.
struct EquationBody {
  // Kept with the rows because a cache hit skips prepare, and the block entry needs the font to
  // rebuild the script scale.
  FontInstance font;
  MathRunFrameBuilder rows;
};

// Never destroyed: it stays registered for eviction until the process ends.
LayoutCache<EquationBody>& equation_body_cache() {
  static auto* const cache = new LayoutCache<EquationBody>("layout_equation_body");
  return *cache;
}

SourceResult<EquationBody> layout_equation_body(const Content& elem, Engine& engine, const Locator& locator,
                                                StyleChain styles, Size region) {
  // The closure works with the engine and locator it is handed, not with the outer ones. The
  // element, styles and region form the key, so the body must not depend on other arguments.
  return memoized_layout(
      equation_body_cache(), block_key(elem, styles, region, Axes<bool>(false, false)), engine, &locator,
      [&](Engine& tracked, const Locator& linked) -> SourceResult<EquationBody> {
        Prepared prepared;
        FontInstance font = RUNEL_TRY(prepare(prepared, elem, tracked, linked, styles));
        // The context gets a copy of the font, which leaves this one free to be moved into the
        // result.
        MathContext ctx(tracked, font, region);
        const MathItem& root = *prepared.root;
        MathRunFrameBuilder rows;
        // Calling layout_lines directly keeps the rows apart, so they can be divided over regions;
        // going through the context would merge them into one frame.
        if (is_lines(root)) {
          const MathComponent& component = *root.component();
          rows = RUNEL_TRY(
              layout_lines(std::get<std::unique_ptr<MathLinesItem>>(component.kind)->rows, ctx, component.styles));
        } else {
          RUNEL_TRY(ctx.layout_items(root, prepared.styles));
          rows = MathRunFrameBuilder::from(fragments_into_frame(ctx.take_from(0)));
        }
        return EquationBody{std::move(font), std::move(rows)};
      });
}

}  // namespace

SourceResult<Fragment> layout_equation_block(const Content& elem, Engine& engine, Locator locator, StyleChain styles,
                                             Regions regions) {
  TimingScope timing("layout_equation_block", elem.span().raw());
  // The height passed is the full one, not what the first region has left. That remainder matters
  // in distribute_rows alone, so a change in it doesn't alter the cache key.
  EquationBody body = RUNEL_TRY(layout_equation_body(elem, engine, locator, styles, Size(regions.size.x, regions.full)));
  Styles scale = script_scale_styles(body.font);
  // The chain used for the body ended with its closure, so it is rebuilt from the font that came
  // with the rows.
  StyleChain chain = styles.chain(scale);
  MathRunFrameBuilder full = std::move(body.rows);
  std::vector<MathRunFrameBuilder> builders;
  if (BlockElem::get_breakable(chain)) {
    builders = distribute_rows(std::move(full), regions);
  } else {
    builders.push_back(std::move(full));
  }

  const EquationElem& equation = unpack<EquationElem>(elem);
  std::optional<Numbering> numbering = equation.numbering_with(chain);
  std::vector<Frame> frames;
  if (!numbering) {
    for (MathRunFrameBuilder& builder : builders) frames.push_back(std::move(builder).build(true));
    return Fragment(std::move(frames));
  }
  // The counter is displayed as of this place, so a numbered equation must carry a location by
  // now; an unnumbered one has already returned.
  Location location = *elem.header().location;
  Counter counter(CounterKey::selector(Selector::elem(EquationElem::vtable())));
  Content number = RUNEL_TRY(counter.display_at(engine, location, chain, *numbering, elem.span()));
  if (number.span().is_detached()) number = std::move(number).spanned(elem.span());
  SplitLocator split = locator.split();
  // The number gets one region that does not expand, so its frame keeps its own width for the
  // calculation below.
  Regions single{Size(regions.size.x, regions.full), regions.full, Axes<bool>(false, false), {}, std::nullopt};
  Fragment number_fragment = RUNEL_TRY(flow::layout_fragment(engine, number, split.next(0), chain, single));
  Frame number_frame = std::move(number_fragment).into_frame();
  // Half an em separates number and equation: a number 15pt wide in 10pt text takes 20pt.
  Abs full_number_width = number_frame.width() + math_em(Em(0.5), chain);

  EquationNumberAlign given = equation.number_align_with(chain);
  EquationNumberAlign normalized =
      EquationNumberAlign::both(given.x().value_or(OuterHAlignment::End), given.y().value_or(VAlignment::Horizon));
  Axes<AxisAlignment> number_align = normalized.resolve(chain);
  AxisAlignment equation_align = AlignElem::get_alignment(chain).resolve(chain).x;
  for (MathRunFrameBuilder& builder : builders) {
    // A region that received no row shows no number, unless it is the only one, where the number
    // would otherwise be lost.
    if (builder.frames.empty() && builders.size() > 1) {
      frames.push_back(std::move(builder).build(true));
      continue;
    }
    // The number's frame is copied for each region, so each part of a broken equation shows the
    // same number, placed by the rows of that part.
    frames.push_back(attach_equation_number(std::move(builder), number_frame, number_align, equation_align,
                                            regions.size.x, full_number_width));
  }
  return Fragment(std::move(frames));
}

SourceResult<std::vector<InlinePiece>> layout_equation_inline(const Content& elem, Engine& engine, Locator locator,
                                                              StyleChain styles, Size region) {
  TimingScope timing("layout_equation_inline", elem.span().raw());
  Prepared prepared;
  FontInstance font = RUNEL_TRY(prepare(prepared, elem, engine, locator, styles));
  StyleChain chain = prepared.styles;
  MathContext ctx(engine, font, region);
  const MathItem& root = *prepared.root;
  std::vector<InlinePiece> items;
  // An equation of several rows becomes one frame, which the paragraph can't break inside.
  if (is_lines(root)) {
    MathFragment fragment = RUNEL_TRY(ctx.layout_into_fragment(root, chain));
    items.emplace_back(std::move(fragment).into_frame());
  } else {
    RUNEL_TRY(ctx.layout_items(root, chain));
    items = fragments_into_par_items(ctx.take_from(0));
  }
  bool any_frame = false;
  for (const InlinePiece& piece : items) any_frame |= std::holds_alternative<Frame>(piece);
  // Guarantees at least one frame, which the loop below then gives the height of ordinary text.
  if (!any_frame) items.emplace_back(Frame::soft(Size()));

  // How far a frame may stick out above and below without pushing lines apart. With a leading of
  // 6.5pt it is 4.55pt: a frame ascent of 12pt over a text edge of 7pt counts as 7.45pt.
  Abs slack = ParElem::get_leading(chain).resolve(chain) * 0.7;
  Abs size = TextElem::resolved_size(chain);
  auto [top, bottom] = text_edges(font, TextElem::get_top_edge(chain), TextElem::get_bottom_edge(chain), size,
                                  TextEdgeBounds::zero());
  for (InlinePiece& piece : items) {
    Frame* frame = std::get_if<Frame>(&piece);
    if (!frame) continue;
    Abs frame_ascent = frame->baseline().value_or(frame->height());
    Abs frame_descent = frame->height() - frame_ascent;
    Abs ascent = top.max(frame_ascent - slack);
    Abs descent = bottom.max(frame_descent - slack);
    // Content moves together with the baseline, in that example up by 4.55pt, so it keeps its
    // place relative to the text and reaches past the frame's top.
    frame->translate(Point(Abs::zero(), ascent - frame_ascent));
    frame->set_size(Size(frame->width(), ascent + descent));
    frame->set_baseline(ascent);
  }
  return items;
}

}  // namespace runel
