#include "runel/layout/introspect.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <map>
#include <variant>
#include <vector>

#include "introspect/index.h"
#include "kept_records.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/model/heading.gen.h"
#include "runel/library/layout/transform.h"
#include "runel/memo/enabled.h"
#include "runel/memo/eviction.h"
#include "runel/memo/store_impl.h"
#include "runel/parallel/parallel.h"
#include "runel/timing/timing.h"
#include "runel/utils/fatal.h"
#include "runel/utils/prefetch.h"
#include "runel/utils/shrink.h"

namespace runel {

namespace {

// What the walk saw, in order: an element's first start, or an end. The element is borrowed from
// its tag in the walked pages, which outlive the build; the index keeps a handle of its own.
struct IntrospectEvent {
  // Null for an end.
  const Content* elem;
  Location location;
  PagedPosition position;
};

using IntrospectEventList = std::vector<IntrospectEvent>;

// One step of a page's walk, in walk order: an introspectable tag's start or end at its place on
// the page, or the start or end of a group attached to a parent element. A page whose steps are
// known is indexed from them without walking its frames again.
enum class WalkOp : uint8_t { Start, End, Enter, Exit };
struct WalkStep {
  WalkOp op;
  // A start's element, borrowed from its tag's record.
  const Content* elem;
  // The element's, or the group's parent.
  Location location;
  // An end's key.
  u128 key;
  Point pos;
};

// Walks the frames of the pages and splices the insertions. Both walks keep their own stacks, so
// nesting depth costs heap, never the thread's stack.
class IntrospectBuilder {
 public:
  explicit IntrospectBuilder(PagedIntrospector::Index& index) : m_index(index) {}

  // Room for this many starts and ends.
  void reserve(size_t starts, size_t ends);
  void replay(std::span<const WalkStep> steps, NonZero<uint64_t> page);
  void finish();

  // Pages without groups attached to a parent splice nothing: their steps are indexed as they
  // come, page after page, with no event list between. The index comes out as `replay` and
  // `finish` make it: an end met before its element's start is overwritten by that start.
  void reserve_direct(size_t starts, size_t ends);
  void index_direct(std::span<const WalkStep> steps, NonZero<uint64_t> page);
  // The same into the compact tables, for a build that leaves nothing for later ones.
  void reserve_compact(size_t starts, size_t ends);
  void index_compact(std::span<const WalkStep> steps, NonZero<uint64_t> page);

 private:
  void visit_events(IntrospectEventList events);

  PagedIntrospector::Index& m_index;
  IntrospectEventList m_sink;
  // The start events kept, so that the element list is sized once.
  size_t m_starts = 0;
  std::vector<IntrospectEventList> m_saved;
  // The key and location of each end, in walk order, so that the key table is sized once.
  std::vector<std::pair<u128, Location>> m_ends;
  absl::flat_hash_map<Location, std::vector<IntrospectEventList>, IntrospectLocationHash> m_insertions;
};

// Point::transform without its calls, bit for bit: a share that is not finite counts as zero, a
// sum that is not a number as zero. A document holds thousands of tags, each placed once.
double tag_share(double ratio, double whole) {
  const double part = whole * ratio;
  return std::isfinite(part) ? part : 0.0;
}
double tag_sum(double a, double b) {
  const double sum = a + b;
  return sum != sum ? 0.0 : sum;
}
Point tag_point(Point p, const Transform& t) {
  const double x = p.x.to_raw();
  const double y = p.y.to_raw();
  return Point(Abs::raw(tag_sum(tag_sum(tag_share(t.sx.get(), x), tag_share(t.kx.get(), y)), t.tx.to_raw())),
               Abs::raw(tag_sum(tag_sum(tag_share(t.ky.get(), x), tag_share(t.sy.get(), y)), t.ty.to_raw())));
}

void walk_page(const Frame& frame, std::vector<WalkStep>& steps) {
  struct Level {
    std::span<const FrameEntry> items;
    size_t next;
    Transform ts;
    // The parent location of the group this level walks, when it has one.
    std::optional<Location> parent;
  };
  std::vector<Level> stack;
  stack.push_back(Level{frame.items(), 0, Transform::identity(), std::nullopt});
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.items.size()) {
      if (level.parent) steps.push_back(WalkStep{WalkOp::Exit, nullptr, *level.parent, 0, Point()});
      stack.pop_back();
      continue;
    }
    const auto& [pos, item] = level.items[level.next++];
    if (const GroupItem* group = item.as_group()) {
      Transform ts = level.ts.pre_concat(Transform::translate(pos.x, pos.y).pre_concat(group->transform));
      std::optional<Location> parent;
      if (group->parent) {
        parent = group->parent->location;
        steps.push_back(WalkStep{WalkOp::Enter, nullptr, *parent, 0, Point()});
      }
      // `level` is not used past this point: the push may move it.
      stack.push_back(Level{group->frame.items(), 0, ts, parent});
      continue;
    }
    const Tag* tag = item.as_tag();
    if (!tag || !tag->flags().introspectable) continue;
    if (const Tag::End* end = tag->as_end()) {
      steps.push_back(WalkStep{WalkOp::End, nullptr, end->location(), end->key(), tag_point(pos, level.ts)});
    } else {
      steps.push_back(WalkStep{WalkOp::Start, &tag->as_start()->elem, tag->location(), 0, tag_point(pos, level.ts)});
    }
  }
}

// A page's walk, with the page it holds.
struct PageWalk {
  // Holds what the key and the steps point into.
  Frame page;
  std::vector<WalkStep> steps;
  // The page's numbered headings as the introspector gives them, without their numbers, which the
  // steps point at instead of the tags' records; and the numbers by location (see
  // `PagedIntrospector::heading_numbers`).
  std::vector<Content> unnumbered;
  std::vector<std::pair<Location, Str>> numbers;
  size_t starts = 0;
  size_t ends = 0;
  // Groups attached to a parent element.
  size_t groups = 0;
  // Two bits for each location and end key the steps name, one by the name's low bits and one by
  // those mixed: a page with either bit for a name clear does not name it.
  std::array<uint64_t, 16> names{};
  mutable std::atomic<uint32_t> age{0};
};

// A page names about a hundred locations and keys: with one bit each, a quarter of the pages an
// edit's renaming is checked against seemed to name one of its four names, and had every step
// compared.
std::array<size_t, 2> name_bits(u128 name) {
  const auto low = static_cast<uint64_t>(name);
  return {static_cast<size_t>(low & 1023), static_cast<size_t>((low * 0x9E3779B97F4A7C15ull) >> 54)};
}
bool may_name(const PageWalk& walk, u128 name) {
  const auto [a, b] = name_bits(name);
  return (walk.names[a / 64] >> (a % 64) & 1) != 0 && (walk.names[b / 64] >> (b % 64) & 1) != 0;
}
void add_name(PageWalk& walk, u128 name) {
  const auto [a, b] = name_bits(name);
  walk.names[a / 64] |= uint64_t{1} << (a % 64);
  walk.names[b / 64] |= uint64_t{1} << (b % 64);
}

// The walks of the pages of recent compiles, by their frame's items: a page made of the same
// parts as before keeps its frame (see finalize_page), whose items nothing changes while they are
// shared, and a kept walk holds its page, so the items' address names them. Aged with the memo
// caches; hits and misses count pages. Never destroyed: it stays registered for eviction until
// the process ends.
KeptRecords<PageWalk>& kept_walks() {
  static auto* const cache = new KeptRecords<PageWalk>("introspect_page");
  return *cache;
}

uintptr_t walk_key(const Frame& page) { return reinterpret_cast<uintptr_t>(page.items().data()); }

// The walk kept for the page, if any.
std::shared_ptr<const PageWalk> kept_walk_of(const Frame& page) {
  return kept_walks().find(walk_key(page), [&](const PageWalk& walk) { return walk.page.shares_items_with(page); });
}

// A heading's numbers are its counter shown where it was laid out, for the PDF bookmarks alone:
// no field reaches them. The first layout, which knows no counter yet, gives its headings none,
// so a heading handed out with them would answer the next layout otherwise, and everything that
// asked for it (a reference, an outline entry) would be laid out once more, only to come out the
// same. Handed out without them, it answers alike; and what keeps a copy of it (a reference's
// `element`) is the same whichever layout it was made in.
void unnumber_headings(PageWalk& walk) {
  auto numbered = [](const WalkStep& step) {
    return step.op == WalkOp::Start && step.elem->is<HeadingElem>() && unpack<HeadingElem>(*step.elem).numbers;
  };
  const auto count = static_cast<size_t>(std::count_if(walk.steps.begin(), walk.steps.end(), numbered));
  if (count == 0) return;
  // Sized once: the steps point into it.
  walk.unnumbered.reserve(count);
  walk.numbers.reserve(count);
  for (WalkStep& step : walk.steps) {
    if (!numbered(step)) continue;
    Content& heading = walk.unnumbered.emplace_back(*step.elem);
    walk.numbers.emplace_back(step.location, *unpack<HeadingElem>(heading).numbers);
    unpack_mut<HeadingElem>(heading).numbers.reset();
    step.elem = &heading;
  }
}

// The page walked anew, and kept.
std::shared_ptr<const PageWalk> walk_anew(const Frame& page) {
  auto walk = std::make_shared<PageWalk>();
  walk->page = page;
  // Walked into this thread's scratch list and copied at its size: grown step by step, every
  // page's list would hold about half as much again as its steps until the build ends.
  thread_local std::vector<WalkStep> scratch;
  scratch.clear();
  walk_page(page, scratch);
  walk->steps.assign(scratch.begin(), scratch.end());
  unnumber_headings(*walk);
  for (const WalkStep& step : walk->steps) {
    walk->starts += step.op == WalkOp::Start ? 1 : 0;
    walk->ends += step.op == WalkOp::End ? 1 : 0;
    walk->groups += step.op == WalkOp::Enter ? 1 : 0;
  }
  // A page without items has no address of its own. A compile with no next one makes every page
  // anew each iteration, so no later walk could take this one.
  if (!page.items().empty() && !memo::drops_stale()) {
    for (const WalkStep& step : walk->steps) {
      add_name(*walk, step.location.raw());
      if (step.op == WalkOp::End) add_name(*walk, step.key);
    }
    kept_walks().keep(walk_key(page), walk);
  }
  return walk;
}

// What a build over pages without spliced groups leaves for the next build: its walks, where
// each page's elements begin, its elements and its maps (a shared shape and what differs from
// it). A later build whose pages are those walks but for a few pages whose steps differ from them
// only in their elements, places, and locations and keys renamed one to one (an edit's pages, or
// the next compile's iteration), takes the maps with the renamed entries on top and indexes again
// only the elements of the pages that changed.
struct Skeleton {
  std::vector<std::shared_ptr<const PageWalk>> walks;
  // Each page's first position in `elems`, then the element count.
  std::vector<size_t> begins;
  std::shared_ptr<IndexShape> shape;
  std::shared_ptr<const IndexElems> elems;
  std::shared_ptr<const QueryCache> queries;
  // The hashed answers of the build's introspector.
  std::shared_ptr<const IntrospectorCache> answers;
  SpanOverlay span_overlay;
  KeyOverlay key_overlay;
  // What each page's numbering and supplement were.
  std::vector<std::optional<Numbering>> page_numberings;
  std::vector<Content> page_supplements;
};

// The skeletons of the last few builds, newest last: a compile's iterations each leave one, and
// the next compile's iterations look for theirs among them. Emptied with the memo caches; the
// compiles that keep no walks keep no skeletons either.
class Skeletons {
 public:
  // Oldest first, as the map orders their numbers.
  std::vector<std::shared_ptr<const Skeleton>> all() const {
    std::vector<std::shared_ptr<const Skeleton>> out;
    m_store.read().each([&](uint64_t, const auto& held) { out.push_back(held.value); });
    return out;
  }
  void keep(std::shared_ptr<const Skeleton> skeleton) {
    m_store.write().emplace(m_kept.fetch_add(1, std::memory_order_relaxed), std::move(skeleton));
  }
  void hit() { m_store.hit(); }
  void miss() { m_store.miss(); }

 private:
  // By the number of skeletons kept before, newest last; only the last `kKept` stay.
  static constexpr size_t kKept = 4;
  std::atomic<uint64_t> m_kept{0};
  memo::Store<std::map<uint64_t, memo::Held<std::shared_ptr<const Skeleton>>>> m_store{
      "introspect_shape", {.aging = memo::Aging::Emptied, .max_entries = kKept}};
};

// Never destroyed: it stays registered for eviction until the process ends.
Skeletons& skeletons() {
  static auto* const kept = new Skeletons();
  return *kept;
}

// Pages that may differ from a skeleton's; past this, or past this many renamed entries over the
// shape, indexing afresh costs about as little.
constexpr size_t kChangedPages = 8;
constexpr size_t kOverlaid = 512;

// Bit for bit, as a position's answer is hashed.
bool same_place(const PagedPosition& a, const PagedPosition& b) {
  return a.page == b.page && std::bit_cast<uint64_t>(a.point.x.to_raw()) == std::bit_cast<uint64_t>(b.point.x.to_raw()) &&
         std::bit_cast<uint64_t>(a.point.y.to_raw()) == std::bit_cast<uint64_t>(b.point.y.to_raw());
}

bool same_label(const BoxLabel& a, const BoxLabel& b) {
  return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
}

// A renaming one to one, with the names that stay: a name met again must map as before, both ways.
// Nearly every name of a changed page stays: those are only listed, and checked against the few
// renamed ones once all are added (`consistent`), instead of each costing two lookups.
template <class Name, class Hash>
class Renaming {
 public:
  bool add(Name from, Name to) {
    if (from == to) {
      m_kept.push_back(from);
      return true;
    }
    auto [ahead, fresh_ahead] = m_ahead.try_emplace(from, to);
    if (!fresh_ahead && ahead->second != to) return false;
    auto [back, fresh_back] = m_back.try_emplace(to, from);
    if (!fresh_back && back->second != from) return false;
    if (fresh_ahead) m_renamed.emplace_back(from, to);
    return true;
  }
  // Whether no name that stays is also renamed, or has another renamed to it.
  bool consistent() const {
    if (m_renamed.empty()) return true;
    return std::none_of(m_kept.begin(), m_kept.end(),
                        [&](const Name& name) { return m_ahead.contains(name) || m_back.contains(name); });
  }
  const std::vector<std::pair<Name, Name>>& renamed() const { return m_renamed; }
  // Whether a name of a page outside the renamed ones takes part in a renaming.
  bool touches(Name name) const {
    for (const auto& [from, to] : m_renamed) {
      if (name == from || name == to) return true;
    }
    return false;
  }
  Name map(Name name) const {
    if (m_renamed.empty()) return name;
    auto it = m_ahead.find(name);
    return it == m_ahead.end() ? name : it->second;
  }

 private:
  absl::flat_hash_map<Name, Name, Hash> m_ahead;
  absl::flat_hash_map<Name, Name, Hash> m_back;
  std::vector<std::pair<Name, Name>> m_renamed;
  std::vector<Name> m_kept;
};

// Whether two numberings hash alike: patterns compare as they hash, functions are hashed.
bool same_numbering(const std::optional<Numbering>& a, const std::optional<Numbering>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  const NumberingPattern* x = a->as_pattern();
  const NumberingPattern* y = b->as_pattern();
  if (x != nullptr || y != nullptr) return x != nullptr && y != nullptr && *x == *y;
  StableHasher f;
  StableHasher g;
  a->hash(f);
  b->hash(g);
  return f.finish128() == g.finish128();
}

// The same box under the same span and kind hashes alike.
bool same_handle(const Content& a, const Content& b) {
  return a.ptr_eq(b) && &a.vtable() == &b.vtable() && a.span().raw() == b.span().raw();
}

template <class T, class Same>
bool all_same(const std::vector<T>& a, const std::vector<T>& b, Same same) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same);
}

// Whether the walk's steps are the skeleton walk's, renamed: the same operations, kinds and labels.
bool aligned(const PageWalk& was, const PageWalk& now, Renaming<Location, IntrospectLocationHash>& locations,
             Renaming<u128, IntrospectWordHash>& keys) {
  if (was.steps.size() != now.steps.size() || was.groups != 0 || now.groups != 0) return false;
  for (size_t i = 0; i < was.steps.size(); i++) {
    const WalkStep& x = was.steps[i];
    const WalkStep& y = now.steps[i];
    if (x.op != y.op || !locations.add(x.location, y.location)) return false;
    if (x.op == WalkOp::End && !keys.add(x.key, y.key)) return false;
    if (x.op == WalkOp::Start &&
        (&x.elem->vtable() != &y.elem->vtable() || !same_label(x.elem->header().label, y.elem->header().label))) {
      return false;
    }
  }
  return true;
}

// How many pages' walks are not the skeleton's, counted no further than one past `kChangedPages`,
// which a skeleton of another page count also gets.
size_t pages_changed(const Skeleton& skeleton, std::span<const std::shared_ptr<const PageWalk>> walks) {
  if (skeleton.walks.size() != walks.size()) return kChangedPages + 1;
  size_t changed = 0;
  for (size_t p = 0; p < walks.size() && changed <= kChangedPages; p++) changed += walks[p] != skeleton.walks[p];
  return changed;
}

// The index of the pages on the skeleton's maps, when their walks are the skeleton's but for a few
// aligned ones whose renamed locations and keys no other page names.
std::unique_ptr<PagedIntrospector::Index> index_on(const Skeleton& skeleton,
                                                   std::span<const std::shared_ptr<const PageWalk>> walks) {
  if (skeleton.walks.size() != walks.size()) return nullptr;
  std::vector<size_t> changed;
  for (size_t p = 0; p < walks.size(); p++) {
    if (walks[p] == skeleton.walks[p]) continue;
    if (changed.size() == kChangedPages) return nullptr;
    changed.push_back(p);
  }
  Renaming<Location, IntrospectLocationHash> locations;
  Renaming<u128, IntrospectWordHash> keys;
  for (size_t p : changed) {
    if (!aligned(*skeleton.walks[p], *walks[p], locations, keys)) return nullptr;
  }
  if (!locations.consistent() || !keys.consistent()) return nullptr;
  const auto& renamed = locations.renamed();
  const auto& rekeyed = keys.renamed();
  if (skeleton.span_overlay.size() + skeleton.key_overlay.size() + 2 * renamed.size() + 2 * rekeyed.size() > kOverlaid) {
    return nullptr;
  }
  if (!renamed.empty() || !rekeyed.empty()) {
    size_t next = 0;
    for (size_t p = 0; p < walks.size(); p++) {
      if (next < changed.size() && changed[next] == p) {
        next++;
        continue;
      }
      const PageWalk& walk = *walks[p];
      bool named = false;
      for (const auto& [from, to] : renamed) named = named || may_name(walk, from.raw()) || may_name(walk, to.raw());
      for (const auto& [from, to] : rekeyed) named = named || may_name(walk, from) || may_name(walk, to);
      if (!named) continue;
      for (const WalkStep& step : walk.steps) {
        if (locations.touches(step.location) || (step.op == WalkOp::End && keys.touches(step.key))) return nullptr;
      }
    }
  }

  auto index = std::make_unique<PagedIntrospector::Index>(skeleton.shape, std::make_shared<IndexElems>(*skeleton.elems));
  index->span_overlay = skeleton.span_overlay;
  index->key_overlay = skeleton.key_overlay;
  index->inherited = skeleton.queries;
  index->answers_before = skeleton.answers;
  for (const auto& [from, to] : renamed) {
    index->renamed.insert(from);
    index->renamed.insert(to);
  }
  for (const auto& [from, to] : rekeyed) {
    index->rekeyed.insert(from);
    index->rekeyed.insert(to);
  }
  // The renamed spans and key lists as the skeleton has them, all read before any is written
  // under its new name: a renaming may swap two names.
  std::vector<std::pair<Location, std::optional<ElemSpan>>> spans;
  for (const auto& [from, to] : renamed) {
    spans.emplace_back(to, index->span(from));
  }
  // Every key whose list names a renamed location, and every renamed key.
  std::vector<u128> touched;
  for (size_t p : changed) {
    for (const WalkStep& step : skeleton.walks[p]->steps) {
      if (step.op == WalkOp::End && (keys.map(step.key) != step.key || locations.map(step.location) != step.location)) {
        touched.push_back(step.key);
      }
    }
  }
  std::sort(touched.begin(), touched.end());
  touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
  std::vector<std::pair<u128, absl::InlinedVector<Location, 1>>> lists;
  for (u128 key : touched) {
    absl::InlinedVector<Location, 1> list;
    for (Location at : index->key_locations(key)) list.push_back(locations.map(at));
    lists.emplace_back(keys.map(key), std::move(list));
  }
  for (const auto& [from, to] : renamed) index->span_overlay.insert_or_assign(from, ElemSpan{kNoIndex, kNoIndex});
  for (const auto& [at, span] : spans) index->span_overlay.insert_or_assign(at, span.value_or(ElemSpan{kNoIndex, kNoIndex}));
  for (u128 key : touched) index->key_overlay[key].clear();
  for (auto& [key, list] : lists) index->key_overlay.insert_or_assign(key, std::move(list));

  IndexElems& elems = index->elems;
  for (size_t p : changed) {
    const NonZero<uint64_t> page = *NonZero<uint64_t>::make(p + 1);
    size_t i = skeleton.begins[p];
    for (const WalkStep& step : walks[p]->steps) {
      if (step.op != WalkOp::Start) continue;
      // An element met on an earlier page, or earlier on this one, stands where it was first met.
      const std::optional<ElemSpan> span = index->span(step.location);
      if (!span || span->index != i) continue;
      PagedPosition position{page, step.pos};
      const bool changed = !elems[i].first.ptr_eq(*step.elem);
      if (changed) {
        index->changed_kinds.insert(&step.elem->vtable());
        if (const BoxLabel& label = step.elem->header().label) index->changed_labels.insert(*label);
      }
      // The same element at the same place is the entry as it is: writing it would copy its chunk.
      if (changed || !same_place(elems[i].second, position)) {
        index->moved.insert(step.location);
        if (const BoxLocation& was = elems[i].first.header().location) index->moved.insert(*was);
        elems.set(i, {*step.elem, position});
      }
      i++;
    }
    if (i != skeleton.begins[p + 1]) fatal("internal error: a page of the same shape placed other elements");
  }
  return index;
}

// The skeleton of a build, for the builds after it.
void keep_skeleton(const PagedIntrospector::Index& index, std::vector<std::shared_ptr<const PageWalk>> walks,
                   std::vector<size_t> begins, std::shared_ptr<const IntrospectorCache> answers) {
  auto skeleton = std::make_shared<Skeleton>();
  skeleton->walks = std::move(walks);
  skeleton->begins = std::move(begins);
  skeleton->shape = index.shape;
  skeleton->elems = index.held_elems;
  skeleton->queries = index.held_queries;
  skeleton->answers = std::move(answers);
  skeleton->span_overlay = index.span_overlay;
  skeleton->key_overlay = index.key_overlay;
  skeleton->page_numberings = index.page_numberings;
  skeleton->page_supplements = index.page_supplements;
  skeletons().keep(std::move(skeleton));
}

void IntrospectBuilder::reserve(size_t starts, size_t ends) {
  m_index.elems_index.reserve(starts);
  m_sink.reserve(starts + ends);
  m_ends.reserve(ends);
}

void IntrospectBuilder::reserve_direct(size_t starts, size_t ends) {
  m_index.elems_index.reserve(starts);
  m_index.elems.reserve(starts);
  m_index.keys.reserve(ends);
}

void IntrospectBuilder::index_direct(std::span<const WalkStep> steps, NonZero<uint64_t> page) {
  // A long document's tables outgrow the caches, and each step writes where its location or key
  // falls: asking for those places and the element's count a few steps ahead lets the misses
  // overlap instead of coming one after the other.
  constexpr size_t kAhead = 8;
  for (size_t n = 0; n < steps.size(); n++) {
    if (n + kAhead < steps.size()) {
      const WalkStep& next = steps[n + kAhead];
      m_index.elems_index.prefetch(next.location);
      if (next.op == WalkOp::End) m_index.keys.prefetch(next.key);
      else prefetch_for_write(&next.elem->raw_box()->refs);
    }
    const WalkStep& step = steps[n];
    if (step.op == WalkOp::End) {
      m_index.shape->add_key(step.key, step.location);
      auto it = m_index.elems_index.find(step.location);
      if (it != m_index.elems_index.end()) it->second.end = m_index.elems.size();
      continue;
    }
    // An element split over several frames keeps the position of its first start.
    const size_t i = m_index.elems.size();
    if (!m_index.elems_index.try_emplace(step.location, ElemSpan{i, i + 1}).second) continue;
    if (const BoxLabel& label = step.elem->header().label) m_index.labels[*label].push_back(i);
    m_index.elems.emplace_back(*step.elem, PagedPosition{page, step.pos});
  }
}

void IntrospectBuilder::reserve_compact(size_t starts, size_t ends) {
  m_index.compact = true;
  m_index.elem_slots.reserve(starts);
  m_index.elems.reserve(starts);
  m_index.elem_ends.reserve(starts);
  m_index.ends.reserve(ends);
}

void IntrospectBuilder::index_compact(std::span<const WalkStep> steps, NonZero<uint64_t> page) {
  // As in `index_direct`: the places a few steps ahead are asked for early.
  constexpr size_t kAhead = 8;
  PagedIntrospector::Index& index = m_index;
  for (size_t n = 0; n < steps.size(); n++) {
    if (n + kAhead < steps.size()) {
      const WalkStep& next = steps[n + kAhead];
      index.elem_slots.prefetch(next.location);
      if (next.op == WalkOp::Start) prefetch_for_write(&next.elem->raw_box()->refs);
    }
    const WalkStep& step = steps[n];
    if (step.op == WalkOp::End) {
      uint32_t at = 0;
      if (auto it = index.elem_slots.find(step.location); it != index.elem_slots.end()) {
        at = *it;
        index.elem_ends[at] = static_cast<uint32_t>(index.elems.size());
      } else {
        at = CompactEnd::kLoneEnd | static_cast<uint32_t>(index.lone_end_locations.size());
        index.lone_end_locations.push_back(step.location);
      }
      index.ends.push_back(CompactEnd::of(step.key, at));
      continue;
    }
    // An element split over several frames keeps the position of its first start.
    const size_t i = index.elems.size();
    bool fresh = false;
    index.elem_slots.lazy_emplace(step.location, [&](const ElemSlots::constructor& make) {
      fresh = true;
      make(static_cast<uint32_t>(i));
    });
    if (!fresh) continue;
    if (const BoxLabel& label = step.elem->header().label) index.labels[*label].push_back(i);
    index.elems.emplace_back(*step.elem, PagedPosition{page, step.pos});
    index.elem_ends.push_back(static_cast<uint32_t>(i + 1));
  }
}

void IntrospectBuilder::replay(std::span<const WalkStep> steps, NonZero<uint64_t> page) {
  for (const WalkStep& step : steps) {
    switch (step.op) {
      case WalkOp::Start:
        // An element split over several frames keeps the position of its first start. The index
        // table is the set of starts seen; the element's place in document order is filled in by
        // the visit, and an element no visit reaches stays out of the document.
        if (!m_index.elems_index.try_emplace(step.location, ElemSpan{kNoIndex, kNoIndex}).second) break;
        m_starts++;
        m_sink.push_back(IntrospectEvent{step.elem, step.location, PagedPosition{page, step.pos}});
        break;
      case WalkOp::End:
        m_ends.emplace_back(step.key, step.location);
        m_sink.push_back(IntrospectEvent{nullptr, step.location, PagedPosition{page, step.pos}});
        break;
      case WalkOp::Enter: m_saved.push_back(std::exchange(m_sink, IntrospectEventList())); break;
      case WalkOp::Exit: {
        if (m_saved.empty()) fatal("internal error: expected insertion to have been started");
        IntrospectEventList inserted = std::exchange(m_sink, std::move(m_saved.back()));
        m_saved.pop_back();
        m_insertions[step.location].push_back(std::move(inserted));
        break;
      }
    }
  }
}

void IntrospectBuilder::finish() {
  m_index.keys.reserve(m_ends.size());
  for (const auto& [key, location] : m_ends) m_index.shape->add_key(key, location);
  m_index.elems.reserve(m_starts);
  visit_events(std::move(m_sink));
}

void IntrospectBuilder::visit_events(IntrospectEventList top) {
  // Event lists being visited, each with the position of its next event; an element's insertions
  // are visited right after its start, list by list.
  std::vector<std::pair<IntrospectEventList, size_t>> stack;
  stack.emplace_back(std::move(top), 0);
  while (!stack.empty()) {
    auto& [events, next] = stack.back();
    if (next == events.size()) {
      stack.pop_back();
      continue;
    }
    const IntrospectEvent& event = events[next++];
    if (!event.elem) {
      auto it = m_index.elems_index.find(event.location);
      if (it != m_index.elems_index.end()) it->second.end = m_index.elems.size();
      continue;
    }
    const size_t i = m_index.elems.size();
    m_index.elems_index.insert_or_assign(event.location, ElemSpan{i, i + 1});
    if (const BoxLabel& label = event.elem->header().label) m_index.labels[*label].push_back(i);
    m_index.elems.emplace_back(*event.elem, event.position);

    // Most documents splice nothing, or nothing more: no lookup per element then.
    if (m_insertions.empty()) continue;
    auto found = m_insertions.find(event.location);
    if (found == m_insertions.end()) continue;
    std::vector<IntrospectEventList> lists = std::move(found->second);
    m_insertions.erase(found);
    // Pushed in reverse, so the first list is visited first; `events` is not used past here.
    for (auto list = lists.rbegin(); list != lists.rend(); ++list) stack.emplace_back(std::move(*list), 0);
  }
}

}  // namespace

PagedIntrospector::PagedIntrospector(std::unique_ptr<Index> index) : m_index(std::move(index)) {}
PagedIntrospector::PagedIntrospector(PagedIntrospector&&) noexcept = default;
PagedIntrospector& PagedIntrospector::operator=(PagedIntrospector&&) noexcept = default;
PagedIntrospector::~PagedIntrospector() = default;

PagedIntrospector PagedIntrospector::new_(std::span<const Page> pages) {
  TimingScope timing("introspect pages");
  auto index = std::make_unique<Index>();
  index->page_numberings.reserve(pages.size());
  index->page_supplements.reserve(pages.size());
  IntrospectBuilder builder(*index);
  std::vector<std::shared_ptr<const PageWalk>> walks(pages.size());
  std::vector<size_t> unwalked;
  for (size_t i = 0; i < pages.size(); i++) {
    const Page& page = pages[i];
    index->page_numberings.push_back(page.numbering);
    index->page_supplements.push_back(page.supplement);
    walks[i] = kept_walk_of(page.frame);
    if (!walks[i]) unwalked.push_back(i);
  }
  // Pages walk on their own; a cold document's walks are memory-bound, and the pool takes them.
  for_each_index(unwalked.size(), [&](size_t k) { walks[unwalked[k]] = walk_anew(pages[unwalked[k]].frame); });
  size_t starts = 0, ends = 0, groups = 0;
  HeadingNumbers numbers;
  for (const std::shared_ptr<const PageWalk>& walk : walks) {
    starts += walk->starts;
    ends += walk->ends;
    groups += walk->groups;
    for (const auto& [location, shown] : walk->numbers) numbers.emplace(location, shown);
  }
  index->heading_numbers = std::move(numbers);
  uint64_t number = 1;
  if (groups == 0) {
    // Only compiles that keep their walks for the next one look for a skeleton or leave one.
    const bool skeletal = memo::enabled() && !memo::drops_stale() && !pages.empty();
    if (skeletal) {
      // The closest first: the fewest pages changed, then the newest. Each of a compile's
      // iterations leaves a skeleton, and the one left last is seldom the nearest to the next
      // compile's iteration of the same number; aligning a changed page costs lookups per step.
      std::vector<std::shared_ptr<const Skeleton>> kept = skeletons().all();
      std::vector<std::pair<size_t, size_t>> closest;  // pages changed, place in `kept`
      for (size_t k = kept.size(); k-- > 0;) {
        const size_t changed = pages_changed(*kept[k], walks);
        if (changed <= kChangedPages) closest.emplace_back(changed, k);
      }
      std::stable_sort(closest.begin(), closest.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      for (const auto& [changed, k] : closest) {
        std::unique_ptr<Index> shared = index_on(*kept[k], walks);
        if (!shared) continue;
        skeletons().hit();
        shared->page_numberings = std::move(index->page_numberings);
        shared->page_supplements = std::move(index->page_supplements);
        shared->numberings_as_before = all_same(shared->page_numberings, kept[k]->page_numberings, same_numbering);
        shared->supplements_as_before = all_same(shared->page_supplements, kept[k]->page_supplements, same_handle);
        shared->heading_numbers = std::move(index->heading_numbers);
        shared->pages = pages.size();
        PagedIntrospector out(std::move(shared));
        keep_skeleton(*out.m_index, std::move(walks), kept[k]->begins, out.shared_cache());
        return out;
      }
      skeletons().miss();
    }
    std::vector<size_t> begins;
    if (skeletal) begins.reserve(walks.size() + 1);
    // Each walk no cache keeps goes once indexed; the index holds handles of its elements. A
    // build that leaves no skeleton keeps its tables compact; positions are 32-bit there.
    const bool compact = !skeletal && starts < CompactEnd::kLoneEnd && ends < CompactEnd::kLoneEnd;
    if (compact) builder.reserve_compact(starts, ends);
    else builder.reserve_direct(starts, ends);
    for (std::shared_ptr<const PageWalk>& walk : walks) {
      if (skeletal) begins.push_back(index->elems.size());
      if (compact) builder.index_compact(walk->steps, *NonZero<uint64_t>::make(number++));
      else builder.index_direct(walk->steps, *NonZero<uint64_t>::make(number++));
      if (!skeletal) walk.reset();
    }
    if (compact) shrink_exact(index->lone_end_locations);
    if (skeletal) {
      begins.push_back(index->elems.size());
      index->pages = pages.size();
      PagedIntrospector out(std::move(index));
      keep_skeleton(*out.m_index, std::move(walks), std::move(begins), out.shared_cache());
      return out;
    }
  } else {
    builder.reserve(starts, ends);
    // The events borrow the elements from the pages, not from the walks, but for the headings a
    // walk gives without their numbers: a walk no cache keeps goes once replayed, unless it has
    // such headings, which stay until the build is done.
    std::vector<std::shared_ptr<const PageWalk>> lending;
    for (std::shared_ptr<const PageWalk>& walk : walks) {
      builder.replay(walk->steps, *NonZero<uint64_t>::make(number++));
      if (!walk->unnumbered.empty()) lending.push_back(std::move(walk));
      walk.reset();
    }
    builder.finish();
  }
  index->pages = pages.empty() ? 1 : pages.size();
  return PagedIntrospector(std::move(index));
}

void PagedIntrospector::Index::keys_from_ends() const {
  std::call_once(ends_once, [this] {
    shape->keys.reserve(ends.size());
    for (const CompactEnd& end : ends) {
      const bool lone = (end.at & CompactEnd::kLoneEnd) != 0;
      const Location location =
          lone ? lone_end_locations[end.at & ~CompactEnd::kLoneEnd] : *elems[end.at].first.header().location;
      shape->add_key(end.key_value(), location);
    }
    // Read no more: the map answers from here on.
    std::vector<CompactEnd>().swap(ends);
    std::vector<Location>().swap(lone_end_locations);
  });
}

std::optional<PagedPosition> PagedIntrospector::paged_position(Location location) const {
  if (const auto* entry = m_index->entry(location)) return entry->second;
  return std::nullopt;
}

QueryResult PagedIntrospector::query_labelled() const {
  QueryResult out;
  for (const auto& [elem, position] : m_index->elems) {
    if (elem.header().label) out.push(elem);
  }
  return out;
}

size_t PagedIntrospector::label_count(Label label) const {
  auto it = m_index->labels.find(label);
  return it == m_index->labels.end() ? 0 : it->second.size();
}

std::optional<Location> PagedIntrospector::locator(u128 key, Location anchor) const {
  std::span<const Location> found = m_index->key_locations(key);
  if (found.empty()) return std::nullopt;
  const size_t a = m_index->index_of(anchor);
  // Unsigned wrap-around ranks every candidate at or after the anchor before every one before it.
  std::optional<Location> best;
  size_t best_distance = 0;
  for (Location candidate : found) {
    const size_t distance = m_index->index_of(candidate) - a;
    if (!best || distance < best_distance) {
      best = candidate;
      best_distance = distance;
    }
  }
  return best;
}

size_t PagedIntrospector::element_count() const { return m_index->elems.size(); }

std::optional<NonZero<uint64_t>> PagedIntrospector::pages() const { return NonZero<uint64_t>::make(m_index->pages); }

std::optional<NonZero<uint64_t>> PagedIntrospector::page(Location location) const {
  if (const auto* entry = m_index->entry(location)) return entry->second.page;
  return std::nullopt;
}

std::optional<DocumentPosition> PagedIntrospector::position(Location location) const {
  if (const auto* entry = m_index->entry(location)) return DocumentPosition(entry->second);
  return std::nullopt;
}

const Numbering* PagedIntrospector::page_numbering(Location location) const {
  const auto* entry = m_index->entry(location);
  if (!entry) return nullptr;
  const size_t page = entry->second.page.get() - 1;
  if (page >= m_index->page_numberings.size() || !m_index->page_numberings[page]) return nullptr;
  return &*m_index->page_numberings[page];
}

const Content* PagedIntrospector::page_supplement(Location location) const {
  const auto* entry = m_index->entry(location);
  if (!entry) return nullptr;
  const size_t page = entry->second.page.get() - 1;
  if (page >= m_index->page_supplements.size()) return nullptr;
  return &m_index->page_supplements[page];
}

const Str* PagedIntrospector::heading_numbers(Location location) const {
  auto it = m_index->heading_numbers.find(location);
  return it == m_index->heading_numbers.end() ? nullptr : &it->second;
}

bool PagedIntrospector::is_link_target(Location location) const { return m_index->link_targets.contains(location); }

}  // namespace runel
