// Page regions laid out ahead from where they started before (see `RegionPlanner`).
//
// A start is kept as positions in the flow's children: the front, the pending tags, the broken
// block and the queued floats by index, the handled locations by value. Starts that carry
// footnotes, or more than a few tags or floats, are not kept. The next layout of the flow may have
// more or fewer children, as a document's second iteration has once its outline lists the
// headings: past the children that came or went, the starts hold shifted by the difference, and
// the flow's pages often start there again after a while, at other page numbers.
//
// A region laid out ahead reads its own copies of the blocks and placed elements it may reach
// (their one-entry layout caches are not shared between threads); it hashes and describes them
// by value and by position as the flow's own would, so its memo entry is the one the flow's call
// in order looks for.
#include <algorithm>
#include <cstddef>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "../chain_digests.h"
#include "flow_parts.h"
#include "kept_by_flow.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/memo/enabled.h"
#include "runel/parallel/parallel.h"
#include "runel/timing/timing.h"

namespace runel::flow {

// Named, not anonymous: the planner's state holds these types.
namespace region_plan {

constexpr size_t kMaxTags = 64;
constexpr size_t kMaxFloats = 16;
constexpr size_t kMaxHandled = 256;
// How far back from the front a pending tag, the broken block or a queued float is looked for.
constexpr size_t kLookBack = 4096;
// A run of misses long enough to say the memo's entries are stale here, not just one region's.
constexpr size_t kMissesBeforeAhead = 2;
constexpr size_t kRoundsAhead = 2;

struct BrokenStart {
  size_t block;
  bool any_content;
  Abs full;
  Abs first;
  std::vector<Abs> backlog;
  size_t min_backlog_len;
};

struct RegionStart {
  size_t front = 0;
  std::vector<size_t> tags;
  size_t pending_footnotes = 0;
  std::optional<BrokenStart> broken;
  std::vector<size_t> floats;
  std::vector<Location> handled;
};

struct FlowPlan {
  size_t children = 0;
  // One per region, none where the start could not be kept.
  std::vector<std::optional<RegionStart>> starts;
};

// The last plans of the flows laid out lately, by flow. Never destroyed: it stays registered for
// eviction until the process ends.
KeptByFlow<FlowPlan>& plan_store() {
  static auto* const store = new KeptByFlow<FlowPlan>("region_plans");
  return *store;
}

// The index of the child before `front` whose pointer `get` gives as `target`, looking back a
// bounded way.
template <class T, class Get>
std::optional<size_t> index_before(std::span<const FlowChild> children, size_t front, const T* target, Get&& get) {
  size_t stop = front > kLookBack ? front - kLookBack : 0;
  for (size_t i = front; i-- > stop;) {
    if (get(children[i]) == target) return i;
  }
  return std::nullopt;
}

std::optional<RegionStart> describe_start(std::span<const FlowChild> children, const FlowRemainder& remainder) {
  if (!remainder.footnotes.empty() || remainder.footnote_rest) return std::nullopt;
  const size_t queued = remainder.floats.items.size() - remainder.floats.start;
  if (remainder.tags.size() > kMaxTags || queued > kMaxFloats || remainder.handled.seen().size() > kMaxHandled) {
    return std::nullopt;
  }
  RegionStart start;
  start.front = children.size() - remainder.children.size();
  for (const Tag* tag : remainder.tags) {
    std::optional<size_t> at = index_before(children, start.front, tag, tag_of);
    if (!at) return std::nullopt;
    start.tags.push_back(*at);
  }
  start.pending_footnotes = remainder.pending_footnotes;
  if (const std::optional<BrokenBlock>& broken = remainder.broken_block) {
    std::optional<size_t> at = index_before(children, start.front, broken->block, block_of);
    if (!at) return std::nullopt;
    start.broken = BrokenStart{*at, broken->any_content, broken->full, broken->first, broken->backlog,
                               broken->min_backlog_len};
  }
  for (size_t i = remainder.floats.start; i < remainder.floats.items.size(); i++) {
    std::optional<size_t> at = index_before(children, start.front, remainder.floats.items[i], placed_of);
    if (!at) return std::nullopt;
    start.floats.push_back(*at);
  }
  std::span<const Location> handled = remainder.handled.seen();
  start.handled.assign(handled.begin(), handled.end());
  return start;
}

// Whether the flow stands where the plan's start says, as far as deciding to lay out ahead goes:
// the memo checks the rest.
bool starts_alike(const RegionStart& planned, const RegionStart& now) {
  return planned.front == now.front && planned.tags == now.tags && planned.floats == now.floats &&
         planned.broken.has_value() == now.broken.has_value() &&
         (!planned.broken || planned.broken->block == now.broken->block) &&
         planned.handled.size() == now.handled.size();
}

// Moves every position of `start` by `by` children; false when one would fall before the first.
bool shift_positions(RegionStart& start, std::ptrdiff_t by) {
  bool below = false;
  auto move = [&](size_t& at) {
    const std::ptrdiff_t moved = static_cast<std::ptrdiff_t>(at) + by;
    below |= moved < 0;
    at = static_cast<size_t>(moved);
  };
  move(start.front);
  for (size_t& at : start.tags) move(at);
  if (start.broken) move(start.broken->block);
  for (size_t& at : start.floats) move(at);
  return !below;
}

// One region to lay out ahead: its start, the children it may read (to the next planned start and
// as far again), its locator and its regions.
struct AheadRegion {
  const RegionStart* start;
  size_t end;
  Locator locator;
  Regions regions;
};

// A region's own copies of what it may lay out, and the remainder over them.
struct AheadCopies {
  std::vector<FlowChild> children;
  std::deque<FlowBlock> blocks;
  std::deque<FlowPlaced> placed;

  const FlowBlock* copy(const FlowBlock& block) {
    blocks.push_back(FlowBlock{block.fr, block.locator, block.elem, block.styles, block.align, block.sticky,
                               block.alone, {}});
    return &blocks.back();
  }
  const FlowPlaced* copy(const FlowPlaced& placed_elem) {
    FlowPlaced& made = placed.emplace_back();
    made.align_x = placed_elem.align_x;
    made.align_y = placed_elem.align_y;
    made.scope = placed_elem.scope;
    made.float_ = placed_elem.float_;
    made.clearance = placed_elem.clearance;
    made.delta = placed_elem.delta;
    made.elem = placed_elem.elem;
    made.styles = placed_elem.styles;
    made.locator = placed_elem.locator;
    return &made;
  }
};

FlowRemainder ahead_remainder(std::span<const FlowChild> all, const AheadRegion& region, AheadCopies& copies) {
  const RegionStart& start = *region.start;
  copies.children.reserve(region.end - start.front);
  for (size_t i = start.front; i < region.end; i++) {
    const FlowChild& child = all[i];
    switch (child.kind) {
      case FlowChild::Kind::Block:
      case FlowChild::Kind::BreakableBlock:
        copies.children.push_back(
            FlowChild::of_block(copies.copy(*child.block), child.kind == FlowChild::Kind::BreakableBlock));
        break;
      case FlowChild::Kind::Placed: copies.children.push_back(FlowChild::of_placed(copies.copy(*child.placed))); break;
      default: copies.children.push_back(child); break;
    }
  }
  FlowRemainder remainder;
  remainder.children = copies.children;
  for (size_t at : start.tags) remainder.push_tag(all[at].tag);
  remainder.pending_footnotes = start.pending_footnotes;
  if (const std::optional<BrokenStart>& broken = start.broken) {
    remainder.broken_block = BrokenBlock{copies.copy(*all[broken->block].block), broken->any_content, broken->full,
                                         broken->first, broken->backlog, broken->min_backlog_len};
  }
  for (size_t at : start.floats) remainder.floats.push(copies.copy(*all[at].placed));
  remainder.handled.extend(start.handled);
  return remainder;
}

// Whether the plan's indices stay inside the children and point at children of the right kind.
bool fits(std::span<const FlowChild> children, const RegionStart& start) {
  if (start.front > children.size()) return false;
  for (size_t at : start.tags) {
    if (at >= children.size() || children[at].kind != FlowChild::Kind::Tag) return false;
  }
  if (start.broken && (start.broken->block >= children.size() || block_of(children[start.broken->block]) == nullptr)) {
    return false;
  }
  for (size_t at : start.floats) {
    if (at >= children.size() || children[at].kind != FlowChild::Kind::Placed) return false;
  }
  return true;
}

bool nothing_left(std::span<const FlowChild> children, const RegionStart& start) {
  return start.front == children.size() && start.tags.empty() && !start.broken && start.floats.empty();
}

}  // namespace region_plan

struct RegionPlanner::Impl {
  Impl(const FlowConfig& config, std::span<const FlowChild> children) : config(config), children(children) {}

  const FlowConfig& config;
  std::span<const FlowChild> children;
  u128 key = 0;
  std::shared_ptr<const region_plan::FlowPlan> last;
  // How many children this layout of the flow has more than the last one, and then the planned
  // starts' fronts with their indices, by front.
  std::ptrdiff_t shift = 0;
  std::vector<std::pair<size_t, size_t>> fronts;
  region_plan::FlowPlan next;
  size_t rounds = 0;
  // Regions below this index were laid out ahead already.
  size_t ahead_until = 0;
};

RegionPlanner::RegionPlanner(const FlowConfig& config, const Regions& regions, const Locator& children_locator,
                             std::span<const FlowChild> children) {
  using namespace region_plan;
  if (config.level != FlowLevel::Page || children.empty() || !memo::enabled()) return;
  m_impl = std::make_unique<Impl>(config, children);
  StableHasher key;
  write_flow_config(key, config, regions);
  key.write_u128(children_locator.local());
  m_impl->key = key.finish128();
  m_impl->next.children = children.size();
  m_impl->next.starts.push_back(RegionStart());
  if (parallel_slots() < 2) return;
  std::shared_ptr<const FlowPlan> last = plan_store().find(m_impl->key);
  if (!last) return;
  m_impl->shift = static_cast<std::ptrdiff_t>(children.size()) - static_cast<std::ptrdiff_t>(last->children);
  if (m_impl->shift != 0) {
    for (size_t i = 0; i < last->starts.size(); i++) {
      if (last->starts[i]) m_impl->fronts.emplace_back(last->starts[i]->front, i);
    }
    std::sort(m_impl->fronts.begin(), m_impl->fronts.end());
  }
  m_impl->last = std::move(last);
}

RegionPlanner::~RegionPlanner() = default;

void RegionPlanner::after_region(const FlowRemainder& remainder) {
  using namespace region_plan;
  if (!m_impl) return;
  m_impl->next.starts.push_back(describe_start(m_impl->children, remainder));
}

void RegionPlanner::finish() {
  using namespace region_plan;
  if (!m_impl) return;
  // The start noted after the last region begins no region.
  m_impl->next.starts.pop_back();
  plan_store().keep(m_impl->key, std::make_shared<const FlowPlan>(std::move(m_impl->next)));
}

void RegionPlanner::before_region(Engine& engine, size_t index, SplitLocator& locator, const Regions& regions,
                                  const RegionHistory& history) {
  using namespace region_plan;
  if (!m_impl || !m_impl->last) return;
  Impl& impl = *m_impl;
  const FlowPlan& plan = *impl.last;
  if (history.misses_in_row < kMissesBeforeAhead || impl.rounds >= kRoundsAhead || index < impl.ahead_until) return;
  // The flow noted the start of this region when the one before ended.
  const std::optional<RegionStart>& now = impl.next.starts[index];
  if (!now) return;
  // The planned region this one starts as: the same one in a flow of as many children, else one
  // whose shifted start is this one's, at whatever index.
  size_t from = plan.starts.size();
  if (impl.shift == 0) {
    if (index < plan.starts.size() && plan.starts[index] && starts_alike(*plan.starts[index], *now)) from = index;
  } else if (const std::ptrdiff_t front = static_cast<std::ptrdiff_t>(now->front) - impl.shift; front >= 0) {
    auto it =
        std::lower_bound(impl.fronts.begin(), impl.fronts.end(), std::pair{static_cast<size_t>(front), size_t{0}});
    for (; it != impl.fronts.end() && it->first == static_cast<size_t>(front); ++it) {
      RegionStart planned = *plan.starts[it->second];
      if (shift_positions(planned, impl.shift) && starts_alike(planned, *now)) {
        from = it->second;
        break;
      }
    }
  }
  if (from >= plan.starts.size()) return;
  impl.rounds++;
  impl.ahead_until = index + (plan.starts.size() - from);

  // The locator of region `index` was just taken: later regions take the next ones in turn.
  const u128 unit = unit_key();
  const uint64_t taken = locator.disambiguator(unit);
  // The shifted starts, which the regions point at; a flow of as many children points at the plan.
  std::deque<RegionStart> starts;
  std::vector<AheadRegion> ahead;
  Regions at = regions;
  for (size_t k = from; k < plan.starts.size(); k++) {
    if (k > from) advance_regions(at);
    if (!plan.starts[k]) continue;
    const RegionStart* start = &*plan.starts[k];
    if (impl.shift != 0) {
      RegionStart& moved = starts.emplace_back(*start);
      if (!shift_positions(moved, impl.shift)) {
        starts.pop_back();
        continue;
      }
      start = &moved;
    }
    if (!fits(impl.children, *start) || nothing_left(impl.children, *start)) continue;
    // To the next start and as far again; the last region to the end.
    size_t end = impl.children.size();
    if (k + 1 < plan.starts.size() && plan.starts[k + 1]) {
      const std::ptrdiff_t after = static_cast<std::ptrdiff_t>(plan.starts[k + 1]->front) + impl.shift;
      size_t next = std::max(static_cast<size_t>(std::max<std::ptrdiff_t>(after, 0)), start->front);
      end = std::min(end, next + (next - start->front) + 16);
    }
    locator.set_disambiguator(unit, taken - 1 + (k - from));
    ahead.push_back(AheadRegion{start, end, locator.next_inner(unit), at});
  }
  locator.set_disambiguator(unit, taken);
  if (ahead.size() < 2) return;

  TimingScope timing("regions ahead");
  const FlowConfig& config = impl.config;
  std::span<const FlowChild> all = impl.children;
  warm_parallel(engine, std::span<const AheadRegion>(ahead), [&](Engine& forked, const AheadRegion& region) {
    AheadCopies copies;
    FlowRemainder work = ahead_remainder(all, region, copies);
    RegionHistory own;
    (void)compose_page_region(forked, work, config, region.locator, region.regions, own);
  });
}

}  // namespace runel::flow
