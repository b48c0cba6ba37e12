// The cached layouts of a flow's blocks and placed elements, and the continuation of broken
// blocks.
//
// A flow lays the same child out again when a region is composed a second time or a broken
// block goes on, so each child keeps its last input's outcome; the memoised bodies behind the
// caches answer inputs that alternate.
#include <algorithm>
#include <bit>
#include <utility>

#include "flow_parts.h"
#include "layout_memo.h"
#include "runel/layout/block.h"
#include "runel/layout/layout_keys.h"
#include "runel/layout/modifiers.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/align.gen.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/layout/place.gen.h"
#include "runel/library/layout/layout_hash.h"
#include "runel/memo/eviction.h"

namespace runel::flow {

namespace {

// Hashes the exact bits of the lengths, so sizes that differ only by rounding are different
// inputs. Placed elements pass no expand flags, as they are always laid out without expansion.
u128 size_key(Size size, std::optional<Axes<bool>> expand) {
  StableHasher h;
  h.write_u64(std::bit_cast<uint64_t>(size.x.to_raw()));
  h.write_u64(std::bit_cast<uint64_t>(size.y.to_raw()));
  if (expand) {
    h.write_u8(expand->x ? 1 : 0);
    h.write_u8(expand->y ? 1 : 0);
  }
  return h.finish128();
}

u128 regions_key(const Regions& regions) {
  StableHasher h;
  hash_regions(h, regions);
  return h.finish128();
}

}  // namespace

// The body uses the engine and locator it is handed, not the outer ones, so that the memo sees
// what the layout reads through them.
SourceResult<Frame> memo_unbreakable_block(Engine& engine, const Content& elem, const Locator& locator,
                                           StyleChain styles, SingleRegion region) {
  const u128 key = block_key(elem, styles, region.size, region.expand);
  return memoized_layout(block_cache(), key, engine, &locator, [&](Engine& tracked, const Locator& linked) {
    return layout_with_modifiers(styles, [&](StyleChain chain) {
      return layout_unbreakable_block(elem, tracked, linked, chain, region);
    });
  });
}

SourceResult<Fitted> memo_breakable_block(Engine& engine, const Content& elem, const Locator& locator,
                                          StyleChain styles, const Regions& regions) {
  auto body = [&](Engine& tracked, const Locator& linked, Abs* least) {
    return layout_fragment_with_modifiers(styles, [&](StyleChain chain) {
      return layout_breakable_block(elem, tracked, linked, chain, regions, least);
    });
  };
  // The first height is passed beside the key and not through it: an entry made at 300pt that
  // holds from 120pt on also answers 200pt, but not 100pt.
  const u128 key = layout_memo_key(breakable_block_key(elem, styles, regions), engine);
  return memoized_fitted(breakable_block_cache(), key, engine, locator, regions.size.y, body);
}

SourceResult<Frame> layout_block(Engine& engine, const FlowBlock& block, SingleRegion region) {
  SourceResult<Fitted> fitted =
      block.cache.get_or_compute(size_key(region.size, region.expand), [&]() -> SourceResult<Fitted> {
        SingleRegion adjusted = region;
        // Only a flow's sole child may take over the vertical expansion; beside siblings it would
        // claim height they need. The cache key can use the unadjusted region because `alone` is
        // fixed for the block.
        if (!block.alone) adjusted.expand.y = false;
        Frame frame = RUNEL_TRY(memo_unbreakable_block(engine, *block.elem, block.locator, block.styles, adjusted));
        return Fitted{Fragment::frame(std::move(frame))};
      });
  if (!fitted.is_ok()) return Err(fitted.release_error());
  return fitted.value().fragment.frames().front();
}

// Page-level blocks are always filed in the memo, those of other levels only while it does not
// drop stale entries.
bool files_breakable_blocks(FlowLevel level) { return level == FlowLevel::Page || !memo::drops_stale(); }

SourceResult<Fitted> unfiled_breakable_block(Engine& engine, const Content& elem, const Locator& locator,
                                             StyleChain styles, const Regions& regions) {
  LocatorLink link = LocatorLink::outer(locator);
  // Starts infinite because the block layout leaves it untouched when it cannot show a bound.
  Abs least = Abs::inf();
  Fragment fragment = RUNEL_TRY(layout_fragment_with_modifiers(styles, [&](StyleChain chain) {
    return layout_breakable_block(elem, engine, Locator(0, &link), chain, regions, &least);
  }));
  return Fitted{std::move(fragment), least};
}

// `filed` is left out of the cache key: both paths run the same block layout and differ only in
// whether the memo is asked.
SourceResult<Fitted> layout_breakable_full(Engine& engine, const FlowBlock& block, Regions regions, bool filed) {
  return block.cache.get_or_compute(regions_key(regions), [&] {
    Regions adjusted = regions;
    if (!block.alone) adjusted.expand.y = false;
    if (!filed) return unfiled_breakable_block(engine, *block.elem, block.locator, block.styles, adjusted);
    return memo_breakable_block(engine, *block.elem, block.locator, block.styles, adjusted);
  });
}

SourceResult<BlockPart> layout_breakable_first(Engine& engine, const FlowBlock& block, Regions regions, bool filed) {
  Fitted fitted = RUNEL_TRY(layout_breakable_full(engine, block, regions, filed));
  std::vector<Frame> frames = std::move(fitted.fragment).into_frames();
  if (frames.empty()) return BlockPart{Frame::soft(Size()), std::nullopt};
  bool any_content = std::any_of(frames.begin(), frames.end(), [](const Frame& f) { return !f.is_empty(); });
  BlockPart part{std::move(frames.front()), std::nullopt};
  if (frames.size() > 1) {
    // Remembers the first height, the full height and the backlog length of this layout, from
    // which `continue_broken_block` rebuilds the regions. `any_content` looks at all frames, the
    // first included. A bound is passed on only for a block that did not break.
    part.rest = BrokenBlock{&block, any_content, regions.full, regions.size.y, {}, regions.backlog.size()};
  } else {
    part.least = fitted.least;
  }
  return part;
}

// A broken block is not resumed but laid out again from its start, over the heights it has already
// met plus the new ones, and the frame for the current region is picked out. With a first height
// of 100pt and a continuation at 80pt followed by 60pt, the backlog is 80, 60 and frame 1 is
// taken.
SourceResult<BlockPart> continue_broken_block(BrokenBlock rest, Engine& engine, Regions regions, bool filed) {
  rest.backlog.push_back(regions.size.y);
  std::vector<Abs> backlog = rest.backlog;
  backlog.insert(backlog.end(), regions.backlog.begin(), regions.backlog.end());
  // Heights that the repeated last region gives anyway are left to it, so that the regions hash
  // as those of an earlier layout.
  while (backlog.size() > rest.min_backlog_len && regions.last && backlog.back() == *regions.last) {
    backlog.pop_back();
  }
  // First and full height come from the first layout, while width, expansion and last region are
  // the current ones. The regions view the local `backlog`, which must live through the call.
  Regions again{Size(regions.size.x, rest.first), rest.full, regions.expand, backlog, regions.last};
  std::vector<Frame> frames = RUNEL_TRY(layout_breakable_full(engine, *rest.block, again, filed)).fragment.into_frames();
  // One height was noted for each continuation, this one included, so their number is the index of
  // the frame due now. It is read before `rest` is moved into the result.
  size_t skip = rest.backlog.size();
  rest.min_backlog_len = std::max(rest.min_backlog_len, backlog.size());
  // A layout that gives fewer frames than before has nothing left to place.
  if (skip >= frames.size()) return BlockPart{Frame::soft(Size()), std::nullopt};
  BlockPart part{std::move(frames[skip]), std::nullopt};
  if (skip + 1 < frames.size()) part.rest = std::move(rest);
  return part;
}

SourceResult<Frame> layout_placed(Engine& engine, const FlowPlaced& placed, Size base) {
  return placed.cache.get_or_compute(size_key(base, std::nullopt), [&]() -> SourceResult<Frame> {
    const PlaceElem& elem = unpack<PlaceElem>(*placed.elem);
    Smart<Alignment> alignment = elem.alignment_with(placed.styles);
    Styles aligned;
    // The element's own alignment goes onto the style chain so that its body aligns by it; auto
    // becomes centred on the horizon.
    aligned.push(AlignElem::set_alignment(alignment.is_auto()
                                              ? Alignment::both(HAlignment::Center, VAlignment::Horizon)
                                              : alignment.custom_value()));
    StyleChain chain = placed.styles.chain(aligned);
    Frame frame = RUNEL_TRY(layout_with_modifiers(chain, [&](StyleChain styles) -> SourceResult<Frame> {
      // A single region without expansion: the frame is as large as the body needs, and the body
      // cannot break.
      Regions regions{base, base.y, Axes<bool>(false, false), {}, std::nullopt};
      Fragment fragment = RUNEL_TRY(layout_fragment(engine, elem.body, placed.locator, styles, regions));
      return std::move(fragment).into_frame();
    }));
    // A float is laid out away from where it stands; introspection files it under its element.
    if (placed.float_ && placed.elem->header().location.has_value()) {
      frame.set_parent(GroupParent{*placed.elem->header().location, 0});
    }
    return frame;
  });
}

}  // namespace runel::flow
