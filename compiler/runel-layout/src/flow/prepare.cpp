// Paragraphs and blocks of a flow laid out ahead of it, on the pool.
//
// Collection breaks every paragraph into lines against the same base (the column width and the
// first region's full height), one after the other, and distribution lays every unbreakable block
// out against the column width and the current region's full height. Both are known before
// collection starts (the blocks' only while every region has the same full height), so these
// children can be laid out in parallel first, each with the locator, situation and region the
// flow will give it: the flow's own calls then hit the paragraph and block caches, and replay each
// entry's sink effects in the order a sequential layout makes them. The jobs' sinks are dropped,
// so nothing of the preparation reaches the document but the cache entries. A breakable block's
// first height is only known when the flow reaches it; laid out at the full height, it fills the
// caches of what it holds that hold at other heights too (paragraphs, cells and whole blocks that
// fit, see `FirstHeightTrack`), and of what does not read the height at all.
//
// A paragraph whose key already holds an entry (an earlier iteration or compile made it) is not
// prepared again: on an edit that is nearly every paragraph, and validating each entry only to
// warm it would cost a second lookup per paragraph. The flow's lookup validates the entry and
// lays the paragraph out itself when it no longer holds. Blocks are fewer, and numbered ones go
// stale with every new introspector: in a flow laid out before, an unbreakable block is prepared
// when its entry no longer holds, a breakable one only when its key holds no entry.
#include <algorithm>
#include <bit>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "../chain_digests.h"
#include "flow_parts.h"
#include "kept_by_flow.h"
#include "layout_memo.h"
#include "runel/layout/flow_par.h"
#include "runel/layout/inline_layout.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/columns.gen.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/layout/page.gen.h"
#include "runel/library/gen/layout/place.gen.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/layout/layout_keys.h"
#include "runel/memo/cache.h"
#include "runel/memo/enabled.h"
#include "runel/memo/eviction.h"
#include "runel/parallel/parallel.h"
#include "runel/timing/timing.h"

namespace runel::flow {

namespace {

// One paragraph (with its situation), or one block.
struct PreparedChild {
  const Content* elem;
  StyleChain styles;
  Locator locator;
  std::optional<ParSituation> situation;
  bool breakable = false;
};

// What a block's height and breakability say of preparing it: a fractional block waits for its
// share. Each is a walk of the block's style chain, so both are read on the pool: beside the
// block's entry lookup when some paragraph of the flow held, else in the block's job.
enum class BlockPrep : uint8_t { Fractional, Breakable, Unbreakable };

BlockPrep block_prep(const PreparedChild& child) {
  const BlockElem& block = unpack<BlockElem>(*child.elem);
  if (block.height_with(child.styles).kind() == Sizing::Kind::Fr) return BlockPrep::Fractional;
  return block.breakable_with(child.styles) ? BlockPrep::Breakable : BlockPrep::Unbreakable;
}

// The local parts a flow's split gave its children the last time it was prepared, with the spans
// they were taken for, in order. Taking one hashes the child's span twice, child after child on
// the flow's thread before any part starts; on an edit nearly every child keeps its span, and the
// same split local and the same spans up to a child take the same local part.
struct FlowTakenLocals {
  std::vector<uint64_t> spans;
  std::vector<u128> locals;
};

// By the split's local part. Never destroyed: it stays registered for eviction until the process
// ends.
KeptByFlow<FlowTakenLocals>& flow_taken_store() {
  static auto* const store = new KeptByFlow<FlowTakenLocals>("flow_taken_locals");
  return *store;
}

// The children as collection meets them: the same locator sequence (paragraphs, blocks and placed
// elements each take the next one, noted in `locators`) and the same situations. Stops where
// collection fails. `last`, when given, holds the local parts this split took before, which the
// children take while their spans are those; `taken` gets this sequence's.
std::vector<PreparedChild> children_ahead(std::span<const RealizedPair> pairs, SplitLocator& locator,
                                          const LocatorLink* outer, bool blocks,
                                          std::vector<std::pair<const Content*, Locator>>& locators,
                                          const FlowTakenLocals* last, FlowTakenLocals* taken) {
  std::vector<PreparedChild> out;
  // The split's table of keys is sized once for the children that take a locator, instead of
  // growing from a few places by doubling.
  size_t taking = 0;
  for (const auto& [content, styles] : pairs) {
    if (content->is<PagebreakElem>()) break;
    taking += content->is<ParElem>() || content->is<BlockElem>() || content->is<PlaceElem>();
  }
  locator.reserve(locator.key_count() + taking);
  locators.reserve(locators.size() + taking);
  ParSituation situation = ParSituation::First;
  if (taken != nullptr) {
    taken->spans.reserve(taking);
    taken->locals.reserve(taking);
  }
  size_t count = 0;
  auto next = [&](const Content* content) -> const Locator& {
    const uint64_t span = content->span().raw();
    if (last != nullptr && (count >= last->spans.size() || last->spans[count] != span)) {
      // Past the first child that differs, the split takes its places itself, after taking
      // those of the children before it.
      for (size_t i = 0; i < count; i++) (void)locator.next(last->spans[i]);
      last = nullptr;
    }
    const Locator at = last != nullptr ? Locator(last->locals[count], outer) : locator.next(span);
    count++;
    if (taken != nullptr) {
      taken->spans.push_back(span);
      taken->locals.push_back(at.local());
    }
    return locators.emplace_back(content, at).second;
  };
  for (const auto& [content, styles] : pairs) {
    if (content->is<ParElem>()) {
      out.push_back({content, styles, next(content), situation});
      situation = ParSituation::Consecutive;
    } else if (content->is<BlockElem>()) {
      const Locator& at = next(content);
      // Whether it is breakable, or fractional and left out, is read later (`block_prep`).
      if (blocks) out.push_back({content, styles, at, std::nullopt});
      situation = ParSituation::Other;
    } else if (content->is<PlaceElem>()) {
      next(content);
    } else if (content->is<ColbreakElem>()) {
      situation = ParSituation::First;
    } else if (content->is<PagebreakElem>()) {
      break;
    }
  }
  return out;
}

// The fewest children worth a part of their own when looking their entries up.
constexpr size_t kPartChildren = 128;

// A paragraph's memo key as made for the content it was made of. On an edit nearly every
// paragraph of a flow is the very content an earlier compile keyed (realization keeps the output
// of unchanged segments), and hashing it again was the most of preparing it. The entry holds the
// content, so its box neither changes nor is reused while the key is kept.
struct HeldParKey {
  Content par;
  u128 chain = 0;
  u128 engine = 0;
  Size base;
  bool expand = false;
  ParSituation situation = ParSituation::First;
  u128 memo_key = 0;

  bool made_for(const Content& other, u128 other_chain, u128 other_engine, Size other_base, bool other_expand,
                ParSituation other_situation) const {
    return par.ptr_eq(other) && &par.vtable() == &other.vtable() && par.span().raw() == other.span().raw() &&
           chain == other_chain && engine == other_engine && base == other_base && expand == other_expand &&
           situation == other_situation;
  }
};

memo::Cache<std::shared_ptr<const HeldParKey>>& held_par_keys() {
  static auto* const cache = new memo::Cache<std::shared_ptr<const HeldParKey>>("flow_paragraph_key");
  return *cache;
}

// Where a held key is filed: the box's address and the other inputs mixed, not hashed, since the
// entry is compared whole before its key is taken.
u128 held_par_slot(const Content& par, u128 chain, u128 engine, Size base, bool expand, ParSituation situation) {
  uint64_t low = 0x9E3779B97F4A7C15ULL;
  uint64_t high = 0xC2B2AE3D27D4EB4FULL;
  auto mix = [&](uint64_t word) {
    low = (low ^ word) * 0xFF51AFD7ED558CCDULL;
    low ^= low >> 33;
    high = (high + word) * 0xC4CEB9FE1A85EC53ULL;
    high ^= high >> 29;
  };
  mix(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(par.raw_box())));
  mix(par.span().raw());
  mix(static_cast<uint64_t>(chain));
  mix(static_cast<uint64_t>(chain >> 64));
  mix(static_cast<uint64_t>(engine));
  mix(std::bit_cast<uint64_t>(base.x.to_raw()));
  mix(std::bit_cast<uint64_t>(base.y.to_raw()));
  mix(static_cast<uint64_t>(situation) << 1 | (expand ? 1 : 0));
  return static_cast<u128>(high) << 64 | low;
}

// `paragraph_memo_key`, taken from the key held for the same content when there is one.
// `engine_part` is the engine's part of every key (`memoized_key` of nothing), `kept` whether
// keys are kept.
u128 prepared_par_key(const Content& par, u128 chain, Size base, bool expand, ParSituation situation,
                      const Engine& engine, u128 engine_part, bool kept) {
  if (!kept) return paragraph_memo_key(par, chain, base, expand, situation, engine);
  const u128 slot = held_par_slot(par, chain, engine_part, base, expand, situation);
  std::shared_ptr<const HeldParKey> found = held_par_keys().call(slot, [&] {
    return std::make_shared<const HeldParKey>(HeldParKey{par, chain, engine_part, base, expand, situation,
                                                         paragraph_memo_key(par, chain, base, expand, situation, engine)});
  });
  if (found->made_for(par, chain, engine_part, base, expand, situation)) return found->memo_key;
  // Another content filed at the same place.
  return paragraph_memo_key(par, chain, base, expand, situation, engine);
}

}  // namespace

PreparedFlow prepare_children(Engine& engine, std::span<const RealizedPair> pairs, const Locator& locator,
                              const FlowConfig& config, const Regions& regions) {
  PreparedFlow prepared;
  // Without the cache nothing prepared would be found; on one thread it would only add lookups.
  if (config.level == FlowLevel::Inline || pairs.size() < 2 || !memo::enabled() || parallel_slots() < 2) {
    return prepared;
  }
  Size base(config.column_width, regions.full);
  bool uniform = std::all_of(regions.backlog.begin(), regions.backlog.end(), [&](Abs h) { return h == regions.full; }) &&
                 (!regions.last || *regions.last == regions.full);
  // Distribution's region for a block that is not alone in its flow (columns always expand).
  Axes<bool> block_expand(config.column_count == 1 ? regions.expand.x : true, false);
  SingleRegion block_region{base, block_expand};
  // A breakable block gets the room left in the region, unknown here: it is laid out as if it
  // started one.
  Regions breakable_regions{base, regions.full, block_expand, regions.backlog, regions.last};
  // Breakable blocks that the flow lays out unfiled would be laid out twice.
  const bool files_breakable = files_breakable_blocks(config.level);
  SplitLocator split = locator.split();
  // An editor's next compile prepares its page flows again; a compile with no next one does not.
  // Nested flows' locals are their links' own, which many share.
  std::shared_ptr<const FlowTakenLocals> last;
  std::optional<FlowTakenLocals> taken;
  if (config.level == FlowLevel::Page && !memo::drops_stale()) {
    last = flow_taken_store().find(split.local());
    taken.emplace();
  }
  std::vector<PreparedChild> children =
      children_ahead(pairs, split, locator.outer(), uniform, prepared.locators, last.get(), taken ? &*taken : nullptr);
  if (taken && (!last || taken->spans != last->spans)) {
    flow_taken_store().keep(split.local(), std::make_shared<const FlowTakenLocals>(std::move(*taken)));
  }
  if (children.size() < 2) return prepared;
  TimingScope timing("prepare children");
  // What each child's entry says, looked up in parts on the pool: on an edit nearly every entry
  // holds, and making the keys of a long flow one after the other held the flow's thread.
  std::vector<uint8_t> holds(children.size());
  std::vector<PreparedKey> keys(children.size());
  // An editor's compile keeps the paragraphs' keys for the next; a compile with no next one does not.
  const bool keeps_keys = !memo::drops_stale();
  const u128 engine_part = keeps_keys ? memoized_key(StableHasher(), engine) : 0;
  // A part's children stand on links of one chain (a heading or block on a link of its own over
  // the flow's): each link is hashed once per part, not once per child that stands under it.
  in_parts(children.size(), kPartChildren, [&](size_t, size_t begin, size_t end) {
    RecentChainDigests chains;
    for (size_t i = begin; i < end; i++) {
      const PreparedChild& child = children[i];
      if (!child.situation) continue;
      const u128 digest = chains.of(child.styles);
      keys[i] = {child.elem, *child.situation, digest,
                 prepared_par_key(*child.elem, digest, base, regions.expand.x, *child.situation, engine, engine_part,
                                  keeps_keys)};
      // Kept parts of the flow take their paragraphs without asking the cache: the peek keeps
      // the entries for when a part must be collected again.
      holds[i] = paragraph_cache().contains_keeping(keys[i].memo_key);
    }
  });
  size_t held = 0;
  for (size_t i = 0; i < children.size(); i++) {
    if (!children[i].situation) continue;
    prepared.keys.push_back(keys[i]);
    held += holds[i];
  }
  // A flow whose paragraphs are cached was laid out before, its breakable blocks with it: only
  // those whose content changed since (outline entries that gained their page numbers) have no
  // entry, and they are laid out ahead. The flow takes most blocks whole with their regions from
  // the region memo and never asks for them, so the peek keeps their entries: a missing one means
  // new content, not one dropped unused. Unbreakable blocks whose entries still hold are left too:
  // the flow mostly takes them whole with their regions and never asks, and where it asks it finds
  // them. Numbered ones whose numbers changed (a new introspector) are laid out ahead.
  if (held > 0) {
    const u128 past_first = past_first_digest(breakable_regions);
    const u128 block_engine = layout_engine_part(engine);
    in_parts(children.size(), kPartChildren, [&](size_t, size_t begin, size_t end) {
      RecentChainDigests chains;
      for (size_t i = begin; i < end; i++) {
        PreparedChild& child = children[i];
        if (child.situation) continue;
        const BlockPrep kind = block_prep(child);
        if (kind == BlockPrep::Fractional || (kind == BlockPrep::Breakable && !files_breakable)) {
          holds[i] = 1;
          continue;
        }
        child.breakable = kind == BlockPrep::Breakable;
        if (child.breakable) {
          const u128 key = breakable_block_key(*child.elem, chains.of(child.styles), past_first);
          holds[i] = breakable_block_cache().contains_keeping(layout_memo_key_over(key, block_engine));
        } else {
          const u128 key = block_key(*child.elem, chains.of(child.styles), block_region.size, block_region.expand);
          holds[i] = layout_holds(block_cache(), layout_memo_key_over(key, block_engine), engine, &child.locator);
        }
      }
    });
  }
  // The predicate meets the children once each, in order.
  size_t at = 0;
  std::erase_if(children, [&](const PreparedChild&) { return holds[at++] != 0; });
  const bool blocks_read = held > 0;
  // A lone paragraph is not worth a round of its own here: collection lays it out beside the
  // lookups of the others.
  if (children.size() == 1 && held > 0 && children.front().situation) prepared.fresh = children.front().elem;
  if (children.size() < 2) return prepared;
  warm_parallel(engine, std::span<const PreparedChild>(children), [&](Engine& forked, const PreparedChild& child) {
    if (child.situation) {
      auto laid = layout_par(forked, *child.elem, child.locator, child.styles, base, regions.expand.x, child.situation);
      if (!laid.is_ok()) return false;
      // The flow's region memo hashes every line it composes; hashing here keeps that off its thread.
      for (const Frame& line : laid.value().frames()) line.items_hash();
      return true;
    }
    bool breakable = child.breakable;
    if (!blocks_read) {
      const BlockPrep kind = block_prep(child);
      if (kind == BlockPrep::Fractional) return true;
      breakable = kind == BlockPrep::Breakable;
      if (breakable && !files_breakable) return true;
    }
    if (breakable) {
      return memo_breakable_block(forked, *child.elem, child.locator, child.styles, breakable_regions).is_ok();
    }
    return memo_unbreakable_block(forked, *child.elem, child.locator, child.styles, block_region).is_ok();
  });
  return prepared;
}

}  // namespace runel::flow
