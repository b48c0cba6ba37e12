// Page runs: one stretch of the document under one set of page settings, flowed into pages.
#include <bit>
#include <cmath>
#include <utility>

#include "../inline/guards.h"
#include "layout_memo.h"
#include "runel/layout/flow.h"
#include "runel/layout/layout_keys.h"
#include "runel/layout/pages.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/limits.h"
#include "runel/library/engine/realize_mode.h"
#include "runel/library/engine/route.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/introspection/counter.gen.h"
#include "runel/library/gen/layout/columns.gen.h"
#include "runel/library/gen/layout/page.gen.h"
#include "runel/library/gen/pdf/accessibility.gen.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/layout/layout_hash.h"
#include "runel/library/layout/page_term.h"
#include "runel/library/text/text_elem.h"
#include "runel/timing/timing.h"

namespace runel {

namespace {

// 2.5 cm of a 21 cm wide page.
constexpr double kDefaultMarginFactor = 2.5 / 21.0;

using inline_guards::nan_free;

// An auto extent becomes infinite. That turns off expansion along the axis when the regions are
// built, and leaves the default margin to be taken from the other axis.
Abs page_extent(const Smart<Length>& setting, StyleChain styles) {
  return setting.is_auto() ? Abs::inf() : setting.custom_value().resolve(styles);
}

// A share of an infinite extent is infinite or, for a ratio of zero, not a number; both count as
// nothing. So 10% of 200 is 20, while 10% of an auto height is zero.
Abs part_of(Ratio ratio, Abs whole) {
  double part = ratio.get() * whole.to_raw();
  return std::isfinite(part) ? Abs::raw(part) : Abs::zero();
}

// Adds the relative and the absolute part: 10% + 5 against a whole of 200 gives 25. Against an
// infinite whole only the 5 remains.
Abs resolve_side(const Rel<Length>& side, StyleChain styles, Abs whole) {
  Rel<Abs> rel = side.resolve(styles);
  return nan_free(part_of(rel.rel, whole) + rel.abs);
}

// The header, footer, background or foreground of one page, aligned in its region.
SourceResult<std::optional<Frame>> layout_page_furniture(Engine& engine, SplitLocator& locator,
                                                         const std::optional<Content>& content, Size size,
                                                         Alignment align, StyleChain styles) {
  // Returning before `locator.next` means that an absent piece takes no locator from the splitter.
  if (!content) return std::optional<Frame>();
  Content aligned = Content(*content).aligned(align);
  Locator child = locator.next(content->span().raw());
  // Expansion is on along both axes, so the frame takes up the whole of `size` and the alignment
  // has room to act. With no backlog and no repeated last height this is a single region, which is
  // why the fragment can be turned into one frame below.
  Regions regions{size, size.y, Axes<bool>(true, true), {}, std::nullopt};
  Fragment fragment = RUNEL_TRY(flow::layout_fragment(engine, aligned, child, styles, regions));
  return std::optional<Frame>(std::move(fragment).into_frame());
}

// The page number as the page shows it, or none without numbering.
std::optional<Content> page_number(const std::optional<Numbering>& numbering,
                                   const PartAlignment<HAlignment, OuterVAlignment>& number_align) {
  if (!numbering) return std::nullopt;
  CounterDisplayElem display{Counter(CounterKey::page()), Smart<Numbering>::custom(*numbering), true};
  // `both` starts out true and stays so for a numbering that is not a pattern. A pattern keeps it
  // only with two or more pieces; one with a single piece clears it.
  if (const NumberingPattern* pattern = numbering->as_pattern()) display.both = pattern->pieces().size() >= 2;
  Content content = pack(std::move(display));
  // Only the horizontal part is applied here. The vertical part decides later whether the number
  // goes into the header or the footer.
  if (std::optional<HAlignment> x = number_align.x()) content = std::move(content).aligned(Alignment(*x));
  return content;
}

// A custom setting wins even when it holds no content, so a header set to none also suppresses a
// number that would have landed there. Only an auto setting falls back to the number, and only on
// the side where `numbered_here` is true.
std::optional<Content> furniture(const Smart<std::optional<Content>>& setting, bool numbered_here,
                                 const std::optional<Content>& number) {
  if (setting.is_custom()) return setting.custom_value();
  return numbered_here ? number : std::nullopt;
}

// Absent content stays absent instead of becoming an empty artifact, so the later checks for
// missing pieces still see it as missing.
std::optional<Content> as_artifact(std::optional<Content> content, ArtifactKind kind) {
  if (!content) return content;
  return std::move(*content).artifact(kind);
}

// What a run puts around its page bodies, the same for every page but the body's size.
struct FurnitureSetting {
  std::optional<Content> header;
  std::optional<Content> footer;
  std::optional<Content> background;
  std::optional<Content> foreground;
  // Margin and bleed are added to each body size to get the area that background and foreground
  // cover.
  Sides<Abs> margin;
  Sides<Abs> bleed;
  // What is left of the top margin once the header's ascent is taken off: a margin of 70 with an
  // ascent of 21 leaves 49. The footer height is found the same way from the bottom margin and the
  // descent.
  Abs header_height;
  Abs footer_height;
};

// The laid out pieces of one page. A member is empty where the setting had no content for it.
struct PageFurniture {
  std::optional<Frame> header;
  std::optional<Frame> footer;
  std::optional<Frame> background;
  std::optional<Frame> foreground;
};

// Returns one entry per body, in the order of the bodies, which the caller relies on to pair them
// by index. The pieces draw from the shared splitter in a fixed order, page by page; changing that
// order could change the locators they get.
SourceResult<std::vector<PageFurniture>> lay_out_furniture(Engine& engine, SplitLocator& split,
                                                           const FurnitureSetting& setting,
                                                           std::span<const Frame> bodies, StyleChain styles) {
  const Sides<Abs>& margin = setting.margin;
  const Sides<Abs>& bleed = setting.bleed;
  Alignment bottom = Alignment(VAlignment::Bottom);
  Alignment top = Alignment(VAlignment::Top);
  Alignment centre = Alignment::both(HAlignment::Center, VAlignment::Horizon);
  std::vector<PageFurniture> out;
  out.reserve(bodies.size());
  for (const Frame& body : bodies) {
    PageFurniture page;
    Size body_size = body.size();
    // The header is aligned to the bottom of its region and the footer to the top of its own, so
    // that both sit on the side facing the body and spare room falls towards the page edge.
    page.header = RUNEL_TRY(layout_page_furniture(engine, split, setting.header,
                                                  Size(body_size.x, setting.header_height), bottom, styles));
    page.footer = RUNEL_TRY(layout_page_furniture(engine, split, setting.footer,
                                                  Size(body_size.x, setting.footer_height), top, styles));
    // Background and foreground cover the page with its bleed: a body 400 wide with margins of 50
    // and bleeds of 10 on both sides gives 520.
    Size full(nan_free(body_size.x + margin.left + margin.right + bleed.left + bleed.right),
              nan_free(body_size.y + margin.top + margin.bottom + bleed.top + bleed.bottom));
    page.background = RUNEL_TRY(layout_page_furniture(engine, split, setting.background, full, centre, styles));
    page.foreground = RUNEL_TRY(layout_page_furniture(engine, split, setting.foreground, full, centre, styles));
    out.push_back(std::move(page));
  }
  return out;
}

using FurnitureCache = EngineCache<std::vector<PageFurniture>>;

// Never destroyed: it stays registered for eviction until the process ends.
FurnitureCache& furniture_cache() {
  static auto* const cache = new FurnitureCache("layout_page_furniture");
  return *cache;
}

// Hashes the exact bit pattern, so two lengths share a key only if they are bit for bit the same;
// no rounding merges nearly equal sizes.
void write_furniture_abs(StableHasher& h, Abs v) { h.write_u64(std::bit_cast<uint64_t>(v.to_raw())); }
void write_furniture_sides(StableHasher& h, const Sides<Abs>& sides) {
  for (Abs side : {sides.left, sides.top, sides.right, sides.bottom}) write_furniture_abs(h, side);
}

// The furniture of every page of a run at once: the pieces of each page ask the introspector much
// the same (a page number asks where every page starts), so one entry for the run checks those
// answers once instead of once per page. The pieces' locators come from the run's splitter, which
// nothing uses with their keys before: they depend on the run's locator, the keys and the page's
// place alone, all in the key.
SourceResult<std::vector<PageFurniture>> memo_furniture(Engine& engine, const Locator& locator, SplitLocator& split,
                                                        const FurnitureSetting& setting,
                                                        std::span<const Frame> bodies, StyleChain styles) {
  // Without pieces there is nothing to lay out, and keying it would make the run depend on its locator.
  if (!setting.header && !setting.footer && !setting.background && !setting.foreground) {
    return lay_out_furniture(engine, split, setting, bodies, styles);
  }
  StableHasher key;
  key.write_u128(locator.local());
  // The presence byte keeps a locator without an outer link apart from one that has it. The outer
  // link is resolved first, so its position goes into the key rather than its address.
  key.write_u8(locator.outer() ? 1 : 0);
  if (locator.outer()) locator.outer()->resolve().hash(key);
  for (const std::optional<Content>* piece :
       {&setting.header, &setting.footer, &setting.background, &setting.foreground}) {
    // The flag is written for absent pieces too. Without it, a run with some content as its header
    // only would hash like one with the same content as its footer only.
    key.write_u8(piece->has_value() ? 1 : 0);
    if (*piece) (*piece)->hash(key);
  }
  write_furniture_sides(key, setting.margin);
  write_furniture_sides(key, setting.bleed);
  write_furniture_abs(key, setting.header_height);
  write_furniture_abs(key, setting.footer_height);
  hash_style_chain(key, styles);
  key.write_length_prefix(bodies.size());
  // Layout of the pieces reads nothing from a body but its size, so its contents stay out of the
  // key. Anything more that `lay_out_furniture` comes to read from a body has to be added here.
  for (const Frame& body : bodies) {
    write_furniture_abs(key, body.width());
    write_furniture_abs(key, body.height());
  }
  // The pieces are laid out with `tracked`, not `engine`, so that what they ask is recorded with
  // the entry. On a hit the function does not run and `split` does not advance, so nothing after
  // this call may count on the splitter's state.
  return memoized(furniture_cache(), key, engine, [&](Engine& tracked) {
    return lay_out_furniture(tracked, split, setting, bodies, styles);
  });
}

// The flow runs first, since the number and sizes of its frames decide how many pieces of
// furniture there are and how wide they get. The page settings are read once from the run's root
// styles and hold for all its pages.
SourceResult<std::vector<RunPage>> layout_page_run_impl(Engine& outer, std::span<const RealizedPair> children,
                                                        const Locator& locator, StyleChain initial) {
  Route route = Route::extend(outer.route);
  Engine engine = outer.with_route(route);
  SplitLocator split = locator.split();

  Styles root = Styles::root(children, initial);
  StyleChain styles(root);

  Abs width = page_extent(PageElem::get_width(styles), styles);
  Abs height = page_extent(PageElem::get_height(styles), styles);
  // Flipping swaps the resolved extents, so 600 by 800 becomes 800 by 600. Sides given as ratios
  // below are measured against the flipped size.
  Size size = PageElem::get_flipped(styles) ? Size(height, width) : Size(width, height);

  // The smaller extent is the same before and after flipping. With one auto axis it is the finite
  // one: a width of 210 and an auto height give a margin of 25. The fixed fallback applies only
  // when neither axis is finite.
  Abs smallest = width.min(height);
  Abs default_margin = smallest.is_finite() ? smallest * kDefaultMarginFactor : Abs::raw(9000);

  Sides<Abs> margin = Sides<Abs>::splat(default_margin);
  bool two_sided = false;
  Smart<Margin> margin_setting = PageElem::get_margin(styles);
  if (margin_setting.is_custom()) {
    const Margin& m = margin_setting.custom_value();
    auto side = [&](const std::optional<Smart<Rel<Length>>>& s, Abs whole) {
      // The fallback works side by side: setting only the left margin leaves the other three at
      // the default.
      if (!s || s->is_auto()) return default_margin;
      return resolve_side(s->custom_value(), styles, whole);
    };
    // Left and right are measured against the width, top and bottom against the height: 10% on a
    // page of 800 by 600 is 80 at the left and 60 at the top.
    margin = Sides<Abs>(side(m.sides.left, size.x), side(m.sides.top, size.y), side(m.sides.right, size.x),
                        side(m.sides.bottom, size.y));
    two_sided = m.two_sided.value_or(false);
  }
  // The page is its body plus the margins: a margin far beyond the page would cancel the body out
  // of that sum and shrink the page, so none reaches past the page's own extent.
  auto within_page = [](Abs side, Abs whole) { return whole.is_finite() ? side.max(-whole).min(whole) : side; };
  // On an extent of 600, a side of 700 becomes 600 and one of -900 becomes -600. An infinite
  // extent sets no bound. This has to come before the ascent, the descent and the body area are
  // derived from the margins.
  margin = Sides<Abs>(within_page(margin.left, size.x), within_page(margin.top, size.y),
                      within_page(margin.right, size.x), within_page(margin.bottom, size.y));

  Bleed bleed_setting = PageElem::get_bleed(styles);
  auto bleed_side = [&](const std::optional<Rel<Length>>& s, Abs whole) {
    return s ? resolve_side(*s, styles, whole) : Abs::zero();
  };
  // An unset bleed side is zero; there is no default as there is for margins, and no clamping to
  // the page.
  Sides<Abs> bleed(bleed_side(bleed_setting.sides.left, size.x), bleed_side(bleed_setting.sides.top, size.y),
                   bleed_side(bleed_setting.sides.right, size.x), bleed_side(bleed_setting.sides.bottom, size.y));
  bool bleed_two_sided = bleed_setting.two_sided.value_or(false);

  Smart<std::optional<Paint>> fill = PageElem::get_fill(styles);
  // Looks up the style rule behind the fill only for its span, which travels with each page.
  // Without a rule the span is detached.
  const Property* fill_rule = styles.find(PageElem::vtable(), PageElem::kFillField);
  Span fill_span = fill_rule ? fill_rule->span : Span::detached();
  std::optional<Content> foreground = PageElem::get_foreground(styles);
  std::optional<Content> background = PageElem::get_background(styles);

  Rel<Abs> ascent = PageElem::get_header_ascent(styles).resolve(styles);
  // The relative part refers to the top margin, not to the page: 30% of a margin of 70 is 21. The
  // descent refers to the bottom margin likewise.
  Abs header_ascent = nan_free(ascent.abs + part_of(ascent.rel, margin.top));
  Rel<Abs> descent = PageElem::get_footer_descent(styles).resolve(styles);
  Abs footer_descent = nan_free(descent.abs + part_of(descent.rel, margin.bottom));

  std::optional<Numbering> numbering = PageElem::get_numbering(styles);
  Smart<std::optional<Content>> supplement_setting = PageElem::get_supplement(styles);
  Content supplement;
  // Auto takes the term that fits the styles; a supplement set to none matches neither branch and
  // leaves the content empty.
  if (supplement_setting.is_auto()) {
    supplement = TextElem::packed(Str(page_supplement_term(styles)));
  } else if (supplement_setting.custom_value()) {
    supplement = *supplement_setting.custom_value();
  }

  PartAlignment<HAlignment, OuterVAlignment> number_align = PageElem::get_number_align(styles);
  Smart<page::Binding> binding_setting = PageElem::get_binding(styles);
  // Without an explicit binding, left-to-right text binds at the left and any other direction at
  // the right.
  page::Binding binding = binding_setting.is_custom() ? binding_setting.custom_value()
                          : TextElem::resolved_dir(styles) == Dir(Dir::LTR) ? page::Binding::Left
                                                                         : page::Binding::Right;

  std::optional<Content> number = page_number(numbering, number_align);
  // Any vertical alignment but top puts the number in the footer, so it never shows up in both
  // places.
  bool number_at_top = number_align.y() == OuterVAlignment::Top;
  std::optional<Content> header = furniture(PageElem::get_header(styles), number_at_top, number);
  std::optional<Content> footer = furniture(PageElem::get_footer(styles), !number_at_top, number);

  Size area(nan_free(size.x - margin.left - margin.right), nan_free(size.y - margin.top - margin.bottom));
  // The body height is repeated as the last region, so the flow can go on over further pages of
  // the same height.
  Abs last = area.y;
  // The flow expands only along finite axes. Along an auto axis the frame keeps the extent of its
  // content, and the page follows from that.
  Regions regions{area, area.y, Axes<bool>(area.x.is_finite(), area.y.is_finite()), {}, last};

  uint64_t columns = PageElem::get_columns(styles).get();
  // The column count is checked before the flow divides the region by it. The error points at the
  // rule that set the columns, if there is one.
  if (HintedResult<void> bound = limits::check_layout_regions(columns); !bound.is_ok()) {
    const Property* rule = styles.find(PageElem::vtable(), PageElem::kColumnsField);
    return Err(bound.error().into_diagnostics(rule ? rule->span : Span::detached()));
  }
  Rel<Abs> gutter = ColumnsElem::get_gutter(styles).resolve(styles);
  Fragment fragment =
      RUNEL_TRY(flow::layout_flow_regions(engine, children, split, styles, regions, columns, gutter, FlowLevel::Page));

  // Wrapping happens before the furniture is keyed, so the artifact kinds are part of the hashed
  // content. The foreground is passed on without a wrapper.
  header = as_artifact(std::move(header), ArtifactKind::Header);
  footer = as_artifact(std::move(footer), ArtifactKind::Footer);
  background = as_artifact(std::move(background), ArtifactKind::Background);

  std::vector<Frame> bodies = std::move(fragment).into_frames();
  FurnitureSetting setting{std::move(header), std::move(footer), std::move(background), std::move(foreground),
                           margin, bleed, nan_free(margin.top - header_ascent), nan_free(margin.bottom - footer_descent)};
  // This must come before the loop moves the bodies out, since it reads their sizes. It returns as
  // many entries as there are bodies, so both can be indexed with `i`.
  std::vector<PageFurniture> furniture = RUNEL_TRY(memo_furniture(engine, locator, split, setting, bodies, styles));
  std::vector<RunPage> pages;
  pages.reserve(bodies.size());
  for (size_t i = 0; i < bodies.size(); i++) {
    RunPage page;
    page.header = std::move(furniture[i].header);
    page.footer = std::move(furniture[i].footer);
    page.background = std::move(furniture[i].background);
    page.foreground = std::move(furniture[i].foreground);
    page.body = std::move(bodies[i]);
    page.fill = fill;
    page.fill_span = fill_span;
    page.numbering = numbering;
    page.supplement = supplement;
    page.margin = margin;
    page.bleed = bleed;
    page.two_sided = two_sided;
    page.bleed_two_sided = bleed_two_sided;
    page.binding = binding;
    pages.push_back(std::move(page));
  }
  return pages;
}

}  // namespace

SourceResult<std::vector<RunPage>> layout_page_run(Engine& engine, std::span<const RealizedPair> children,
                                                   const Locator& locator, StyleChain initial) {
  TimingScope timing("page run");
  // The key covers only the children and the initial styles; the locator is handed over
  // separately. The body therefore has to use `linked` in place of `locator`.
  return memoized_layout(page_run_cache(), page_run_key(children, initial), engine, &locator,
                         [&](Engine& tracked, const Locator& linked) {
                           return layout_page_run_impl(tracked, children, linked, initial);
                         });
}

SourceResult<std::vector<RunPage>> layout_only_page_run(Engine& engine, std::span<const RealizedPair> children,
                                                        const Locator& locator, StyleChain initial) {
  TimingScope timing("page run");
  // Linked as the memo links a body, so that the run's locations are the memoised run's.
  LocatorLink link = LocatorLink::outer(locator);
  // The locator holds a pointer to `link`, which therefore has to stay alive until the run is laid
  // out.
  return layout_page_run_impl(engine, children, Locator(0, &link), initial);
}

}  // namespace runel
