// The flow's entries: one frame, a fragment through the fragment body, and the flow layouter that
// fills one region after the other.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "flow_parts.h"
#include "layout_memo.h"
#include "runel/layout/layout_keys.h"
#include "runel/library/engine/limits.h"
#include "runel/library/engine/realize_mode.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/routines.h"
#include "runel/library/gen/model/footnote.gen.h"
#include "runel/library/gen/pdf/accessibility.gen.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/text/text_elem.h"
#include "runel/memo/eviction.h"
#include "runel/memo/release.h"
#include "runel/timing/timing.h"

namespace runel::flow {

namespace {

// The page flows of a one-shot layout that are collecting their children.
std::atomic<int> g_page_flows_collecting{0};

// A page flow lays its paragraphs out while it collects its children; composing the regions then
// lays out blocks and takes lines already made. In a compile with no next compile (one that drops
// stale entries), the next iteration lays a paragraph out again only where an answer changed, and
// shapes that text anew. So once no page flow is collecting, the shaped text and the inline
// fragments go, and so do the paragraphs of the iteration before that this one did not take: at
// 1,000 sections the second iteration's peak, at the end of its composing, held 5 MB of them.
// A later lookup of any of them only lays out again. Says whether the flow counts among them.
bool page_flow_collecting() {
  if (!memo::drops_stale()) return false;
  g_page_flows_collecting.fetch_add(1, std::memory_order_relaxed);
  return true;
}
void page_flow_collected(bool counted) {
  if (!counted || g_page_flows_collecting.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  static constexpr std::string_view kParagraphs = "layout_paragraph";
  static constexpr std::string_view kShaped = "shaped_segment";
  static constexpr std::string_view kInline = "layout_inline";
  static constexpr std::string_view kEquations = "layout_equation_body";
  memo::drop_named_later({kParagraphs}, {kShaped, kInline, kEquations});
}

Diagnostics fragment_error(Span span, std::string_view message) {
  return Diagnostics{CompilerDiagnostic::error_at_str(span, message)};
}

// Where a flow that makes too many regions fails: the block or placed element it was at, else its
// first element.
Span flow_span(const FlowRemainder& remainder, std::span<const RealizedPair> pairs) {
  for (const FlowChild& child : remainder.children) {
    if (child.kind == FlowChild::Kind::Block || child.kind == FlowChild::Kind::BreakableBlock) {
      return child.block->elem->span();
    }
    if (child.kind == FlowChild::Kind::Placed) return child.placed->elem->span();
  }
  return pairs.empty() ? Span::detached() : pairs.front().first->span();
}

// Whether a flow of these children that took them all into its first region read that region's
// height only to see that each fitted: no fractional spacing or block shares the room left, and no
// placed element is laid out against it.
bool fits_at_any_height_above(std::span<const FlowChild> children) {
  return std::all_of(children.begin(), children.end(), [](const FlowChild& child) {
    switch (child.kind) {
      case FlowChild::Kind::Tag:
      case FlowChild::Kind::RelSpacing:
      case FlowChild::Kind::Line:
      case FlowChild::Kind::Flush: return true;
      // A breakable block that reads more of the height than it compared on says so in `demand`.
      case FlowChild::Kind::BreakableBlock: return true;
      case FlowChild::Kind::Block: return !child.block->fr;
      default: return false;
    }
  });
}

// The words of a page flow's children in a compile with no next compile, made for a window of the
// children from the front on rather than for all of them at the first region: at 1,000 sections
// the whole flow's were 6 MB, made at once on top of what the iteration before left, at the
// third iteration's peak. A region that reads past the window hashes its children itself, with
// the same answer.
class WordWindow {
 public:
  // Words the flow's children from `front` on, unless the window still reaches far enough past it.
  void cover(RegionHistory& history, std::span<const FlowChild> children, size_t front, const LocatorLink* link) {
    if (m_end == children.size() || front + kAhead <= m_end) return;
    m_end = std::min(children.size(), front + kChildren);
    history.words = region_memo::make_flow_words(children.subspan(front, m_end - front), link);
    // Past the words' offsets the regions hash their children themselves.
    if (!history.words) m_end = children.size();
  }

 private:
  // About 140 of the bench document's pages, and what eight of them read before the next window:
  // the children from the front to the old window's end are worded again.
  static constexpr size_t kChildren = 16384;
  static constexpr size_t kAhead = 1024;
  size_t m_end = 0;
};

}  // namespace

void FlowWords::release_before(size_t front) {
  for (; released < parts.size(); released++) {
    Part& part = parts[released];
    if (part.first + part.child_count > front) break;
    part.words.reset();
    part.child_starts.reset();
    std::vector<uint32_t>().swap(part.unworded);
  }
}

u128 unit_key() {
  // Asked for every region of every flow: hashed once.
  static const u128 key = StableHasher().finish128();
  return key;
}

void advance_regions(Regions& regions) { regions.next(); }

SourceResult<Frame> layout_frame(Engine& engine, const Content& content, const Locator& locator, StyleChain styles,
                                 SingleRegion region) {
  Regions regions{region.size, region.size.y, region.expand, {}, std::nullopt};
  Fragment fragment = RUNEL_TRY(layout_fragment(engine, content, locator, styles, regions));
  return std::move(fragment).into_frame();
}

SourceResult<Frame> layout_frame_routine(Engine& engine, const Content& content, const Locator& locator,
                                         StyleChain styles, Size size, Axes<bool> expand) {
  return layout_frame(engine, content, locator, styles, SingleRegion{size, expand});
}

SourceResult<Fragment> layout_fragment(Engine& engine, const Content& content, const Locator& locator,
                                       StyleChain styles, Regions regions) {
  return layout_fragment_in_columns(engine, content, locator, styles, regions, 1, Rel<Abs>());
}

SourceResult<Fragment> layout_fragment_in_columns(Engine& engine, const Content& content, const Locator& locator,
                                                  StyleChain styles, Regions regions, uint64_t columns,
                                                  Rel<Abs> gutter) {
  Fitted fitted = RUNEL_TRY(layout_fragment_fitted(engine, content, locator, styles, regions, columns, gutter));
  return std::move(fitted.fragment);
}

SourceResult<Fitted> layout_fragment_fitted(Engine& engine, const Content& content, const Locator& locator,
                                            StyleChain styles, const Regions& regions, uint64_t columns,
                                            Rel<Abs> gutter) {
  // A compile with no next compile asks for a nested flow again only within the iteration that
  // laid it out, by the list or grid that measured it first, and seldom: at 1,000 sections its
  // first iteration hits 3,488 of 49,555 lookups. The entries, with the frames of every measure,
  // stood until the page runs end, under that iteration's peak (27 MB of the heap), and laying
  // the few out again takes less time than keying and filing them all. The body gets the linked
  // locator an entry's run gets, so the elements keep their locations.
  if (memo::drops_stale()) {
    LocatorLink link = LocatorLink::outer(locator);
    Abs least = Abs::inf();
    Fragment fragment = RUNEL_TRY(fragment_body(engine, content, Locator(0, &link), styles, regions, columns, gutter, &least));
    return Fitted{std::move(fragment), least};
  }
  const u128 key = layout_memo_key(fragment_key(content, styles, regions, columns, gutter), engine);
  return memoized_fitted(fragment_cache(), key, engine, locator, regions.size.y,
                         [&](Engine& tracked, const Locator& linked, Abs* least) {
                           return fragment_body(tracked, content, linked, styles, regions, columns, gutter, least);
                         });
}

SourceResult<Fragment> layout_fragment_impl(Engine& engine, const Content& content, const Locator& locator,
                                            StyleChain styles, Regions regions, uint64_t columns, Rel<Abs> gutter) {
  return fragment_body(engine, content, locator, styles, regions, columns, gutter, nullptr);
}

SourceResult<Fragment> fragment_body(Engine& engine, const Content& content, const Locator& locator, StyleChain styles,
                                     Regions regions, uint64_t columns, Rel<Abs> gutter, Abs* least) {
  if (!regions.size.x.is_finite() && regions.expand.x) {
    return Err(fragment_error(content.span(), "cannot expand into infinite width"));
  }
  if (!regions.size.y.is_finite() && regions.expand.y) {
    return Err(fragment_error(content.span(), "cannot expand into infinite height"));
  }
  Route route = Route::extend(engine.route);
  Engine nested = engine.with_route(route);
  SplitLocator split = locator.split();
  if (HintedResult<void> depth = route.check_layout_depth(); !depth.is_ok()) {
    return Err(depth.error().into_diagnostics(content.span()));
  }
  RealizeArenas arenas;
  FragmentShape shape = FragmentShape::Block;
  RealizedPairs pairs = RUNEL_TRY(
      engine.routines.realize(RealizeMode::fragment(shape), nested, split, arenas, content, styles));
  FlowLevel level = shape == FragmentShape::Inline ? FlowLevel::Inline : FlowLevel::Block;
  return flow_regions(nested, pairs, split, styles, regions, columns, gutter, level, least);
}

SourceResult<Fragment> layout_flow_regions(Engine& engine, std::span<const RealizedPair> pairs, SplitLocator& locator,
                                           StyleChain shared, Regions regions, uint64_t column_count,
                                           Rel<Abs> column_gutter, FlowLevel level) {
  return flow_regions(engine, pairs, locator, shared, regions, column_count, column_gutter, level, nullptr);
}

SourceResult<Fragment> flow_regions(Engine& engine, std::span<const RealizedPair> pairs, SplitLocator& locator,
                                    StyleChain shared, Regions regions, uint64_t column_count, Rel<Abs> column_gutter,
                                    FlowLevel level, Abs* least) {
  FlowConfig config;
  config.level = level;
  config.shared = shared;
  // A page flow keys many regions; most other flows compose one.
  if (level == FlowLevel::Page) config.shared_digest = chain_digest(shared);
  config.column_count = regions.size.x.is_finite() ? std::max<uint64_t>(column_count, 1) : 1;
  config.gutter = relative_of(column_gutter, regions.size.x);
  double count = static_cast<double>(config.column_count);
  double width = (regions.size.x - config.gutter * (count - 1)).to_raw() / count;
  config.column_width = Abs::raw(std::isnan(width) ? 0.0 : width);
  config.dir = TextElem::resolved_dir(shared);
  // Only page flows place footnotes; nested flows skip building the separator.
  if (level == FlowLevel::Page) {
    config.footnote.separator = FootnoteEntry::get_separator(shared).artifact(ArtifactKind::Other);
    config.footnote.clearance = FootnoteEntry::get_clearance(shared).resolve(shared);
    config.footnote.gap = FootnoteEntry::get_gap(shared).resolve(shared);
  }
  config.footnote.expand = regions.expand.x;
  config.line_numbers = line_number_config(level, shared);
  if (level == FlowLevel::Page) config.digest = flow_config_digest(config);

  FlowArena arena;
  Size base(config.column_width, regions.full);
  Locator children_locator = locator.next_inner(unit_key());
  const bool counted = level == FlowLevel::Page && page_flow_collecting();
  PreparedFlow prepared = prepare_children(engine, pairs, children_locator, config, regions);
  // An editor's regions mostly hit, and their words are made once for the whole flow: by the
  // parts of its collection, else as the first region asks. A compile with no next one words the
  // children in windows ahead of the front.
  const bool worded = level == FlowLevel::Page && memo::enabled();
  std::shared_ptr<FlowWords> collected_words;
  SourceResult<std::vector<FlowChild>> collected =
      collect_children(engine, arena, pairs, children_locator, base, regions.expand.x, level, &prepared,
                       worded && !memo::drops_stale() ? &collected_words : nullptr);
  page_flow_collected(counted);
  std::vector<FlowChild> children = RUNEL_TRY(std::move(collected));

  FlowRemainder remainder;
  remainder.children = children;
  RegionHistory history;
  std::optional<WordWindow> window;
  if (worded && memo::drops_stale()) {
    window.emplace();
  } else if (worded && collected_words) {
    collected_words->children = children.data();
    collected_words->count = children.size();
    history.words = std::move(collected_words);
  } else if (worded) {
    history.flow = children;
  }
  RegionPlanner planner(config, regions, children_locator, children);
  // A page flow's regions are the long part of a page run, timed apart from its collection.
  std::optional<TimingScope> composing;
  if (level == FlowLevel::Page) composing.emplace("compose regions");
  std::vector<Frame> frames;
  // The most of the first region's height that composing it compared against.
  Abs demand;
  const bool expand_y = regions.expand.y;
  const Abs first = regions.size.y;
  while (true) {
    // Each region is divided into the columns; the ones still given are made at once.
    size_t made;
    if (__builtin_mul_overflow(frames.size() + 1 + regions.backlog.size(), config.column_count, &made)) made = SIZE_MAX;
    if (HintedResult<void> bound = limits::check_layout_regions(made); !bound.is_ok()) {
      return Err(bound.error().into_diagnostics(flow_span(remainder, pairs)));
    }
    // Between pages a cancelled compile stops.
    if (level == FlowLevel::Page && engine.route.cancelled()) {
      return Err(Route::cancelled_at(flow_span(remainder, pairs)));
    }
    Locator region = locator.next_inner(unit_key());
    // Only page flows are worth the memo: a nested flow is memoised as a whole.
    if (level == FlowLevel::Page) {
      planner.before_region(engine, frames.size(), locator, regions, history);
      if (window) window->cover(history, children, children.size() - remainder.children.size(), region.outer());
      frames.push_back(RUNEL_TRY(compose_page_region(engine, remainder, config, region, regions, history)));
      planner.after_region(remainder);
      if (history.words) {
        const size_t front = children.size() - remainder.children.size();
        const auto first = static_cast<size_t>(history.words->children - children.data());
        if (front > first) history.words->release_before(front - first);
      }
    } else {
      frames.push_back(RUNEL_TRY(compose_region(engine, remainder, config, region, regions, nullptr, &demand)));
    }
    bool filling = regions.expand.y && !regions.backlog.empty();
    if (remainder.done() && !filling) break;
    advance_regions(regions);
  }
  planner.finish();
  composing.reset();
  // A flow that needed more than its region was cut to the region's height, which it then read
  // whole: that layout holds at its own height only.
  if (least != nullptr && frames.size() == 1 && level != FlowLevel::Page && config.column_count == 1 && !expand_y &&
      !config.line_numbers && demand <= first && fits_at_any_height_above(children)) {
    *least = demand;
  }
  Fragment fragment(std::move(frames));
  // A page flow's lines share their frames with the paragraphs' entries, which pool threads made:
  // dropping the counts of thousands of them is a cache miss each, off the compiling thread here.
  // Nothing past this point reads the children.
  if (level == FlowLevel::Page) {
    auto spent = std::make_shared<FlowArena>();
    spent->lines.absorb(std::move(arena.lines));
    spent->blocks.absorb(std::move(arena.blocks));
    spent->placed.absorb(std::move(arena.placed));
    memo::release_later(memo::Dropped{std::move(spent)});
  }
  return fragment;
}

}  // namespace runel::flow
