// Memoised segments of a document's top level: the children of a sequence there are cut into
// stretches (a paragraph up to its break, a list with the stretch after it, whose first child
// closes the list's group, or one child of another kind), each realized on its own and cached, so
// that an edit or another layout iteration realizes again only the stretches whose inputs changed.
//
// A segment starts where no group is open. Its entry is keyed by its children, the style chain
// and the state's flags; it tracks the engine's world, introspector, trace target and route like
// every memoised body, and the locator's disambiguators of the keys it placed elements with. Its
// output is reused only when every pair it made stands on the caller's chain itself or on links
// the realization noted (show-set styles, say), at any depth, onto a copy of it: the chain of the
// caller at hand takes its place and the links are made again on copies of it, link by link, so
// the pairs are what a realization would give now, down to link identity, which trunks compare.
// Segments with other chains (a regular-expression rule's output) keep a marker and are realized
// directly.
// A stretch is also realized directly when a tag just before it in the sink belongs to an element
// that one of its own tags names: grouping would look back at that tag.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cassert>
#include <memory>
#include <new>
#include <span>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runel/library/engine/memoized.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/foundations/styled.h"
#include "runel/library/foundations/value_hash.h"
#include "runel/library/gen/model/emph.gen.h"
#include "runel/library/gen/model/enum.gen.h"
#include "runel/library/gen/model/list.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/gen/model/strong.gen.h"
#include "runel/library/gen/model/terms.gen.h"
#include "runel/library/gen/text/linebreak.gen.h"
#include "runel/library/gen/text/smartquote.gen.h"
#include "runel/library/gen/text/space.gen.h"
#include "runel/library/gen/text/text.gen.h"
#include "runel/library/introspection/tag.h"
#include "runel/library/layout/layout_hash.h"
#include "runel/library/model/document_info.h"
#include "runel/memo/entry_age.h"
#include "runel/memo/eviction.h"
#include "runel/memo/recorder.h"
#include "runel/memo/release.h"
#include "runel/parallel/parallel.h"
#include "runel/timing/timing.h"
#include "runel/realize/realize.h"
#include "runel/utils/shrink.h"
#include "state.h"

namespace runel::realization {

namespace segment_memo {

// A key's disambiguator before the segment, and the elements the segment placed with it.
using LocatorUse = KeyUse;

// What a segment did beyond its pairs, and what a cached one hands out.
struct SegmentOutput {
  bool reusable = false;
  // One per pair: on the caller's chain itself, or (`link` set) on one more link of `links[link]`
  // onto the chain of `nodes[node]`. A node is a copy of the caller's chain (`link` unset) or a
  // link onto its parent node; pairs and nodes that shared a chain object share a node, and
  // parents come before their children.
  struct Item {
    Content content;
    uint32_t link;
    uint32_t node;
  };
  struct Node {
    uint32_t link;
    uint32_t parent;
  };
  static constexpr uint32_t kOnCaller = UINT32_MAX;
  std::vector<Item> items;
  std::vector<Styles> links;
  std::vector<Node> nodes;
  std::array<OpenGroup, kMaxOpenGroups> groups{};
  size_t open = 0;
  bool outside = false;
  bool attach_allowed = false;
  bool saw_paragraph_break = false;
  std::vector<LocatorUse> uses;
  // The locations of every tag that entered the sink, sorted.
  std::vector<u128> tags;
  // Document (false) and text (true) set rules met, for the document information, in order.
  std::vector<std::pair<bool, Styles>> info;
  // Whether the realization asked the introspector: the next layout iteration's may differ.
  bool introspects = false;
};

// What readers of a segment's output see, of a run's output or of a kept one alike.
struct SegmentView {
  bool reusable = false;
  bool outside = false;
  bool attach_allowed = false;
  bool saw_paragraph_break = false;
  bool introspects = false;
  size_t open = 0;
  const OpenGroup* groups = nullptr;
  std::span<const SegmentOutput::Item> items;
  std::span<const Styles> links;
  std::span<const SegmentOutput::Node> nodes;
  std::span<const LocatorUse> uses;
  std::span<const u128> tags;
  std::span<const std::pair<bool, Styles>> info;
};

SegmentView view_of(const SegmentOutput& out) {
  return {out.reusable, out.outside, out.attach_allowed, out.saw_paragraph_break, out.introspects, out.open,
          out.groups.data(), out.items, out.links, out.nodes, out.uses, out.tags, out.info};
}

// A segment's output as its entry keeps it, for as long as the cache does: its lists at their
// length in one block, and its open groups only when it has some. Kept as the run made them, the
// output was a 248-byte record and up to six lists of their own, for each of some 11,000 segments
// at 1,000 sections.
class KeptSegment {
 public:
  // A marker: the segment's callers realize it themselves.
  KeptSegment() = default;
  explicit KeptSegment(SegmentOutput&& out);
  ~KeptSegment();
  KeptSegment(const KeptSegment&) = delete;
  KeptSegment& operator=(const KeptSegment&) = delete;

  bool reusable() const { return m_reusable; }
  // Inlined: a hit computes every kept segment's view, and a call spills most of it.
  [[gnu::always_inline]] SegmentView view() const {
    const Offsets offsets = offsets_of(m_counts);
    return {m_reusable,
            m_outside,
            m_attach_allowed,
            m_saw_paragraph_break,
            m_introspects,
            m_counts[kGroups],
            at<OpenGroup>(offsets, kGroups),
            {at<SegmentOutput::Item>(offsets, kItems), m_counts[kItems]},
            {at<Styles>(offsets, kLinks), m_counts[kLinks]},
            {at<SegmentOutput::Node>(offsets, kNodes), m_counts[kNodes]},
            {at<LocatorUse>(offsets, kUses), m_counts[kUses]},
            {at<u128>(offsets, kTags), m_counts[kTags]},
            {at<std::pair<bool, Styles>>(offsets, kInfo), m_counts[kInfo]}};
  }
  // The uses lead the block.
  std::span<const LocatorUse> uses() const {
    return {m_counts[kUses] == 0 ? nullptr : reinterpret_cast<const LocatorUse*>(m_block), m_counts[kUses]};
  }
  // The tags follow them, each use's size a multiple of their alignment.
  std::span<const u128> tags() const {
    static_assert(sizeof(LocatorUse) % alignof(u128) == 0);
    return {m_counts[kTags] == 0 ? nullptr : reinterpret_cast<const u128*>(m_block + m_counts[kUses] * sizeof(LocatorUse)),
            m_counts[kTags]};
  }
  // The block's first lines: its uses and tags, and the first items of most segments.
  void prefetch() const {
    const size_t head = std::min<size_t>(items_offset(), 192);
    for (size_t at = 0; at <= head; at += 64) __builtin_prefetch(m_block + at);
  }
  // The first lines of its items, which follow the tags.
  void prefetch_items() const {
    const size_t from = items_offset();
    const size_t end = from + std::min<size_t>(m_counts[kItems] * sizeof(SegmentOutput::Item), 256);
    for (size_t at = from; at < end; at += 64) __builtin_prefetch(m_block + at);
  }

 private:
  // The lists in the block's order, the widest alignment first; each starts where the one before
  // it ends, rounded up to its alignment.
  enum List : uint8_t { kUses, kTags, kItems, kLinks, kInfo, kGroups, kNodes, kLists };
  using Counts = std::array<uint32_t, kLists>;
  using Offsets = std::array<size_t, kLists + 1>;
  static constexpr size_t kAlign = 16;
  static constexpr std::array<size_t, kLists> kSizes{
      sizeof(LocatorUse), sizeof(u128),      sizeof(SegmentOutput::Item),
      sizeof(Styles),     sizeof(std::pair<bool, Styles>), sizeof(OpenGroup), sizeof(SegmentOutput::Node)};
  static constexpr std::array<size_t, kLists> kAligns{
      alignof(LocatorUse), alignof(u128), alignof(SegmentOutput::Item), alignof(Styles), alignof(std::pair<bool, Styles>),
      alignof(OpenGroup), alignof(SegmentOutput::Node)};
  static_assert(std::all_of(kAligns.begin(), kAligns.end(), [](size_t align) { return std::has_single_bit(align); }));
  // Where each list starts, and (last) the block's size.
  static Offsets offsets_of(const Counts& counts) {
    // Unrolled, the alignments powers of two: every kept segment a hit takes computes them.
    Offsets offsets{};
    size_t size = 0;
#pragma GCC unroll 8
    for (size_t list = 0; list < kLists; list++) {
      size = (size + kAligns[list] - 1) & ~(kAligns[list] - 1);
      offsets[list] = size;
      size += counts[list] * kSizes[list];
    }
    offsets[kLists] = size;
    return offsets;
  }
  // Where the items start: the uses and tags before them end on their alignment.
  size_t items_offset() const {
    static_assert(sizeof(LocatorUse) % alignof(SegmentOutput::Item) == 0 && sizeof(u128) % alignof(SegmentOutput::Item) == 0);
    return m_counts[kUses] * sizeof(LocatorUse) + m_counts[kTags] * sizeof(u128);
  }
  template <class T>
  T* at(const Offsets& offsets, List list) const {
    return m_counts[list] == 0 ? nullptr : reinterpret_cast<T*>(m_block + offsets[list]);
  }

  std::byte* m_block = nullptr;
  Counts m_counts{};
  bool m_reusable = false;
  bool m_outside = false;
  bool m_attach_allowed = false;
  bool m_saw_paragraph_break = false;
  bool m_introspects = false;
};

static_assert(sizeof(KeptSegment) <= 48);
static_assert(alignof(LocatorUse) <= 16 && alignof(SegmentOutput::Item) <= 16 && alignof(Styles) <= 16 &&
              alignof(OpenGroup) <= 16);

KeptSegment::KeptSegment(SegmentOutput&& out)
    : m_counts{static_cast<uint32_t>(out.uses.size()),  static_cast<uint32_t>(out.tags.size()),
               static_cast<uint32_t>(out.items.size()), static_cast<uint32_t>(out.links.size()),
               static_cast<uint32_t>(out.info.size()),  static_cast<uint32_t>(out.open),
               static_cast<uint32_t>(out.nodes.size())},
      m_reusable(out.reusable),
      m_outside(out.outside),
      m_attach_allowed(out.attach_allowed),
      m_saw_paragraph_break(out.saw_paragraph_break),
      m_introspects(out.introspects) {
  const Offsets offsets = offsets_of(m_counts);
  if (offsets[kLists] == 0) return;
  m_block = static_cast<std::byte*>(::operator new(offsets[kLists], std::align_val_t{kAlign}));
  auto fill = [&]<class T>(List list, std::span<T> from) {
    if (!from.empty()) std::uninitialized_move(from.begin(), from.end(), at<T>(offsets, list));
  };
  fill(kUses, std::span(out.uses));
  fill(kTags, std::span(out.tags));
  fill(kItems, std::span(out.items));
  fill(kLinks, std::span(out.links));
  fill(kInfo, std::span(out.info));
  fill(kGroups, std::span(out.groups.data(), out.open));
  fill(kNodes, std::span(out.nodes));
}

KeptSegment::~KeptSegment() {
  if (m_block == nullptr) return;
  const Offsets offsets = offsets_of(m_counts);
  if (m_counts[kItems] != 0) std::destroy_n(at<SegmentOutput::Item>(offsets, kItems), m_counts[kItems]);
  if (m_counts[kLinks] != 0) std::destroy_n(at<Styles>(offsets, kLinks), m_counts[kLinks]);
  if (m_counts[kInfo] != 0) std::destroy_n(at<std::pair<bool, Styles>>(offsets, kInfo), m_counts[kInfo]);
  ::operator delete(m_block, std::align_val_t{kAlign});
}

// What a kept segment asks of the document's locator: the disambiguators of the keys it placed
// elements with. One record for all of them, reading the uses the output keeps: a record per key
// repeated each use's key and first count in 48 bytes, about 49,000 of them over a 1,000-section
// compile, and a run's entry repeated its segments' records.
// The call's hash stands for the keys in order and the answer for their disambiguators, so entries
// of one key that placed the same keys are sifted by the answer as a record per key was.
struct SegmentUsesCall {
  const KeptSegment* segment;
};

// A question (the keys in order) or its answer (their disambiguators), as `each` writes them,
// under the kind of entry that asks.
template <class Each>
u128 uses_hash(uint64_t kind, Each&& each) {
  StableHasher h;
  h.write_u64(kind);
  each(h);
  return h.finish128();
}

struct SegmentUsesTrack {
  using Call = SegmentUsesCall;
  using Base = SplitLocator;
  static u128 replay(const SplitLocator& locator, const SegmentUsesCall& call) {
    return uses_hash(0, [&](StableHasher& h) {
      for (const LocatorUse& use : call.segment->uses()) h.write_u64(locator.disambiguator(use.key));
    });
  }
};

// Records the segment's question once its output is kept; a segment that placed nothing asks
// nothing.
void record_uses(memo::Recorder<SegmentUsesCall>* recorder, const KeptSegment& segment) {
  const std::span<const LocatorUse> uses = segment.uses();
  if (recorder == nullptr || uses.empty()) return;
  const u128 keys = uses_hash(0, [&](StableHasher& h) {
    for (const LocatorUse& use : uses) h.write_u128(use.key);
  });
  const u128 answer = uses_hash(0, [&](StableHasher& h) {
    for (const LocatorUse& use : uses) h.write_u64(use.first);
  });
  recorder->record(SegmentUsesCall{&segment}, keys, answer);
}

using SegmentRef = std::shared_ptr<const KeptSegment>;
using SegmentCache = EngineCache<SegmentRef, SegmentUsesTrack>;

SegmentCache& segment_cache() {
  // Never destroyed: it stays registered for eviction until the process ends.
  static auto* const cache = new SegmentCache("realize_segment");
  return *cache;
}

// What `segment_counts` reports.
std::atomic<uint64_t> g_reused{0};
std::atomic<uint64_t> g_realized{0};
std::atomic<uint64_t> g_loose{0};
// The pairs the last realization of a top-level sequence added to its sink: only a size to reserve.
std::atomic<size_t> g_top_level_pairs{0};

// A miss's own realization, which its caller reads when the entry is only a marker.
struct SegmentRun {
  std::vector<Content> children;
  RealizeArenas arenas;
  RealizedPairs pairs;
  SegmentOutput out;
};

struct KeyHash {
  size_t operator()(u128 key) const { return static_cast<size_t>(key); }
};

}  // namespace segment_memo

struct SegmentLog {
  segment_memo::SegmentOutput* out;
  std::unordered_map<u128, size_t, segment_memo::KeyHash> index;
  // The styles that became links of pairs' chains, sharing their entries.
  std::vector<Styles> links;
};

namespace segment_memo {

// The kinds that cutting a sequence into segments reads, each looked up once: every child is asked
// for several of them.
struct SegmentKinds {
  const ContentVtable* sequence = &SequenceElem::vtable();
  const ContentVtable* styled = &StyledElem::vtable();
  const ContentVtable* parbreak = &ParbreakElem::vtable();
  const ContentVtable* space = &SpaceElem::vtable();
  const ContentVtable* list_item = &ListItem::vtable();
  const ContentVtable* enum_item = &EnumItem::vtable();
  const ContentVtable* term_item = &TermItem::vtable();
  std::array<const ContentVtable*, 7> in_paragraph = {&TextElem::vtable(),   &SpaceElem::vtable(),
                                                      &LinebreakElem::vtable(), &SmartQuoteElem::vtable(),
                                                      &StrongElem::vtable(), &EmphElem::vtable(),
                                                      &ParbreakElem::vtable()};
};

const SegmentKinds& segment_kinds() {
  static const SegmentKinds kinds;
  return kinds;
}

// Children that hold more of the document's top level, whose own sequences are cut in turn.
bool holds_top_level(const Content& c) {
  const SegmentKinds& kinds = segment_kinds();
  const ContentVtable* kind = &c.vtable();
  return kind == kinds.sequence || kind == kinds.styled;
}

// Kinds that start a paragraph; a segment that starts with any other child is that child alone.
bool flows_in_paragraph(const Content& c) {
  const std::array<const ContentVtable*, 7>& kinds = segment_kinds().in_paragraph;
  return std::find(kinds.begin(), kinds.end(), &c.vtable()) != kinds.end();
}

bool at_segment_start(const RealizeState& state) {
  return state.segment == nullptr && state.mode.is(RealizeMode::Kind::Document) && state.outside &&
         !state.is_open() && state.handed_over == nullptr && state.locator.is_root();
}

// The item kind of a list, enumeration or term list, whose group stays open up to the first
// child of another kind; none for other children.
const ContentVtable* list_item_kind(const Content& c) {
  const SegmentKinds& kinds = segment_kinds();
  const ContentVtable* kind = &c.vtable();
  return kind == kinds.list_item || kind == kinds.enum_item || kind == kinds.term_item ? kind : nullptr;
}

// The end of the segment that starts at `i`: a paragraph runs up to its break, whatever stands in
// it (references, inline equations), or up to a list; a list runs over its items and the spaces
// and breaks between them, and takes the segment after it along, whose first child closes the
// list's group; a child of another kind stands alone. `closed`, when given, tells whether the end
// follows from the segment's own children alone: not when it stops at the sequence's end or at a
// child past it.
size_t segment_end(std::span<const Content> children, size_t i, bool* closed = nullptr) {
  const SegmentKinds& kinds = segment_kinds();
  if (const ContentVtable* kind = list_item_kind(children[i])) {
    size_t j = i + 1;
    while (j < children.size()) {
      const ContentVtable* next = &children[j].vtable();
      if (next != kind && next != kinds.space && next != kinds.parbreak) break;
      j++;
    }
    if (j == children.size() || holds_top_level(children[j])) {
      if (closed) *closed = false;
      return j;
    }
    return segment_end(children, j, closed);
  }
  if (!flows_in_paragraph(children[i])) {
    if (closed) *closed = true;
    return i + 1;
  }
  size_t j = i;
  while (j < children.size() && !holds_top_level(children[j])) {
    if (list_item_kind(children[j])) return segment_end(children, j, closed);
    if (&children[j++].vtable() == kinds.parbreak) {
      if (closed) *closed = true;
      return j;
    }
  }
  if (closed) *closed = false;
  return j;
}

// Whether a tag at the end of the sink names an element that one of the segment's tags names.
bool tags_conflict(const RealizedPairs& sink, std::span<const u128> tags) {
  for (size_t i = sink.size(); i > 0 && is_tag(*sink[i - 1].first); i--) {
    u128 loc = tag_of(*sink[i - 1].first).location().raw();
    if (std::binary_search(tags.begin(), tags.end(), loc)) return true;
  }
  return false;
}

SourceResult<void> realize_plain(RealizeState& state, std::span<const Content> children, StyleChain styles) {
  for (const Content& child : children) RUNEL_TRY(realize_content(state, child, styles));
  return {};
}

u128 child_digest(const Content& child) { return content_digest(child); }

// The same child: the same box (held by a kept sequence, so unchanged), element and span, which
// are all that the child's hash reads.
bool same_child(const Content& a, const Content& b) {
  return a.ptr_eq(b) && &a.vtable() == &b.vtable() && a.span() == b.span();
}

// A top-level segment realized ahead, with the disambiguators and flags it starts from.
struct AheadSegment {
  size_t begin;
  size_t end;
  std::vector<std::pair<u128, uint64_t>> seed;
  bool attach_allowed = false;
  bool saw_paragraph_break = true;
};

// The hasher of a segment's key once it has the children's digests, which are all of the key a
// sequence's segment keeps from one layout iteration to the next.
StableHasher segment_head(std::span<const u128> digests) {
  StableHasher h;
  h.write_length_prefix(digests.size());
  h.write(digests.data(), digests.size() * sizeof(u128));
  return h;
}

// The heads of a kept sequence's segments, by each segment's first child, made with the sequence's
// digests and read only after. A segment ends where its children say, so its first child and its
// end name its digests; a segment that starts elsewhere (after a child realized on its own) has
// no head kept.
class SegmentHeads {
 public:
  explicit SegmentHeads(size_t children) : m_at(children, kNone) {}

  const StableHasher* at(size_t begin, size_t end) const {
    const Head* known = head(begin, end);
    return known ? &known->hasher : nullptr;
  }
  // The finished head of the segment, which keys the runs it stands in.
  std::optional<u128> digest(size_t begin, size_t end) const {
    const Head* known = head(begin, end);
    return known ? std::optional<u128>(known->digest) : std::nullopt;
  }
  // The head and its finished digest of the segment, if it has one.
  std::optional<std::pair<StableHasher, u128>> find(size_t begin, size_t end) const {
    const Head* known = head(begin, end);
    if (!known) return std::nullopt;
    return std::pair{known->hasher, known->digest};
  }
  // The end of the segment that starts at `begin` (`segment_end`), when it has a head.
  std::optional<size_t> end_of(size_t begin) const {
    const uint32_t k = m_at[begin];
    if (k == kNone) return std::nullopt;
    return m_heads[k].end;
  }
  // That end, when the segment's own children alone decided it (`segment_end`'s `closed`).
  std::optional<size_t> closed_end_of(size_t begin) const {
    const uint32_t k = m_at[begin];
    if (k == kNone || !m_heads[k].closed) return std::nullopt;
    return m_heads[k].end;
  }
  // Whether the segment that starts at `begin` has the digests of one of the sequence made before.
  bool kept(size_t begin) const {
    const uint32_t k = m_at[begin];
    return k != kNone && m_heads[k].kept;
  }
  // The end of the last segment that has a head and is not kept; 0 when there is none.
  size_t new_end() const { return m_new_end; }
  // Room for `count` heads, and how many there are: a document's top level has thousands.
  void reserve(size_t count) { m_heads.reserve(count); }
  // Kept with its sequence: no room for growth.
  void shrink() { shrink_exact(m_heads); }
  size_t size() const { return m_heads.size(); }
  // A segment's head, kept (with its digest) from a sequence made before or made now.
  void add(size_t begin, size_t end, bool closed, const std::pair<StableHasher, u128>& kept) {
    m_at[begin] = static_cast<uint32_t>(m_heads.size());
    m_heads.push_back({end, kept.first, kept.second, true, closed});
  }
  void add(size_t begin, size_t end, bool closed, const StableHasher& hasher) {
    m_at[begin] = static_cast<uint32_t>(m_heads.size());
    m_heads.push_back({end, hasher, hasher.finish128(), false, closed});
    m_new_end = end;
  }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  struct Head {
    size_t end;
    StableHasher hasher;
    u128 digest;
    bool kept;
    bool closed;
  };
  const Head* head(size_t begin, size_t end) const {
    const uint32_t k = m_at[begin];
    if (k == kNone || m_heads[k].end != end) return nullptr;
    return &m_heads[k];
  }

  std::vector<uint32_t> m_at;
  std::vector<Head> m_heads;
  size_t m_new_end = 0;
};

// The segments that the last realization of a sequence realized anew (rather than found) and that
// asked the introspector, as they started then: the next layout iteration asks a new one, and
// would realize them again in order unless they are realized ahead. Segments found cached are left
// out, so an edit that finds its iterations' entries of the compile before looks nothing up ahead.
struct AheadPlan {
  u128 chain = 0;
  const Introspector* introspector = nullptr;
  std::vector<AheadSegment> segments;
};

// The children's hashes of the few sequences realized last. Every layout iteration of a compile
// realizes the same document, and each segment's key hashes its children: kept with the sequence
// they are hashed once per compile instead of once per iteration. An entry holds a handle onto its
// sequence, so the box stays alive and unchanged (boxes change only while one handle holds them)
// and its address names it. A new sequence takes the digest of each child it shares with a kept
// one at the same place, counted from the front or from the end: an edit's document keeps most
// of its children (evaluation gives back unchanged markup) and shifts the rest by what it added.
class ChildDigests {
 public:
  // `hashed` counts the children hashed now: none for a sequence kept already or children taken
  // over from one.
  struct Kept {
    std::shared_ptr<const std::vector<u128>> digests;
    std::shared_ptr<const SegmentHeads> heads;
    // The locator's keys after the last realization of the sequence (or of the one it shares
    // children with): a realization's locator grows to about as many again.
    size_t keys = 0;
  };
  Kept of(const Content& sequence, std::span<const Content> children, size_t& hashed) {
    Entry base;
    hashed = 0;
    {
      std::lock_guard lock(m_mutex);
      for (const Entry& entry : m_entries) {
        if (entry.sequence.ptr_eq(sequence) && entry.children == children.data()) {
          return {entry.digests, entry.heads, entry.keys};
        }
      }
      // The latest kept sequence that shares children at a sample of places.
      for (size_t back = 1; back <= kKept && !base.digests; back++) {
        const Entry& entry = m_entries[(m_next + kKept - back) % kKept];
        if (entry.digests && shares(entry, children)) base = entry;
      }
    }
    // Filled in order rather than cleared first: a document's top level has thousands of children.
    auto digests = std::make_shared<std::vector<u128>>();
    std::vector<u128>& out = *digests;
    out.reserve(children.size());
    // An edit's sequence shares its front and its end with the base, all but a child or two: those
    // stretches take their digests whole, and only the children between them are placed one by one.
    // Every iteration of the edit does this on its own path.
    const auto [front, back] = base.digests ? shared_ends(base, children) : std::pair<size_t, size_t>{0, 0};
    if (front > 0) {
      out.insert(out.end(), base.digests->begin(), base.digests->begin() + static_cast<std::ptrdiff_t>(front));
    }
    for (size_t i = front; i < children.size() - back; i++) {
      std::optional<size_t> at = base.digests ? place_in(base, children, i) : std::nullopt;
      if (at) {
        out.push_back((*base.digests)[*at]);
      } else {
        out.push_back(child_digest(children[i]));
        hashed++;
      }
    }
    if (back > 0) out.insert(out.end(), base.digests->end() - static_cast<std::ptrdiff_t>(back), base.digests->end());
    std::shared_ptr<const SegmentHeads> heads = heads_of(children, out, base);
    std::lock_guard lock(m_mutex);
    m_entries[m_next] = Entry{sequence, children.data(), digests, heads, nullptr, base.keys};
    m_next = (m_next + 1) % kKept;
    return {std::move(digests), std::move(heads), base.keys};
  }

  // The plan noted with a kept sequence, if any.
  std::shared_ptr<const AheadPlan> plan(const Content& sequence, std::span<const Content> children) {
    std::lock_guard lock(m_mutex);
    for (const Entry& entry : m_entries) {
      if (entry.sequence.ptr_eq(sequence) && entry.children == children.data()) return entry.plan;
    }
    return nullptr;
  }
  void set_plan(const Content& sequence, std::span<const Content> children, std::shared_ptr<const AheadPlan> plan) {
    std::lock_guard lock(m_mutex);
    for (Entry& entry : m_entries) {
      if (entry.sequence.ptr_eq(sequence) && entry.children == children.data()) entry.plan = std::move(plan);
    }
  }
  // Every kept sequence, handed over.
  std::shared_ptr<const void> take_all() {
    auto taken = std::make_shared<std::array<Entry, kKept>>();
    std::lock_guard lock(m_mutex);
    std::swap(*taken, m_entries);
    m_next = 0;
    return taken;
  }
  void set_keys(const Content& sequence, std::span<const Content> children, size_t keys) {
    std::lock_guard lock(m_mutex);
    for (Entry& entry : m_entries) {
      if (entry.sequence.ptr_eq(sequence) && entry.children == children.data()) entry.keys = keys;
    }
  }

 private:
  // A document's top level has one sequence, or a few under set rules.
  static constexpr size_t kKept = 4;
  struct Entry {
    Content sequence;
    const Content* children = nullptr;
    std::shared_ptr<const std::vector<u128>> digests;
    std::shared_ptr<const SegmentHeads> heads;
    std::shared_ptr<const AheadPlan> plan;
    size_t keys = 0;
  };
  // The heads of the segments a realization from the sequence's front meets. A segment whose
  // digests are those of a segment of `base` where its first child stands there, or at its place
  // counted from the front or the end (a first child evaluated anew is a new box of the same
  // digest), takes its head and counts as kept.
  static std::shared_ptr<const SegmentHeads> heads_of(std::span<const Content> children, std::span<const u128> digests,
                                                      const Entry& base) {
    auto heads = std::make_shared<SegmentHeads>(children.size());
    // An edit's sequence has about the segments of the one it shares children with: grown head by
    // head instead, the list would be copied a dozen times over.
    if (base.heads) heads->reserve(base.heads->size() + 16);
    const size_t before = base.digests ? base.digests->size() : 0;
    using Kept = std::optional<std::pair<StableHasher, u128>>;
    auto head_at = [&](size_t at, std::span<const u128> own) -> Kept {
      const size_t stop = at + own.size();
      Kept kept = stop <= before ? base.heads->find(at, stop) : std::nullopt;
      if (kept && !std::equal(own.begin(), own.end(), base.digests->begin() + static_cast<std::ptrdiff_t>(at))) {
        return std::nullopt;
      }
      return kept;
    };
    for (size_t i = 0; i < children.size();) {
      if (holds_top_level(children[i])) {
        i++;
        continue;
      }
      // A segment that stands in `base` with the same digests and an end its own children decided
      // ends as it did there: its children are of the same kinds, and no other child is read.
      // Cutting the rest costs a walk over their kinds, on every layout iteration's path.
      std::optional<size_t> at = base.heads ? place_in(base, children, i) : std::nullopt;
      Kept kept;
      size_t end = 0;
      bool closed = false;
      if (std::optional<size_t> base_end = at ? base.heads->closed_end_of(*at) : std::nullopt;
          base_end && i + (*base_end - *at) <= children.size()) {
        end = i + (*base_end - *at);
        kept = head_at(*at, digests.subspan(i, end - i));
        closed = kept.has_value();
        assert(!kept || segment_end(children, i) == end);
      }
      if (!kept) {
        end = segment_end(children, i, &closed);
        const std::span<const u128> own = digests.subspan(i, end - i);
        if (at) kept = head_at(*at, own);
        if (base.heads && !kept && i < before) kept = head_at(i, own);
        const size_t from_end = children.size() - i;
        if (base.heads && !kept && from_end <= before) kept = head_at(before - from_end, own);
      }
      if (kept) {
        heads->add(i, end, closed, *kept);
      } else {
        heads->add(i, end, closed, segment_head(digests.subspan(i, end - i)));
      }
      i = end;
    }
    heads->shrink();
    return heads;
  }
  // Where child `i` of `children` stands in the entry's sequence, counted from the front or the end.
  [[gnu::always_inline]] static std::optional<size_t> place_in(const Entry& entry, std::span<const Content> children,
                                                               size_t i) {
    const size_t kept = entry.digests->size();
    if (i < kept && same_child(entry.children[i], children[i])) return i;
    const size_t from_end = children.size() - i;
    if (from_end <= kept && same_child(entry.children[kept - from_end], children[i])) return kept - from_end;
    return std::nullopt;
  }
  // How many children at the front, and then at the end, are the entry's at the same place counted
  // from there; the two never overlap in either sequence.
  static std::pair<size_t, size_t> shared_ends(const Entry& entry, std::span<const Content> children) {
    const size_t kept = entry.digests->size();
    const size_t most = std::min(kept, children.size());
    const Content* old = entry.children;
    size_t front = 0;
    while (front < most && same_child(old[front], children[front])) front++;
    size_t back = 0;
    while (back < most - front && same_child(old[kept - 1 - back], children[children.size() - 1 - back])) back++;
    return {front, back};
  }
  static bool shares(const Entry& entry, std::span<const Content> children) {
    constexpr size_t kSamples = 16;
    size_t found = 0;
    for (size_t k = 0; k < kSamples; k++) {
      if (place_in(entry, children, k * (children.size() - 1) / (kSamples - 1))) found++;
    }
    return found * 2 >= kSamples;
  }

  std::mutex m_mutex;
  std::array<Entry, kKept> m_entries;
  size_t m_next = 0;
};

// Never destroyed: the handles it keeps may outlive other statics.
ChildDigests& child_digests() {
  static auto* const digests = new ChildDigests();
  return *digests;
}

// Sequences this short cost less to hash again than to keep.
constexpr size_t kKeptChildren = 32;

// `head` holds the children's own hashes, in order (`segment_head`). The engine's part follows in
// the same hasher: every segment of every iteration is keyed, so a second hash would cost as much
// again.
// What a segment or a run of them starts from beyond its children: the chain, the locator and the
// state's flags.
void write_start(StableHasher& h, const RealizeState& state, u128 chain) {
  h.write_u128(chain);
  h.write_u128(state.locator.local());
  h.write_u8(static_cast<uint8_t>(state.mode.kind()));
  h.write_u8(state.attach_allowed ? 1 : 0);
  h.write_u8(state.saw_paragraph_break ? 1 : 0);
}

StableHasher segment_key_hasher(const RealizeState& state, StableHasher head, u128 chain) {
  StableHasher h = head;
  write_start(h, state, chain);
  return h;
}

// Realizes the children on their own into `run`, noting what they read and did.
SourceResult<void> run_segment(const RealizeState& caller, Engine& engine, SegmentRun& run, StyleChain styles) {
  SegmentLog log{&run.out, {}, {}};
  RealizeState sub{RealizeMode::document(nullptr), &engine, caller.locator, run.arenas, {}, caller.rules};
  sub.outside = caller.outside;
  sub.attach_allowed = caller.attach_allowed;
  sub.saw_paragraph_break = caller.saw_paragraph_break;
  sub.segment = &log;
  RUNEL_TRY(realize_plain(sub, run.children, styles));
  run.pairs = std::move(sub.sink);
  SegmentOutput& out = run.out;
  out.groups = sub.groups;
  out.open = sub.open;
  out.outside = sub.outside;
  out.attach_allowed = sub.attach_allowed;
  out.saw_paragraph_break = sub.saw_paragraph_break;
  std::sort(out.tags.begin(), out.tags.end());
  out.tags.erase(std::unique(out.tags.begin(), out.tags.end()), out.tags.end());
  // Each pair must stand on the caller's chain or on noted links onto a copy of it.
  std::unordered_map<const StyleChain*, uint32_t> nodes;
  std::vector<std::pair<const HashedStyle*, uint32_t>> links;
  auto link_of = [&](const StyleChain& chain) -> std::optional<uint32_t> {
    const HashedStyle* head = chain.head().data();
    auto link = std::find_if(links.begin(), links.end(), [&](const auto& l) { return l.first == head; });
    if (link != links.end()) return link->second;
    auto noted = std::find_if(log.links.begin(), log.links.end(), [&](const Styles& local) {
      return local.entries().data() == head && local.entries().size() == chain.head().size();
    });
    if (noted == log.links.end()) return std::nullopt;
    links.emplace_back(head, static_cast<uint32_t>(out.links.size()));
    out.links.push_back(*noted);
    return links.back().second;
  };
  // The node of a chain object, its parents first; none when it does not lead to the caller's.
  auto node_of = [&](const StyleChain* chain) -> std::optional<uint32_t> {
    std::vector<const StyleChain*> path;
    std::optional<uint32_t> parent;
    for (const StyleChain* at = chain;; at = at->tail()) {
      if (at == nullptr) return std::nullopt;
      auto known = nodes.find(at);
      if (known != nodes.end()) {
        parent = known->second;
        break;
      }
      path.push_back(at);
      if (at->same_link(styles)) break;
    }
    for (size_t k = path.size(); k > 0; k--) {
      const StyleChain* at = path[k - 1];
      SegmentOutput::Node node{SegmentOutput::kOnCaller, SegmentOutput::kOnCaller};
      if (parent) {
        std::optional<uint32_t> link = link_of(*at);
        if (!link) return std::nullopt;
        node = {*link, *parent};
      }
      parent = static_cast<uint32_t>(out.nodes.size());
      nodes.emplace(at, *parent);
      out.nodes.push_back(node);
    }
    return parent;
  };
  out.items.reserve(run.pairs.size());
  for (const RealizedPair& pair : run.pairs) {
    const StyleChain& chain = pair.second;
    if (chain.same_link(styles)) {
      out.items.push_back({*pair.first, SegmentOutput::kOnCaller, 0});
      continue;
    }
    std::optional<uint32_t> link = link_of(chain);
    if (!link) return {};
    std::optional<uint32_t> node = node_of(chain.tail());
    if (!node) return {};
    out.items.push_back({*pair.first, *link, *node});
  }
  out.reusable = true;
  return {};
}

// The segment's cached output, or (`fresh` set) its realization now, then cached.
// `key`, when given, is set to the entry's key.
Memoized<SegmentRef> segment_entry(RealizeState& state, std::span<const Content> children,
                                   const StableHasher& head, StyleChain styles, u128 chain,
                                   std::shared_ptr<SegmentRun>& fresh, u128* key = nullptr) {
  const u128 full = memoized_key(segment_key_hasher(state, head, chain), *state.engine);
  if (key) *key = full;
  return memoized_entry_at<SegmentRef, SegmentUsesTrack>(
      segment_cache(), full, *state.engine,
      [&](Engine& tracked, memo::Recorder<SegmentUsesCall>* locator_recorder) -> SourceResult<SegmentRef> {
        fresh = std::make_shared<SegmentRun>();
        fresh->children.assign(children.begin(), children.end());
        RUNEL_TRY(run_segment(state, tracked, *fresh, styles));
        const IntrospectorRecorder* asked = untrack(tracked.introspector).parent;
        fresh->out.introspects = asked != nullptr && asked->size() > 0;
        // A marker keeps none of the run: its callers realize the segment themselves and place its
        // elements anew, so it holds under any disambiguators.
        if (!fresh->out.reusable) return SegmentRef(std::make_shared<const KeptSegment>());
        auto kept = std::make_shared<const KeptSegment>(std::move(fresh->out));
        record_uses(locator_recorder, *kept);
        return SegmentRef(std::move(kept));
      },
      {&state.locator, nullptr});
}

// Notes a segment that asked the introspector in the plan, as it started.
void note_planned(AheadPlan* plan, const RealizeState& state, const SegmentView& seg, size_t begin, size_t count) {
  AheadSegment noted{begin, begin + count, {}, state.attach_allowed, state.saw_paragraph_break};
  for (const LocatorUse& use : seg.uses) noted.seed.emplace_back(use.key, use.first);
  plan->segments.push_back(std::move(noted));
}

// The segment's pairs, groups and flags into the state, from its cached output (`keep`, unless the
// caller keeps what holds it, holds it for the pairs' lifetime) or, for an output that keeps none,
// from the run that made it now.
void take_output(RealizeState& state, const SegmentView& seg, std::shared_ptr<const void> keep, const SegmentRun* fresh,
                 StyleChain styles) {
  for (const auto& [locale, local] : seg.info) populate_info(state, local, locale);
  const size_t base = state.sink.size();
  if (seg.reusable) {
    // The copies of the caller's chain and the links on them, made as a direct realization makes
    // them.
    const size_t count = seg.nodes.size();
    const StyleChain** nodes = count == 0 ? nullptr
                               : static_cast<const StyleChain**>(state.arenas.bump.alloc(
                                     count * sizeof(const StyleChain*), alignof(const StyleChain*)));
    for (size_t n = 0; n < count; n++) {
      const SegmentOutput::Node& node = seg.nodes[n];
      nodes[n] = node.link == SegmentOutput::kOnCaller
                     ? state.arenas.bump.copy(styles)
                     : state.arenas.bump.copy(nodes[node.parent]->chain(seg.links[node.link]));
    }
    // Items in a row on one link onto one node (the words of a strong text) share their chain,
    // made once.
    uint32_t last_link = SegmentOutput::kOnCaller;
    uint32_t last_node = 0;
    StyleChain last;
    for (const SegmentOutput::Item& item : seg.items) {
      if (item.link == SegmentOutput::kOnCaller) {
        state.sink.emplace_back(&item.content, styles);
        continue;
      }
      if (item.link != last_link || item.node != last_node) {
        last = nodes[item.node]->chain(seg.links[item.link]);
        last_link = item.link;
        last_node = item.node;
      }
      state.sink.emplace_back(&item.content, last);
    }
  } else {
    state.sink.insert(state.sink.end(), fresh->pairs.begin(), fresh->pairs.end());
  }
  if (keep) state.arenas.kept.push_back(std::move(keep));
  for (size_t i = 0; i < seg.open; i++) {
    state.groups[i] = seg.groups[i];
    state.groups[i].start += base;
  }
  state.open = seg.open;
  state.outside = seg.outside;
  state.attach_allowed = seg.attach_allowed;
  state.saw_paragraph_break = seg.saw_paragraph_break;
}

// The segment through its cache; false when it must be realized directly. A segment realized now
// (here or, `ran_ahead`, ahead) that asked the introspector joins `plan`, if given, as it started.
// `taken`, if given, is set to the entry whose output the segment took, and `key` to its key.
SourceResult<bool> realize_segment(RealizeState& state, std::span<const Content> children,
                                   const StableHasher& head, StyleChain styles, u128 chain,
                                   AheadPlan* plan, size_t begin, bool ran_ahead, SegmentRef* taken = nullptr,
                                   u128* key = nullptr) {
  Engine& engine = *state.engine;
  std::shared_ptr<SegmentRun> fresh;
  Memoized<SegmentRef> out = segment_entry(state, children, head, styles, chain, fresh, key);
  const bool ran = fresh != nullptr;
  // Counted as realized unless the end below takes a cached output.
  (ran || !out.result.is_ok() || !out.result.value()->reusable() ? g_realized : g_reused)
      .fetch_add(1, std::memory_order_relaxed);
  if (!out.result.is_ok()) {
    out.effects.apply(engine.sink);
    return Err(out.result.release_error());
  }
  const SegmentRef& entry = out.result.value();
  const SegmentView seg = ran && !entry->reusable() ? view_of(fresh->out) : entry->view();
  if (!ran && !seg.reusable) return false;
  if (tags_conflict(state.sink, seg.tags)) {
    if (!ran) {
      g_reused.fetch_sub(1, std::memory_order_relaxed);
      g_realized.fetch_add(1, std::memory_order_relaxed);
    }
    // The run placed its elements on the locator: they are placed again by the direct realization.
    if (ran) {
      for (const LocatorUse& use : seg.uses) state.locator.set_disambiguator(use.key, use.first);
    }
    return false;
  }

  if (plan && seg.introspects && (ran || ran_ahead)) note_planned(plan, state, seg, begin, children.size());
  if (!ran) state.locator.advance(seg.uses);
  out.effects.apply(engine.sink);
  if (taken && seg.reusable) *taken = entry;
  if (seg.reusable) {
    take_output(state, seg, entry, nullptr, styles);
  } else {
    take_output(state, seg, fresh, fresh.get(), styles);
  }
  return true;
}

// Runs of segments: a sequence's segments are also taken a run at a time, through a cache of
// their own, so that an edit or another iteration looks up tens of runs instead of every segment.
// A run's entry holds the entries of its segments, in order, and tracks what they read: every
// segment's tracked inputs and the disambiguators of the keys it places elements with, each as it
// stood before the run. A run ends after a segment whose first child's digest says so (one in
// about 16), so an edit changes only its own run; one that meets a child holding more of the top
// level ends before it.
struct RunOutput {
  // False for a marker: some segment was realized directly, so its callers realize the run's
  // segments one by one.
  bool reusable = true;
  std::vector<SegmentRef> segments;
  // The segments' own keys: a run taken whole keeps their entries as used, which the next edit's
  // run of the same segments and the look ahead of new segments ask for.
  std::vector<u128> keys;
  // Those entries themselves, held by compiles that keep their caches: kept without a lookup of
  // each key under its table's lock. A one-shot compile holds none: its realization keeps its
  // runs to the export's end, and through them the entries, whose records the emptied caches
  // would otherwise free before then (1.4 MB at 1,000 sections).
  std::vector<std::shared_ptr<const SegmentCache::Entry>> entries;
  // How many segments from the first look back past the run's start at the tags before it: those
  // after segments that put nothing but tags into the sink (a lone paragraph break after a block).
  uint32_t exposed = 1;
  // The eviction round in which the segments' entries were last kept.
  mutable std::atomic<uint32_t> kept_in{UINT32_MAX};
  // The positions, counted over all the segments' uses in order, of the uses of a key that an
  // earlier segment of the run placed elements with too: its disambiguator stood before the run as
  // the first use found it. Mostly none.
  std::vector<uint32_t> repeats;
  // The answer its entry recorded for the uses after the first.
  u128 answer = 0;
};
using RunRef = std::shared_ptr<const RunOutput>;

// What a run's entry asks of the locator: the disambiguators of the keys its segments placed
// elements with, each as its first use found it, read from the segments' kept uses. The first
// use's key is asked alone (`rest` unset), as its own record: a lookup learns the first answer of
// every track before it replays any, and most entries that fail do so on another track.
struct RunUsesCall {
  const RunOutput* run;
  bool rest;
};

// `each(use)` for the uses of the run's segments in order, but for the repeats, until one answers
// false; whether none did.
template <class Each>
bool each_first_use(const RunOutput& run, Each&& each) {
  uint32_t at = 0;
  size_t repeat = 0;
  for (const SegmentRef& seg : run.segments) {
    for (const LocatorUse& use : seg->uses()) {
      if (repeat < run.repeats.size() && run.repeats[repeat] == at) {
        repeat++;
      } else if (!each(use)) {
        return false;
      }
      at++;
    }
  }
  return true;
}

// Notes the run's repeats; answers how many uses its segments have. The keys are sorted in a
// list each thread keeps, as a set of them would make one node a use for every run realized.
uint32_t note_repeats(RunOutput& run) {
  thread_local std::vector<std::pair<u128, uint32_t>> keys;
  keys.clear();
  for (const SegmentRef& seg : run.segments) {
    for (const LocatorUse& use : seg->uses()) keys.emplace_back(use.key, static_cast<uint32_t>(keys.size()));
  }
  std::sort(keys.begin(), keys.end());
  for (size_t k = 1; k < keys.size(); k++) {
    if (keys[k].first == keys[k - 1].first) run.repeats.push_back(keys[k].second);
  }
  std::sort(run.repeats.begin(), run.repeats.end());
  return static_cast<uint32_t>(keys.size());
}

// The hash of the disambiguators `count_of` gives the keys of the first uses after the first.
template <class CountOf>
u128 run_answer(const RunOutput& run, CountOf&& count_of) {
  return uses_hash(1, [&](StableHasher& h) {
    bool lead = true;
    each_first_use(run, [&](const LocatorUse& use) {
      if (!std::exchange(lead, false)) h.write_u64(count_of(use));
      return true;
    });
  });
}

// The run's first use; only of a run that has one.
const LocatorUse& lead_use(const RunOutput& run) {
  for (const SegmentRef& seg : run.segments) {
    if (!seg->uses().empty()) return seg->uses().front();
  }
  __builtin_unreachable();
}

// Asks for each segment's output of the run, then for its block's first lines, each list's loads
// side by side: the check of the uses after the first and then the hit read them in turn, a
// compile or more after they were made. The lead's check comes first, before any other track's.
void prefetch_outputs(const RunOutput& run) {
  for (const SegmentRef& seg : run.segments) __builtin_prefetch(seg.get());
  for (const SegmentRef& seg : run.segments) seg->prefetch();
}

struct RunUsesTrack {
  using Call = RunUsesCall;
  using Base = SplitLocator;
  // Mostly every count is as the run found it, and then the answer is the one it kept: an edit
  // asks this of every run, and comparing costs a fraction of hashing the counts again.
  static u128 replay(const SplitLocator& locator, const RunUsesCall& call) {
    const RunOutput& run = *call.run;
    if (!call.rest) {
      prefetch_outputs(run);
      return locator.disambiguator(lead_use(run).key);
    }
    if (rest_held(locator, run)) return run.answer;
    return run_answer(run, [&](const LocatorUse& use) { return locator.disambiguator(use.key); });
  }

  // Whether every first use after the first finds its count as the run did.
  static bool rest_held(const SplitLocator& locator, const RunOutput& run) {
    bool lead = true;
    if (!run.repeats.empty()) {
      return each_first_use(run, [&](const LocatorUse& use) {
        return std::exchange(lead, false) || locator.disambiguator(use.key) == use.first;
      });
    }
    for (const SegmentRef& seg : run.segments) {
      std::span<const LocatorUse> uses = seg->uses();
      if (uses.empty()) continue;
      if (std::exchange(lead, false)) uses = uses.subspan(1);
      if (!locator.at_firsts(uses)) return false;
    }
    return true;
  }
};

using RunCache = EngineCache<RunRef, RunUsesTrack>;

RunCache& run_cache() {
  // Never destroyed: it stays registered for eviction until the process ends.
  static auto* const cache = new RunCache("realize_run");
  return *cache;
}

constexpr size_t kShortestRun = 2;
constexpr size_t kLongestRun = 32;

// The ends of the segments of the run that starts at `begin`, which ends after about one segment in
// 16, by its digest, and never before its second: where one digest ends runs, a document made of
// its equal paragraphs (their digests are one) would otherwise have none. Fewer than
// `kShortestRun` when no run starts there.
void run_extent(std::span<const Content> children, std::span<const u128> digests, const SegmentHeads* heads,
                size_t begin, std::vector<size_t>& ends) {
  ends.clear();
  for (size_t at = begin; at < children.size() && !holds_top_level(children[at]) && ends.size() < kLongestRun;) {
    std::optional<size_t> known = heads ? heads->end_of(at) : std::nullopt;
    const size_t end = known ? *known : segment_end(children, at);
    ends.push_back(end);
    if (ends.size() >= kShortestRun && (static_cast<uint64_t>(digests[at] >> 64) >> 60) == 0) break;
    at = end;
  }
}

// Keyed by its segments' finished heads, which a kept sequence holds once for every iteration.
StableHasher run_key_hasher(const RealizeState& state, std::span<const u128> digests, const SegmentHeads* heads,
                            size_t begin, std::span<const size_t> ends, u128 chain) {
  std::array<u128, kLongestRun> keys;
  size_t at = begin;
  for (size_t k = 0; k < ends.size(); k++) {
    std::optional<u128> known = heads ? heads->digest(at, ends[k]) : std::nullopt;
    keys[k] = known ? *known : segment_head(digests.subspan(at, ends[k] - at)).finish128();
    at = ends[k];
  }
  // The heads are digests already: folded, they go into the hasher as one.
  FoldedLanes lanes{0x6A09E667F3BCC908ULL, 0xBB67AE8584CAA73BULL};
  for (size_t k = 0; k < ends.size(); k++) lanes.mix(keys[k]);
  StableHasher h;
  h.write_length_prefix(ends.size());
  h.write_u128(lanes.digest());
  write_start(h, state, chain);
  return h;
}

// Puts the engine back however the run's body ends.
struct EngineSwap {
  RealizeState& state;
  Engine* outer;
  EngineSwap(RealizeState& state, Engine& inner) : state(state), outer(std::exchange(state.engine, &inner)) {}
  ~EngineSwap() { state.engine = outer; }
  EngineSwap(const EngineSwap&) = delete;
  EngineSwap& operator=(const EngineSwap&) = delete;
};

// The segments of the run that starts at `begin` and ends at `ends`, through the run cache.
// `one(begin, end, taken, key)` realizes one segment as the caller's loop does and says whether it
// took a cached output (`taken` and `key`, when given, set to its entry and the entry's key).
template <class One>
SourceResult<void> realize_run(RealizeState& state, std::span<const Content> children, std::span<const u128> digests,
                               const SegmentHeads* heads, size_t begin, std::span<const size_t> ends, StyleChain styles,
                               u128 chain,
                               AheadPlan* plan, std::span<const uint8_t> ran_ahead, One&& one) {
  // The run's segments one by one, as the caller's loop would; into `record` when given. A later
  // segment looks back at the tags before it: the run's own, or, while the segments before it put
  // nothing but tags into the sink, also those before the run, which a hit checks as it checks the
  // first segment's.
  auto one_by_one = [&](RunOutput* record) -> SourceResult<void> {
    size_t at = begin;
    size_t scanned = state.sink.size();
    bool past_tags = false;
    for (size_t k = 0; k < ends.size(); k++) {
      const size_t end = ends[k];
      if (!at_segment_start(state)) {
        if (record) record->reusable = false;
        for (size_t c = at; c < end; c++) {
          g_loose.fetch_add(1, std::memory_order_relaxed);
          RUNEL_TRY(realize_content(state, children[c], styles));
        }
        at = end;
        continue;
      }
      if (record && k > 0 && !past_tags) record->exposed = static_cast<uint32_t>(k + 1);
      SegmentRef taken;
      u128 key = 0;
      const bool took = RUNEL_TRY(one(at, end, record ? &taken : nullptr, record ? &key : nullptr));
      if (record) {
        if (took && taken) {
          record->segments.push_back(std::move(taken));
          record->keys.push_back(key);
        } else {
          record->reusable = false;
        }
      }
      for (; scanned < state.sink.size() && !past_tags; scanned++) past_tags = !is_tag(*state.sink[scanned].first);
      at = end;
    }
    return {};
  };
  bool ran = false;
  Memoized<RunRef> out = memoized_entry<RunRef, RunUsesTrack>(
      run_cache(), run_key_hasher(state, digests, heads, begin, ends, chain), *state.engine,
      [&](Engine& tracked, memo::Recorder<RunUsesCall>* locator_recorder) -> SourceResult<RunRef> {
        ran = true;
        auto record = std::make_shared<RunOutput>();
        {
          EngineSwap swap(state, tracked);
          RUNEL_TRY(one_by_one(record.get()));
        }
        if (!record->reusable) {
          record->segments.clear();
          record->keys.clear();
          return RunRef(std::move(record));
        }
        if (!memo::drops_stale()) {
          record->entries.reserve(record->keys.size());
          for (size_t k = 0; k < record->keys.size(); k++) {
            const SegmentRef& taken = record->segments[k];
            auto entry = segment_cache().entry_where(record->keys[k], [&](const Memoized<SegmentRef>& out) {
              return out.result.is_ok() && out.result.value() == taken;
            });
            if (entry) record->entries.push_back(std::move(entry));
          }
        }
        // Each key as it stood before the run: the first segment to place an element with it
        // found it so, and the later ones follow from the segments before them.
        if (locator_recorder) {
          const uint32_t uses = note_repeats(*record);
          if (uses > 0) {
            const LocatorUse& lead = lead_use(*record);
            locator_recorder->record(RunUsesCall{record.get(), false}, uses_hash(1, [&](StableHasher& h) {
                                       h.write_u128(lead.key);
                                     }),
                                     lead.first);
          }
          if (uses > record->repeats.size() + 1) {
            const u128 keys = uses_hash(2, [&](StableHasher& h) {
              bool first = true;
              each_first_use(*record, [&](const LocatorUse& use) {
                if (!std::exchange(first, false)) h.write_u128(use.key);
                return true;
              });
            });
            record->answer = run_answer(*record, [](const LocatorUse& use) { return use.first; });
            locator_recorder->record(RunUsesCall{record.get(), true}, keys, record->answer);
          }
        }
        return RunRef(std::move(record));
      },
      {&state.locator, nullptr});
  if (ran || !out.result.is_ok()) {
    out.effects.apply(state.engine->sink);
    if (!out.result.is_ok()) return Err(out.result.release_error());
    return {};
  }
  const RunOutput& run = *out.result.value();
  if (!run.reusable || run.segments.size() != ends.size()) return one_by_one(nullptr);
  for (size_t k = 0; k < run.exposed; k++) {
    if (tags_conflict(state.sink, run.segments[k]->tags())) return one_by_one(nullptr);
  }
  out.effects.apply(state.engine->sink);
  // The layout iterations of an edit meet the same runs at about the same time: the first to
  // claim a run keeps its segments for all.
  const uint32_t round = memo::detail::g_eviction_round.load(std::memory_order_relaxed);
  if (run.kept_in.load(std::memory_order_relaxed) != round &&
      run.kept_in.exchange(round, std::memory_order_relaxed) != round) {
    if (run.entries.empty()) {
      segment_cache().keep(run.keys);
    } else {
      segment_cache().keep_entries(run.entries);
    }
  }
  // The segments' outputs were last read a compile or an iteration ago. The check above asked for
  // each output and its uses, when the run has uses; its items are asked for two segments ahead of
  // their turn, the output itself three.
  for (size_t k = 0; k < 2 && k < run.segments.size(); k++) run.segments[k]->prefetch_items();
  size_t at = begin;
  for (size_t k = 0; k < ends.size(); k++) {
    const SegmentView seg = run.segments[k]->view();
    if (k + 3 < run.segments.size()) __builtin_prefetch(run.segments[k + 3].get());
    if (k + 2 < run.segments.size()) run.segments[k + 2]->prefetch_items();
    if (plan && seg.introspects && !ran_ahead.empty() && ran_ahead[at] != 0) {
      note_planned(plan, state, seg, at, ends[k] - at);
    }
    state.locator.advance(seg.uses);
    // The run holds its segments' outputs: one handle for all, which the iterations laid out side
    // by side would otherwise count up and down on shared lines segment by segment.
    take_output(state, seg, nullptr, nullptr, styles);
    at = ends[k];
  }
  // Once a run: the iterations laid out side by side count on one shared line.
  g_reused.fetch_add(ends.size(), std::memory_order_relaxed);
  state.arenas.kept.push_back(out.result.value());
  return {};
}

RealizeState ahead_state_of(const RealizeState& state, Engine& forked, SplitLocator& locator, RealizeArenas& arenas,
                           const AheadSegment& segment) {
  RealizeState ahead{RealizeMode::document(nullptr), &forked, locator, arenas, {}, state.rules};
  ahead.outside = true;
  ahead.attach_allowed = segment.attach_allowed;
  ahead.saw_paragraph_break = segment.saw_paragraph_break;
  return ahead;
}

// One segment realized (or found) ahead for the cache; its output when it has one.
// `ran` is set at the segment's first child when it was realized rather than found.
SegmentRef realize_one_ahead(const RealizeState& state, Engine& forked, std::span<const Content> children,
                             std::span<const u128> digests, StyleChain styles, u128 chain,
                             const AheadSegment& segment, std::span<uint8_t> ran) {
  SplitLocator locator(state.locator.local(), nullptr);
  for (const auto& [key, count] : segment.seed) locator.set_disambiguator(key, count);
  RealizeArenas arenas;
  RealizeState ahead = ahead_state_of(state, forked, locator, arenas, segment);
  std::shared_ptr<SegmentRun> fresh;
  const size_t count = segment.end - segment.begin;
  Memoized<SegmentRef> out = segment_entry(ahead, children.subspan(segment.begin, count),
                                           segment_head(digests.subspan(segment.begin, count)), styles, chain, fresh);
  if (fresh) ran[segment.begin] = 1;
  if (!out.result.is_ok()) return nullptr;
  return out.result.value();
}

// The segments of a plan realized ahead, on the pool, from the disambiguators and flags they
// started from last time.
void realize_planned(const RealizeState& state, std::span<const Content> children, std::span<const u128> digests,
                     StyleChain styles, u128 chain, const AheadPlan& plan, std::span<uint8_t> ran) {
  TimingScope timing("realize ahead");
  warm_parallel(*state.engine, std::span<const AheadSegment>(plan.segments),
                [&](Engine& forked, const AheadSegment& segment) {
                  (void)realize_one_ahead(state, forked, children, digests, styles, chain, segment, ran);
                  return true;
                });
}

// Realizes the segments of a top-level sequence ahead, on the pool, only for the cache: the
// realization in order then finds them there, and checks each entry as always, so a wrong guess
// costs only the work. Segments nearly always start after a paragraph's break, outside every
// group, which is the state they are realized from; those before the sequence's first break start
// from the caller's. Their elements are placed after as many
// equal elements as the segments before placed: a first round from empty locators tells which
// keys each segment places, and those whose guess was off run again from the counts summed so.
// Only the segments whose digests are not those of a segment of the sequence realized before are
// looked up first (`heads`), and one that is, for all: the others found their entries then unless
// the caches were emptied since, and an edit's document would otherwise look up every segment only
// to find one new.
void realize_ahead(const RealizeState& state, std::span<const Content> children, std::span<const u128> digests,
                   StyleChain styles, u128 chain, std::span<uint8_t> ran, const SegmentHeads& heads) {
  Engine& engine = *state.engine;
  // Once some segments are new, those with entries are looked up ahead too, and the ones whose
  // entries no longer hold realized there; an edit's lone new paragraph is not worth a round.
  std::vector<AheadSegment> segments;
  size_t unheld = 0;
  // Whether a kept segment was looked up, and whether every segment is since it was not held.
  bool kept_probed = false;
  bool probe_all = false;
  {
    SplitLocator locator(state.locator.local(), nullptr);
    RealizeArenas arenas;
    // The segments before the first paragraph break start as the caller's state is now.
    bool saw_paragraph_break = state.saw_paragraph_break;
    for (size_t i = 0; i < children.size();) {
      if (holds_top_level(children[i])) {
        i++;
        continue;
      }
      std::optional<size_t> known_end = heads.end_of(i);
      size_t end = known_end ? *known_end : segment_end(children, i);
      AheadSegment segment{i, end, {}, i == 0 && state.attach_allowed, saw_paragraph_break};
      // Two new segments decide it; the keys after them are left to the jobs.
      const bool kept = heads.kept(i);
      if (unheld < 2 && (!kept || !kept_probed || probe_all)) {
        RealizeState probe = ahead_state_of(state, engine, locator, arenas, segment);
        const StableHasher* known = heads.at(i, end);
        StableHasher head = known ? *known : segment_head(digests.subspan(i, end - i));
        u128 key = memoized_key(segment_key_hasher(probe, head, chain), engine);
        const bool held = segment_cache().contains(key);
        if (!held) unheld++;
        if (kept && !kept_probed) {
          kept_probed = true;
          probe_all = !held;
        }
      }
      // Past the last new segment, no later lookup could decide it.
      if (unheld < 2 && kept_probed && !probe_all && end >= heads.new_end()) return;
      segments.push_back(std::move(segment));
      for (size_t k = i; k < end && !saw_paragraph_break; k++) saw_paragraph_break = children[k].is<ParbreakElem>();
      i = end;
    }
  }
  if (unheld < 2) return;
  TimingScope timing("realize ahead");
  std::vector<SegmentRef> outputs(segments.size());
  auto realize_one = [&](Engine& forked, const AheadSegment& segment) {
    if (SegmentRef out = realize_one_ahead(state, forked, children, digests, styles, chain, segment, ran)) {
      outputs[&segment - segments.data()] = std::move(out);
    }
    return true;
  };
  warm_parallel(engine, std::span<const AheadSegment>(segments), realize_one);

  std::unordered_map<u128, uint64_t, KeyHash> placed;
  std::vector<AheadSegment> again;
  for (size_t i = 0; i < segments.size(); i++) {
    if (!outputs[i]) continue;
    bool off = false;
    std::vector<std::pair<u128, uint64_t>> seed;
    for (const LocatorUse& use : outputs[i]->uses()) {
      auto [at, fresh] = placed.try_emplace(use.key, 0);
      if (fresh) at->second = state.locator.disambiguator(use.key);
      if (at->second != use.first) off = true;
      seed.emplace_back(use.key, at->second);
      at->second += use.count;
    }
    if (off) {
      again.push_back({segments[i].begin, segments[i].end, std::move(seed), segments[i].attach_allowed,
                       segments[i].saw_paragraph_break});
    }
  }
  if (again.empty()) return;
  segments = std::move(again);
  outputs.assign(segments.size(), nullptr);
  warm_parallel(engine, std::span<const AheadSegment>(segments), realize_one);
}
}  // namespace segment_memo

SourceResult<void> realize_children(RealizeState& state, std::span<const Content> children, StyleChain styles,
                                    const Content* sequence) {
  namespace sm = segment_memo;
  if (!memo::enabled() || !sm::at_segment_start(state)) return sm::realize_plain(state, children, styles);
  std::shared_ptr<const std::vector<u128>> kept;
  std::shared_ptr<const sm::SegmentHeads> heads;
  size_t hashed = 0;
  if (sequence != nullptr && children.size() >= sm::kKeptChildren) {
    sm::ChildDigests::Kept found = sm::child_digests().of(*sequence, children, hashed);
    kept = std::move(found.digests);
    heads = std::move(found.heads);
    if (found.keys > state.locator.key_count()) state.locator.reserve(found.keys);
  }
  // The sink grows at once by what the last top-level sequence gave, and a little more for an
  // edit's new pairs, instead of doubling (and copying its pairs) a dozen times.
  const size_t sink_before = state.sink.size();
  if (kept) {
    if (const size_t hint = sm::g_top_level_pairs.load(std::memory_order_relaxed); hint > 0) {
      state.sink.reserve(sink_before + hint + hint / 32 + 64);
    }
  }
  std::vector<u128> local;
  std::vector<size_t> run_ends;
  std::optional<u128> chain;
  // Looking for new segments costs about what realizing a cached one does: a sequence met again
  // (the next layout iteration) or one child's edit has at most one new segment to find. The
  // segments that asked the introspector are realized ahead again when it is a new one.
  const Introspector* introspector = untrack(state.engine->introspector).base;
  std::optional<sm::AheadPlan> plan;
  // By first child, the segments realized ahead rather than found there.
  std::vector<uint8_t> ran_ahead;
  if (kept && parallel_slots() >= 2) {
    ran_ahead.assign(children.size(), 0);
    StableHasher h;
    hash_style_chain(h, styles);
    chain = h.finish128();
    if (hashed >= 2) {
      sm::realize_ahead(state, children, *kept, styles, *chain, ran_ahead, *heads);
    } else if (std::shared_ptr<const sm::AheadPlan> last = sm::child_digests().plan(*sequence, children);
               last && last->chain == *chain && last->introspector != introspector && last->segments.size() >= 2) {
      sm::realize_planned(state, children, *kept, styles, *chain, *last, ran_ahead);
    }
    plan.emplace();
    plan->chain = *chain;
    plan->introspector = introspector;
  }
  for (size_t i = 0; i < children.size();) {
    if (state.engine->route.cancelled()) return Err(Route::cancelled_at(children[i].span()));
    if (sm::holds_top_level(children[i]) || !sm::at_segment_start(state)) {
      if (!sm::holds_top_level(children[i])) sm::g_loose.fetch_add(1, std::memory_order_relaxed);
      RUNEL_TRY(realize_content(state, children[i], styles));
      i++;
      continue;
    }
    if (!chain) {
      StableHasher h;
      hash_style_chain(h, styles);
      chain = h.finish128();
    }
    // One segment as it starts at `begin`: through its entry, or realized directly.
    auto one = [&](size_t begin, size_t end, sm::SegmentRef* taken, u128* key) -> SourceResult<bool> {
      std::span<const Content> segment = children.subspan(begin, end - begin);
      StableHasher head;
      if (const StableHasher* known = heads ? heads->at(begin, end) : nullptr) {
        head = *known;
      } else if (kept) {
        head = sm::segment_head(std::span<const u128>(*kept).subspan(begin, end - begin));
      } else {
        local.clear();
        for (const Content& child : segment) local.push_back(sm::child_digest(child));
        head = sm::segment_head(local);
      }
      if (RUNEL_TRY(sm::realize_segment(state, segment, head, styles, *chain, plan ? &*plan : nullptr, begin,
                                          !ran_ahead.empty() && ran_ahead[begin] != 0, taken, key))) {
        return true;
      }
      RUNEL_TRY(sm::realize_plain(state, segment, styles));
      return false;
    };
    if (kept) {
      sm::run_extent(children, *kept, heads.get(), i, run_ends);
      if (run_ends.size() >= sm::kShortestRun) {
        RUNEL_TRY(sm::realize_run(state, children, *kept, heads.get(), i, run_ends, styles, *chain,
                                  plan ? &*plan : nullptr, ran_ahead, one));
        i = run_ends.back();
        continue;
      }
    }
    std::optional<size_t> known_end = heads ? heads->end_of(i) : std::nullopt;
    size_t end = known_end ? *known_end : sm::segment_end(children, i);
    RUNEL_TRY(one(i, end, nullptr, nullptr));
    i = end;
  }
  if (plan) sm::child_digests().set_plan(*sequence, children, std::make_shared<const sm::AheadPlan>(std::move(*plan)));
  if (kept) {
    sm::child_digests().set_keys(*sequence, children, state.locator.key_count());
    sm::g_top_level_pairs.store(state.sink.size() - sink_before, std::memory_order_relaxed);
  }
  return {};
}

Location next_element_location(RealizeState& state, u128 key, Span span) {
  namespace sm = segment_memo;
  if (SegmentLog* log = state.segment) {
    auto [at, fresh] = log->index.try_emplace(key, log->out->uses.size());
    if (fresh) {
      uint64_t first = state.locator.disambiguator(key);
      log->out->uses.push_back(sm::LocatorUse{key, first, 0});
    }
    log->out->uses[at->second].count++;
  }
  return state.locator.next_location(*state.engine, key, span);
}

void populate_info(RealizeState& state, const Styles& local, bool locale) {
  // Text rules that set neither language nor region leave the information as it was; a segment
  // keeps none of them, so that its hits replay none.
  if (locale && !DocumentInfo::sets_locale(local)) return;
  if (state.segment) {
    state.segment->out->info.emplace_back(locale, local);
    return;
  }
  DocumentInfo* info = state.mode.info();
  if (!info) return;
  if (locale) {
    info->populate_locale(local);
  } else {
    info->populate(local);
  }
}

void note_link(RealizeState& state, const Styles& local) {
  if (state.segment) state.segment->links.push_back(local);
}

void note_tag(RealizeState& state, const Content& tag) {
  if (state.segment) state.segment->out->tags.push_back(tag_of(tag).location().raw());
}

}  // namespace runel::realization

namespace runel {

void forget_realized_sequences() { memo::release_later({realization::segment_memo::child_digests().take_all()}); }

SegmentCounts segment_counts() {
  return {realization::segment_memo::g_reused.load(std::memory_order_relaxed),
          realization::segment_memo::g_realized.load(std::memory_order_relaxed),
          realization::segment_memo::g_loose.load(std::memory_order_relaxed)};
}

}  // namespace runel
