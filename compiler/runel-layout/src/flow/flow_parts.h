// What the flow's collection and distribution share: the child records, the flow's configuration
// and the remainder that carries a flow from one region to the next.
//
// Child records point into the flow's arenas and into the realized pairs, which the layouter
// keeps alive for the whole flow. Everything here belongs to one flow on one thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "first_height.h"
#include "runel/layout/flow.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/realize_mode.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/introspection/locator.h"
#include "runel/library/layout/align.h"
#include "runel/library/layout/axes.h"
#include "runel/library/layout/fr.h"
#include "runel/library/layout/frame.h"
#include "runel/library/gen/layout/place.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/layout/dir.h"
#include "runel/library/layout/rel.h"
#include "runel/parallel/parallel.h"
#include "runel/utils/fatal.h"
#include "runel/utils/hash.h"
#include "runel/utils/result.h"
#include "runel/utils/shared_vec.h"
#include "runel/utils/typed_arena.h"

namespace runel {
class ChainDigests;
enum class ParSituation : uint8_t;
}  // namespace runel

namespace runel::flow {

// One line of a paragraph, and the height that must be free before it is placed (more than its
// own when orphans or widows are prevented).
struct FlowLine {
  Frame frame;
  Axes<AxisAlignment> align;
  Abs need;
};

// A one-entry cache of a child's layout: the hash of the last input and that input's whole
// outcome, errors included. A different input replaces the entry.
template <class T>
class ChildCache {
 public:
  // A clone of the stored outcome when `key` matches, else `compute()`'s, stored first.
  template <class F>
  SourceResult<T> get_or_compute(u128 key, F&& compute) {
    // No layout started from a cell reaches the same cell again.
    if (m_borrowed) fatal("a flow child's layout cache is borrowed twice");
    if (m_entry && m_entry->first == key) return m_entry->second;
    m_borrowed = true;
    SourceResult<T> result = compute();
    m_borrowed = false;
    m_entry.emplace(key, result);
    return result;
  }
  // Forgets the stored outcome: a memoised region must not reuse what an earlier region laid out,
  // as the dependencies of that layout were recorded there.
  void reset() { m_entry.reset(); }

 private:
  std::optional<std::pair<u128, SourceResult<T>>> m_entry;
  bool m_borrowed = false;
};

// A block element, laid out into one region, or across regions when it is breakable.
struct FlowBlock {
  std::optional<Fr> fr;
  Locator locator;
  const Content* elem;
  StyleChain styles;
  Axes<AxisAlignment> align;
  bool sticky = false;
  bool alone = false;
  // One frame for an unbreakable block, one per region for a breakable one.
  mutable ChildCache<Fitted> cache;
};

// A placed element; `align_y` is none for auto, else the optional vertical part.
struct FlowPlaced {
  AxisAlignment align_x = AxisAlignment::Center;
  std::optional<std::optional<AxisAlignment>> align_y;
  PlacementScope scope;
  bool float_ = false;
  Abs clearance;
  Axes<Rel<Abs>> delta;
  const Content* elem = nullptr;
  StyleChain styles;
  Locator locator = Locator::root();
  mutable ChildCache<Frame> cache;
};

// A small tagged record; the larger parts live in the flow's arena.
struct FlowChild {
  enum class Kind : uint8_t { Tag, RelSpacing, FrSpacing, Line, Block, BreakableBlock, Placed, Flush, ColumnBreak };

  Kind kind;
  // The weakness of spacing, the weak flag of a column break.
  uint8_t data = 0;
  union {
    const Tag* tag;
    Rel<Abs> rel;
    Fr fr;
    const FlowLine* line;
    const FlowBlock* block;
    const FlowPlaced* placed;
  };

  static FlowChild of_tag(const Tag* t) {
    FlowChild c(Kind::Tag, 0);
    c.tag = t;
    return c;
  }
  static FlowChild rel_spacing(Rel<Abs> amount, uint8_t weakness) {
    FlowChild c(Kind::RelSpacing, weakness);
    c.rel = amount;
    return c;
  }
  static FlowChild fr_spacing(Fr amount, uint8_t weakness) {
    FlowChild c(Kind::FrSpacing, weakness);
    c.fr = amount;
    return c;
  }
  static FlowChild of_line(const FlowLine* l) {
    FlowChild c(Kind::Line, 0);
    c.line = l;
    return c;
  }
  static FlowChild of_block(const FlowBlock* b, bool breakable) {
    FlowChild c(breakable ? Kind::BreakableBlock : Kind::Block, 0);
    c.block = b;
    return c;
  }
  static FlowChild of_placed(const FlowPlaced* p) {
    FlowChild c(Kind::Placed, 0);
    c.placed = p;
    return c;
  }
  static FlowChild flush() { return FlowChild(Kind::Flush, 0); }
  static FlowChild column_break(bool weak) { return FlowChild(Kind::ColumnBreak, weak ? 1 : 0); }

 private:
  FlowChild(Kind k, uint8_t d) : kind(k), data(d), tag(nullptr) {}
};

static_assert(sizeof(FlowChild) == 24);

// The child's tag, block or placed element; null for a child of another kind.
inline const Tag* tag_of(const FlowChild& child) { return child.kind == FlowChild::Kind::Tag ? child.tag : nullptr; }
inline const FlowBlock* block_of(const FlowChild& child) {
  bool block = child.kind == FlowChild::Kind::Block || child.kind == FlowChild::Kind::BreakableBlock;
  return block ? child.block : nullptr;
}
inline const FlowPlaced* placed_of(const FlowChild& child) {
  return child.kind == FlowChild::Kind::Placed ? child.placed : nullptr;
}

// Where the flow's larger records live until the layouter returns.
struct FlowArena {
  TypedArena<FlowLine> lines;
  TypedArena<FlowBlock> blocks;
  TypedArena<FlowPlaced> placed;
  // Records of earlier collections whose lines the children point into.
  std::vector<std::shared_ptr<const void>> kept;
};

// Where footnote entries go: the separator (an artifact), the space above it and between entries,
// and whether the separator takes the full width.
struct FlowFootnoteConfig {
  Content separator;
  Abs clearance;
  Abs gap;
  bool expand = false;
};

// How a page flow numbers its lines: whether the count restarts on every page, and the distance
// from the text for markers that leave it to the page.
struct FlowLineNumberConfig {
  LineNumberingScope scope = LineNumberingScope::Document;
  Abs default_clearance;
};

// Built once per flow, read by collection, composition and distribution.
struct FlowConfig {
  FlowLevel level = FlowLevel::Block;
  StyleChain shared;
  // The `chain_digest` of `shared` when made already: every region's key writes it.
  std::optional<u128> shared_digest;
  uint64_t column_count = 1;
  Abs column_width;
  Abs gutter;
  Dir dir = Dir::LTR;
  FlowFootnoteConfig footnote;
  // Only page flows number lines.
  std::optional<FlowLineNumberConfig> line_numbers;
  // `flow_config_digest` of the rest when made already: every region of a page flow writes it.
  std::optional<u128> digest;
};

// What is left of a breakable block whose first layout did not fit: enough to lay it out again
// from its start in regions that reproduce the earlier ones, and to skip the frames placed.
struct BrokenBlock {
  const FlowBlock* block = nullptr;
  // Whether any frame of the first layout had items.
  bool any_content = false;
  // The full height and the first region's height of the first layout.
  Abs full;
  Abs first;
  // The heights of the regions used after the first, in order.
  std::vector<Abs> backlog;
  // The least backlog length handed to the block's layout.
  size_t min_backlog_len = 0;
};

// The frames of a split footnote entry not placed yet; a copy shares them.
struct FootnoteRest {
  SharedVec<Frame> frames;
  size_t next = 0;
};

struct LocationHash {
  size_t operator()(Location location) const { return static_cast<size_t>(location.raw()); }
};

// The floats and footnotes placed so far, in placing order, shared by a remainder and its clones:
// each sees the first `len` entries, so a clone is a checkpoint that costs no copy. Adding to an
// older clone first drops the entries it does not see (only the live remainder adds).
class HandledLocations {
 public:
  bool contains(Location location) const {
    auto it = m_log->index.find(location);
    return it != m_log->index.end() && it->second < m_len;
  }
  void extend(std::span<const Location> locations);
  // The locations this clone sees, in placing order.
  std::span<const Location> seen() const { return std::span<const Location>(m_log->order).first(m_len); }

 private:
  struct Log {
    std::vector<Location> order;
    std::unordered_map<Location, size_t, LocationHash> index;
  };
  std::shared_ptr<Log> m_log = std::make_shared<Log>();
  size_t m_len = 0;
};

// Floats waiting for room, in order: a slice of a shared vector, so that the rest of a queue can
// wait behind its head without a copy.
struct FloatQueue {
  SharedVec<const FlowPlaced*> items;
  size_t start = 0;

  bool empty() const { return start == items.size(); }
  void push(const FlowPlaced* placed) { items.push(placed); }
};

// What is left of a flow between regions: the children not yet taken, the rest of a broken block,
// the floats and footnotes waiting for room, the tags waiting for the next frame, and the
// insertions already placed. A clone is a checkpoint: slices and shared vectors.
struct FlowRemainder {
  std::span<const FlowChild> children;
  SharedVec<const Tag*> tags;
  // How many of the pending tags start footnotes, so that frames without any skip the search.
  size_t pending_footnotes = 0;
  std::optional<BrokenBlock> broken_block;
  FloatQueue floats;
  SharedVec<Content> footnotes;
  std::optional<FootnoteRest> footnote_rest;
  HandledLocations handled;

  bool done() const {
    return children.empty() && !broken_block && floats.empty() && footnotes.empty() && !footnote_rest;
  }
  void push_tag(const Tag* tag);
  void clear_tags() {
    tags.clear();
    pending_footnotes = 0;
  }
};

// Why a step of composition did not simply go on: the region ends (forced when the flow asked for
// it), an insertion needs the column or the whole region laid out again, or a layout error. Layout
// errors convert implicitly, so `RUNEL_TRY` passes them on.
struct FlowStop {
  enum class Kind : uint8_t { Finish, Relayout, Error };

  FlowStop(Diagnostics errors) : kind(Kind::Error), errors(std::move(errors)) {}  // NOLINT: implicit by design
  static FlowStop finish(bool forced) {
    FlowStop stop{Diagnostics()};
    stop.kind = Kind::Finish;
    stop.forced = forced;
    return stop;
  }
  static FlowStop relayout(PlacementScope scope) {
    FlowStop stop{Diagnostics()};
    stop.kind = Kind::Relayout;
    stop.scope = scope;
    return stop;
  }

  Kind kind;
  bool forced = false;
  PlacementScope scope = PlacementScope::Column;
  Diagnostics errors;
};

template <class T>
using FlowResult = Result<T, FlowStop>;

// A float among the insertions, with the clearance it keeps from the flow.
struct FlowFloat {
  const FlowPlaced* placed;
  Frame frame;
  Abs clearance;
};

// Floats and footnotes placed around the flow of a column or of a whole region.
struct FlowInsertions {
  std::optional<Frame> separator;
  std::vector<FlowFloat> top_floats;
  std::vector<FlowFloat> bottom_floats;
  std::vector<Frame> footnotes;
  std::vector<Location> handled;
  Abs top_size;
  Abs bottom_size;
  Abs width;

  Abs height() const { return top_size + bottom_size; }
  // `room`: the height the float may take, clearance included.
  void push_float(const FlowPlaced& placed, Frame frame, AxisAlignment align_y, Abs room);
  void push_separator(const FlowConfig& config, Frame frame);
  void push_footnote(const FlowConfig& config, Frame frame);
};

// How far composing one region read into the children: just past the last child it looked at
// (null before the first), and whether it found none left; and whether it read the region's
// locator (only numbered lines do).
struct RegionReads {
  const FlowChild* end = nullptr;
  bool saw_end = false;
  bool locator = false;

  void read(const FlowChild* child) {
    if (end == nullptr || child >= end) end = child + 1;
  }
};

// The state of composing one region.
struct FlowComposer {
  Engine& engine;
  FlowRemainder& remainder;
  const FlowConfig& config;
  // The first region's width and full height.
  Size page_base;
  size_t column = 0;
  FlowInsertions page_insertions;
  FlowInsertions column_insertions;
  std::optional<FootnoteRest> footnote_rest;
  std::vector<Content> footnote_queue;
  // Where the region's reads of the children are noted, when someone asks.
  RegionReads* reads = nullptr;
  // The most of the region's height that a child was checked to fit in, when someone asks.
  Abs* demand = nullptr;

  // Whether a float or footnote is placed already, in an earlier region or here.
  bool skipped(Location location) const;
};

// The identity of a float in the handled sets.
Location placed_location(const FlowPlaced& placed);

// A paragraph's memo key (`paragraph_memo_key`) as preparation made it against the flow's base
// and for the flow's engine, with the situation and chain digest it was made for, in the order
// of the pairs.
struct PreparedKey {
  const Content* par;
  ParSituation situation;
  u128 chain;
  u128 memo_key;
};

// What preparation made that collection makes again: the paragraphs' keys, and the locator each
// paragraph, block and placed element took of the split, in the order of the pairs.
struct PreparedFlow {
  std::vector<PreparedKey> keys;
  std::vector<std::pair<const Content*, Locator>> locators;
  // A paragraph of a flow laid out before that no entry holds for, an edit's, left to collection,
  // which gives it a part of its own.
  const Content* fresh = nullptr;
};

struct FlowWords;

// The children of one flow, paragraphs already broken into lines against `base` (the column
// width and the first region's full height). A paragraph met in the situation and on a chain of
// the digest that the next prepared key was made for takes that key; the children take the
// prepared locators while they are the children those were taken for. A long flow whose every
// child took a prepared locator is collected in parts on the pool, with the effects and the first
// error of one collection, in order; where an editor compiles again, a part of plain paragraphs,
// blocks and spacing takes its paragraphs' children from the record an earlier collection kept
// for the same keys and locators while that record's inputs answer alike. The preparation is
// emptied once the children are collected. `words`, when given, gets the region memo's words of
// the children (for regions whose locators hang off `locator`'s link) where the parts made them
// beside their children; their `children` and `count` are left for the caller to set.
SourceResult<std::vector<FlowChild>> collect_children(Engine& engine, FlowArena& arena,
                                                      std::span<const std::pair<const Content*, StyleChain>> pairs,
                                                      const Locator& locator, Size base, bool expand, FlowLevel level,
                                                      PreparedFlow* prepared = nullptr,
                                                      std::shared_ptr<FlowWords>* words = nullptr);

// Lays the paragraphs among `pairs`, and their blocks where every region has the same full height,
// out in parallel ahead of the flow (with the locator that collection splits), so that
// the flow's sequential calls hit the caches; does nothing on one thread. Answers what it made
// that collection can take.
PreparedFlow prepare_children(Engine& engine, std::span<const std::pair<const Content*, StyleChain>> pairs,
                              const Locator& locator, const FlowConfig& config, const Regions& regions);

// Pushes a paragraph's lines with the leading between them and the need of each line.
void push_lines(std::vector<FlowChild>& out, FlowArena& arena, std::vector<Frame> lines, StyleChain styles, Abs leading);

// The regions after the first: the backlog's next height, else the repeated last one.
void advance_regions(Regions& regions);

// How many parts of at least `fewest` items each a flow's `count` items are cut into for the
// pool: fewer cost more to hand to it than they take. 1 on one thread or for few items.
inline size_t part_count(size_t count, size_t fewest) {
  return std::max<size_t>(1, std::min(parallel_slots(), count / fewest));
}

// Calls `body(part, begin, end)` for each of `part_count(count, fewest)` equal parts of the items,
// on the pool when there are several.
template <class Body>
void in_parts(size_t count, size_t fewest, Body&& body) {
  const size_t parts = part_count(count, fewest);
  if (parts == 1) return body(size_t{0}, size_t{0}, count);
  for_each_index(parts, [&](size_t p) { body(p, p * count / parts, (p + 1) * count / parts); });
}

// The key of the flow's own children of a locator (the hash of nothing).
u128 unit_key();

// The line numbering of a page flow; none below page level. Ems resolve against `shared`.
std::optional<FlowLineNumberConfig> line_number_config(FlowLevel level, StyleChain shared);

// One region's frame: its columns, each distributed and framed by its insertions, framed by the
// region's own insertions, and numbered when the flow numbers lines. Every attempt at the region
// takes its locations from `locator` alike. `reads`, when given, learns how far it read.
// `layout_fragment_impl` and `layout_flow_regions`, setting `least` (when given) to the first
// height from which on the same layout holds, when the flow shows that it holds at any height that
// fits what it compared: left as it is otherwise.
SourceResult<Fragment> fragment_body(Engine& engine, const Content& content, const Locator& locator, StyleChain styles,
                                     Regions regions, uint64_t columns, Rel<Abs> gutter, Abs* least);
SourceResult<Fragment> flow_regions(Engine& engine, std::span<const RealizedPair> pairs, SplitLocator& locator,
                                    StyleChain shared, Regions regions, uint64_t column_count, Rel<Abs> column_gutter,
                                    FlowLevel level, Abs* least);

// `demand`, when given, grows to the most of the first height that composing compared against.
SourceResult<Frame> compose_region(Engine& engine, FlowRemainder& remainder, const FlowConfig& config,
                                   const Locator& locator, const Regions& regions, RegionReads* reads = nullptr,
                                   Abs* demand = nullptr);

// What a page flow remembers between its regions: how far the regions so far read, and the
// digests of the chains its blocks stand on (made by the first region that hashes one; the
// chains live as long as the flow's children).
// The words a page flow's region memo tells each child by, made once for the flow on the pool
// rather than by each region on the flow's thread: valid for regions whose locators hang off
// `link`. A child that words alone cannot tell (a placed element, a block off the link) has none
// and is listed in `unworded`.
struct FlowWords {
  // The words of some consecutive children, made apart from the others: child `first + i` has
  // words[starts[i]] up to the next child's start (or the end).
  struct Part {
    size_t first = 0;
    // In one allocation that is not cleared first: each word is written before it is read.
    std::unique_ptr<uint64_t[]> words;
    size_t word_count = 0;
    // One a child, written alike.
    std::unique_ptr<uint32_t[]> child_starts;
    size_t child_count = 0;
    // The children among them that no words tell, by their index in the flow, ascending.
    std::vector<uint32_t> unworded;

    std::span<const uint64_t> all_words() const { return {words.get(), word_count}; }
    std::span<const uint32_t> starts() const { return {child_starts.get(), child_count}; }
  };

  const FlowChild* children = nullptr;
  size_t count = 0;
  const LocatorLink* link = nullptr;
  // In the order of the children, each from where the one before ends.
  std::vector<Part> parts;
  // The parts before this one are released.
  size_t released = 0;

  // Frees the words of the parts that end at or before child `front`. A flow's regions read its
  // children from their front on, and the front only moves on: at 1,000 sections the words were
  // 6 MB of the peak, at the end of the last region, where nothing reads them any more.
  void release_before(size_t front);
};

namespace region_memo {

// The words of the flow's children for regions whose locators hang off `link`, made in parts on
// the pool; none when they would not fit the parts' offsets.
std::shared_ptr<FlowWords> make_flow_words(std::span<const FlowChild> flow, const LocatorLink* link);
// The same words made child after child, after their count; none when a child has none.
std::optional<std::vector<uint64_t>> children_words(std::span<const FlowChild> children, const LocatorLink* link,
                                                    ChainDigests& chains);

// The words of children whose words hang off no link (no block or placed element), in order,
// with where each child's start among them; false when a child is not of those.
bool plain_words(std::span<const FlowChild> children, std::vector<uint64_t>& words, std::vector<uint32_t>& starts);

// Children of a part whose words were made before: from child `begin` of the part on, one child
// a start (offsets into the record the words were taken from, the first at `words`' front).
struct KeptWords {
  size_t begin = 0;
  std::span<const uint64_t> words;
  std::span<const uint32_t> starts;
};

// Words some consecutive children of a flow into `part` as `make_flow_words` words a part of
// them, taking the words of `kept` (in order of `begin`) as they stand. `part.first` stays 0,
// and `unworded` counts from the part's first child: the caller moves both to the flow's
// offsets.
void word_part(FlowWords::Part& part, std::span<const FlowChild> children, const LocatorLink* link,
               std::span<const KeptWords> kept);

}  // namespace region_memo

struct RegionHistory {
  const FlowChild* read_end = nullptr;
  std::shared_ptr<ChainDigests> chains;
  // The flow's children, whose words the first region that asks makes once for all (`words`).
  std::span<const FlowChild> flow;
  std::shared_ptr<FlowWords> words;
  // How many regions in a row, up to the last, were composed anew rather than found in the memo.
  size_t misses_in_row = 0;
};

// What a page region's key writes first: the flow's configuration and the regions.
u128 flow_config_digest(const FlowConfig& config);
void write_flow_config(StableHasher& key, const FlowConfig& config, const Regions& regions);

// `compose_region` for a page flow, memoised across compiles: keyed by the remainder's state,
// the configuration and the regions, and valid while the children it read from the remainder's
// front hash alike and, where it numbered lines, the locator is the same.
SourceResult<Frame> compose_page_region(Engine& engine, FlowRemainder& remainder, const FlowConfig& config,
                                        const Locator& locator, const Regions& regions, RegionHistory& history);

// A page flow's regions laid out ahead, on the pool, from where they started the last time the
// flow was laid out. A later iteration of a compile usually breaks its pages where the one before
// did, but every region misses the memo (what it holds changed); laying the regions out from the
// starts noted before, in parallel, fills the region memo, and the flow's own calls in order then
// validate each entry as always. A guess that no longer holds costs only work.
class RegionPlanner {
 public:
  // Finds what the flow noted the last time, keyed by its configuration, its first regions and
  // the local part of its children's locator (resolving the rest would make the enclosing memo
  // entry depend on it).
  RegionPlanner(const FlowConfig& config, const Regions& regions, const Locator& children_locator,
                std::span<const FlowChild> children);
  ~RegionPlanner();
  RegionPlanner(const RegionPlanner&) = delete;
  RegionPlanner& operator=(const RegionPlanner&) = delete;

  // Before region `index` is composed (its locator taken from `locator` just now, from the start
  // `after_region` noted): when the regions before it missed the memo and it starts where a region
  // started the last time (shifted by the children the flow gained or lost), lays out it and the
  // regions that came after that one ahead.
  void before_region(Engine& engine, size_t index, SplitLocator& locator, const Regions& regions,
                     const RegionHistory& history);
  // After a region: where the next one starts.
  void after_region(const FlowRemainder& remainder);
  // Keeps the starts for the next layout of the flow, once every region is composed.
  void finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// Fills one column from the front of the remainder and positions what it took in a frame. Stops
// only with Relayout or an error.
FlowResult<Frame> distribute(FlowComposer& composer, Regions regions);

// A float into the column or region insertions, or into the queue when it does not fit and a later
// region could take it. Relayout when it was inserted.
FlowResult<void> place_float(FlowComposer& composer, const FlowPlaced& placed, const Regions& regions, bool clearance,
                             bool migratable);

// Top (start) when the float's middle would sit in the upper half of the base, else bottom (end).
AxisAlignment float_auto_alignment(Abs base, Abs remaining, Abs need);

// The start tags of `kind`'s elements in the frame and its groups, in item order, with their vertical
// position from `offset` (group transforms are not applied).
void find_elements_in(const Frame& frame, const ContentVtable& kind, Abs offset,
                      std::vector<std::pair<Abs, Content>>& out);

// The line markers of a frame, from its top.
std::vector<std::pair<Abs, Content>> find_line_markers(const Frame& frame);

// Numbers the marked lines of a composed column in its margins, after restarting the count on the
// first column of a page when the count is per page. `reads`, when given, learns whether it read
// the locator.
SourceResult<void> number_lines(Engine& engine, const FlowConfig& config, const FlowLineNumberConfig& numbering,
                                const Locator& locator, size_t column, Frame& output, RegionReads* reads = nullptr);

// The entries of the footnotes in a frame (and in the pending tags) at the foot of the column, at
// page level only. `flow_need` is the height the frame still takes from the regions.
FlowResult<void> place_footnotes(FlowComposer& composer, const Regions& regions, const Frame& frame, Abs flow_need,
                                 bool breakable, bool migratable);

// The children's layouts, each answered from the child's cache when its input repeats.

// An unbreakable block's frame in one region (which expands vertically only for a block alone
// in its flow).
SourceResult<Frame> layout_block(Engine& engine, const FlowBlock& block, SingleRegion region);

// Whether a flow of `level` lays its breakable blocks out through the block memo. A compile with no
// next compile asks for a nested flow's block (an item's or a cell's body) again only when the
// list, grid or block around it is laid out again, and that one's own entry mostly answers first:
// at 1,000 sections the first iteration filed 18,036 such entries, which stood until the second
// iteration's page runs ended, and the second looked them up 592 times. There they are laid out
// unfiled.
bool files_breakable_blocks(FlowLevel level);

// A breakable block's frames, one per region used; without its memo entry unless `filed`.
SourceResult<Fitted> layout_breakable_full(Engine& engine, const FlowBlock& block, Regions regions, bool filed = true);

// A part of a breakable block: its frame in the current region, and what is left when it goes on.
struct BlockPart {
  Frame frame;
  std::optional<BrokenBlock> rest;
  // The first height from which on the block lays out alike (infinite when only at this one).
  Abs least = Abs::inf();
};

// A breakable block's first frame, and its rest when there are more.
SourceResult<BlockPart> layout_breakable_first(Engine& engine, const FlowBlock& block, Regions regions,
                                               bool filed = true);

// The next frame of a broken block in the current regions, and its rest when there are more.
SourceResult<BlockPart> continue_broken_block(BrokenBlock rest, Engine& engine, Regions regions, bool filed = true);

// A placed element's frame: its body in the base size, aligned by the element's alignment (centred
// on both axes when it is auto).
SourceResult<Frame> layout_placed(Engine& engine, const FlowPlaced& placed, Size base);

// The memoised bodies behind the block caches: a plain call until memoised layout lands. Each
// lays the block out under the frame modifiers of its styles.
SourceResult<Frame> memo_unbreakable_block(Engine& engine, const Content& elem, const Locator& locator,
                                           StyleChain styles, SingleRegion region);
SourceResult<Fitted> memo_breakable_block(Engine& engine, const Content& elem, const Locator& locator,
                                          StyleChain styles, const Regions& regions);
// `memo_breakable_block`'s body run directly, with the linked locator an entry's run gets, so that
// the elements keep their locations.
SourceResult<Fitted> unfiled_breakable_block(Engine& engine, const Content& elem, const Locator& locator,
                                             StyleChain styles, const Regions& regions);

// An alignment applied to free space: nothing at the start, half at the centre, all at the end.
inline Abs aligned_position(AxisAlignment align, Abs space) {
  switch (align) {
    case AxisAlignment::Start: return Abs::zero();
    case AxisAlignment::Center: return space / 2.0;
    case AxisAlignment::End: return space;
  }
  return Abs::zero();
}

// A relative length of a whole whose product is not finite counts only its absolute part.
Abs relative_of(Rel<Abs> rel, Abs whole);

}  // namespace runel::flow
