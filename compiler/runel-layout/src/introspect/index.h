// The paged introspector's index and query cache, shared by its build and its queries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <absl/container/inlined_vector.h>
#include <absl/functional/function_ref.h>

#include "runel/layout/introspect.h"

namespace runel {

// Locations, keys and selector hashes are already well mixed: their low word picks the bucket.
struct IntrospectLocationHash {
  size_t operator()(Location location) const { return static_cast<size_t>(location.raw()); }
};
struct IntrospectWordHash {
  size_t operator()(u128 key) const { return static_cast<size_t>(key); }
};
struct IntrospectLabelHash {
  size_t operator()(Label label) const { return absl::HashOf(label.name().raw()); }
};

// The index of an element not in the document, and of an element's end not known.
inline constexpr size_t kNoIndex = std::numeric_limits<size_t>::max();

// Query results by the selector's 128-bit hash. The lock is held only to read or store an entry,
// never while a query is computed; two threads computing one query both store equal lists.
class QueryCache {
 public:
  std::optional<QueryResult> get(u128 hash) const;
  void insert(u128 hash, QueryResult result);
  void clear();

 private:
  mutable std::shared_mutex m_lock;
  absl::flat_hash_map<u128, QueryResult, IntrospectWordHash> m_entries;
};

struct ElemSpan {
  size_t index;
  // The element count when the element's end was seen: those nested in it lie below.
  size_t end;
};

// The maps of an index built from pages, which later builds over pages that differ from them in
// a few elements share: such a build keeps what differs in maps of its own on top. Nothing
// changes them once built but the kinds, filled once.
struct IndexShape {
  // The location of each key's first end; `more_keys` holds every location of a key with several,
  // as few have: a list in each entry would make the map half as large again.
  absl::flat_hash_map<u128, Location, IntrospectWordHash> keys;
  absl::flat_hash_map<u128, std::vector<Location>, IntrospectWordHash> more_keys;
  absl::flat_hash_map<Location, ElemSpan, IntrospectLocationHash> elems_index;
  absl::flat_hash_map<Label, absl::InlinedVector<size_t, 1>, IntrospectLabelHash> labels;
  // The positions in `elems` of each element kind's elements, in document order. Filled by the
  // first element query: a document queries a few kinds among thousands of elements, each many
  // times an iteration, and walking them all for every kind costs more than one grouping pass.
  std::once_flag kinds_once;
  absl::flat_hash_map<const ContentVtable*, std::vector<uint32_t>> kinds;

  // Notes an end with the key at `location`, after those noted before it.
  void add_key(u128 key, Location location) {
    auto [first, fresh] = keys.try_emplace(key, location);
    if (fresh) return;
    std::vector<Location>& all = more_keys[key];
    if (all.empty()) all.push_back(first->second);
    all.push_back(location);
  }
  // The locations of the ends with the key, in document order.
  std::span<const Location> key_locations(u128 key) const {
    if (!more_keys.empty()) {
      if (auto it = more_keys.find(key); it != more_keys.end()) return it->second;
    }
    auto it = keys.find(key);
    return it == keys.end() ? std::span<const Location>() : std::span<const Location>(&it->second, 1);
  }
};

// An index's elements in document order, in chunks that lists made one from another share. An
// edit's index is made from the last one's and writes only the elements of the pages that
// changed: the copy takes a pointer a chunk where it took a handle an element (a count in each
// element's box, last touched a layout ago), and a write copies its chunk first. Written by the
// build alone, read by any thread once built; a pointer to an element stays valid while the list
// does.
class IndexElems {
 public:
  using Entry = std::pair<Content, PagedPosition>;
  static constexpr size_t kChunk = 256;

  IndexElems() = default;
  // Shares every chunk of `other`, which is built: writing one here copies it.
  IndexElems(const IndexElems& other)
      : m_chunks(other.m_chunks), m_owned(other.m_chunks.size(), false), m_size(other.m_size) {}
  IndexElems& operator=(const IndexElems&) = delete;

  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  const Entry& operator[](size_t i) const { return (*m_chunks[i / kChunk])[i % kChunk]; }

  void reserve(size_t count) {
    m_chunks.reserve((count + kChunk - 1) / kChunk);
    m_owned.reserve((count + kChunk - 1) / kChunk);
  }
  template <class... Args>
  void emplace_back(Args&&... args) {
    if (m_size % kChunk == 0) {
      auto chunk = std::make_shared<std::vector<Entry>>();
      chunk->reserve(kChunk);
      m_chunks.push_back(std::move(chunk));
      m_owned.push_back(true);
    }
    own(m_size / kChunk).emplace_back(std::forward<Args>(args)...);
    m_size++;
  }
  void set(size_t i, Entry entry) { own(i / kChunk)[i % kChunk] = std::move(entry); }

  class const_iterator {
   public:
    const_iterator(const IndexElems& list, size_t at) : m_list(&list), m_at(at) {}
    const Entry& operator*() const { return (*m_list)[m_at]; }
    const_iterator& operator++() {
      m_at++;
      return *this;
    }
    bool operator!=(const const_iterator& other) const { return m_at != other.m_at; }

   private:
    const IndexElems* m_list;
    size_t m_at;
  };
  const_iterator begin() const { return {*this, 0}; }
  const_iterator end() const { return {*this, m_size}; }

 private:
  // The chunk, copied first when it is shared.
  std::vector<Entry>& own(size_t k) {
    if (!m_owned[k]) {
      auto copy = std::make_shared<std::vector<Entry>>();
      copy->reserve(kChunk);
      copy->insert(copy->end(), m_chunks[k]->begin(), m_chunks[k]->end());
      m_chunks[k] = std::move(copy);
      m_owned[k] = true;
    }
    return *m_chunks[k];
  }

  std::vector<std::shared_ptr<std::vector<Entry>>> m_chunks;
  std::vector<bool> m_owned;
  size_t m_size = 0;
};
using HeadingNumbers = absl::flat_hash_map<Location, Str, IntrospectLocationHash>;

// The positions in an element list of its elements, hashed and compared by the elements' own
// locations: a slot holds a position alone, where a map by location held the location and the
// span beside it, eight times the room.
struct ElemSlotHash {
  using is_transparent = void;
  const IndexElems* elems;
  size_t operator()(Location location) const { return static_cast<size_t>(location.raw()); }
  size_t operator()(uint32_t i) const { return (*this)(*(*elems)[i].first.header().location); }
};
struct ElemSlotEq {
  using is_transparent = void;
  const IndexElems* elems;
  bool operator()(uint32_t a, uint32_t b) const { return a == b; }
  bool operator()(uint32_t i, Location location) const { return *(*elems)[i].first.header().location == location; }
  bool operator()(Location location, uint32_t i) const { return (*this)(i, location); }
};
using ElemSlots = absl::flat_hash_set<uint32_t, ElemSlotHash, ElemSlotEq>;

// An end as a compact build keeps it: its key, and the position of its element in the element
// list, or with `kLoneEnd` set, the place of its location among the ends met before their
// element's start or without one. Twenty bytes, where an entry of the key map took 32.
struct CompactEnd {
  static constexpr uint32_t kLoneEnd = uint32_t{1} << 31;
  uint32_t key[4];
  uint32_t at;

  static CompactEnd of(u128 key, uint32_t at) {
    CompactEnd end;
    std::memcpy(end.key, &key, sizeof(end.key));
    end.at = at;
    return end;
  }
  u128 key_value() const {
    u128 out;
    std::memcpy(&out, key, sizeof(out));
    return out;
  }
};
static_assert(sizeof(CompactEnd) == 20);
using SpanOverlay = absl::flat_hash_map<Location, ElemSpan, IntrospectLocationHash>;
using KeyOverlay = absl::flat_hash_map<u128, absl::InlinedVector<Location, 1>, IntrospectWordHash>;

struct PagedIntrospector::Index {
  Index() : Index(std::make_shared<IndexShape>(), std::make_shared<IndexElems>()) {}
  Index(std::shared_ptr<IndexShape> shared, std::shared_ptr<IndexElems> held)
      : shape(std::move(shared)),
        held_elems(std::move(held)),
        elems(*held_elems),
        keys(shape->keys),
        elems_index(shape->elems_index),
        labels(shape->labels),
        kinds_once(shape->kinds_once),
        kinds(shape->kinds),
        elem_slots(0, ElemSlotHash{held_elems.get()}, ElemSlotEq{held_elems.get()}) {}
  Index(const Index&) = delete;
  Index& operator=(const Index&) = delete;

  std::shared_ptr<IndexShape> shape;
  std::shared_ptr<IndexElems> held_elems;
  // Each element is held by its own handle, not by holding the pages: an iteration's introspector
  // outlives its document while later iterations run, and its pages would pin every frame.
  IndexElems& elems;
  // The shape's maps, which a build writes and reads through `span` and `key_locations` only; the
  // labels and kinds are this index's own.
  decltype(IndexShape::keys)& keys;
  decltype(IndexShape::elems_index)& elems_index;
  decltype(IndexShape::labels)& labels;
  std::once_flag& kinds_once;
  decltype(IndexShape::kinds)& kinds;
  // Where this index differs from a shared shape: spans by location (index kNoIndex for none) and
  // the locations of keys (none for none).
  SpanOverlay span_overlay;
  KeyOverlay key_overlay;
  // A build that leaves nothing for later builds (a compile that keeps nothing) fills these in
  // place of the shape's element and key maps, which each iteration's introspector held at
  // 2.2 MB apiece at 1,000 sections through the next iteration's layout: the elements' positions
  // by location, each element's end count, and the ends in walk order, made the key map only
  // when a locator is first asked (a measurement).
  bool compact = false;
  ElemSlots elem_slots;
  std::vector<uint32_t> elem_ends;
  mutable std::once_flag ends_once;
  mutable std::vector<CompactEnd> ends;
  mutable std::vector<Location> lone_end_locations;
  std::shared_ptr<QueryCache> held_queries = std::make_shared<QueryCache>();
  QueryCache& queries = *held_queries;
  // The query cache of the index whose maps and elements this one took, and the element kinds of
  // the elements it has anew: a query of one element kind, none of whose elements are new, answers
  // as that index did.
  std::shared_ptr<const QueryCache> inherited;
  absl::flat_hash_set<const ContentVtable*> changed_kinds;
  // The hashed answers of the introspector whose maps and elements this one took, and what
  // differs from its document beyond the kinds: both names of each renamed location and key, the
  // locations of the elements changed or placed elsewhere, and the labels of those changed. A
  // call that none of them reaches answers as it did there.
  std::shared_ptr<const IntrospectorCache> answers_before;
  absl::flat_hash_set<Location, IntrospectLocationHash> renamed;
  absl::flat_hash_set<u128, IntrospectWordHash> rekeyed;
  absl::flat_hash_set<Location, IntrospectLocationHash> moved;
  absl::flat_hash_set<Label, IntrospectLabelHash> changed_labels;
  std::vector<std::optional<Numbering>> page_numberings;
  std::vector<Content> page_supplements;
  // Whether every page's numbering, and every page's supplement, is the one the introspector
  // whose answers this one took gave that page.
  bool numberings_as_before = false;
  bool supplements_as_before = false;
  absl::flat_hash_set<Location, IntrospectLocationHash> link_targets;
  HeadingNumbers heading_numbers;
  size_t pages = 1;

  // The element's span, none when it is not in the document.
  std::optional<ElemSpan> span(Location location) const {
    if (compact) {
      auto it = elem_slots.find(location);
      if (it == elem_slots.end()) return std::nullopt;
      return ElemSpan{*it, elem_ends[*it]};
    }
    if (!span_overlay.empty()) {
      if (auto it = span_overlay.find(location); it != span_overlay.end()) {
        return it->second.index == kNoIndex ? std::nullopt : std::optional<ElemSpan>(it->second);
      }
    }
    auto it = elems_index.find(location);
    return it == elems_index.end() || it->second.index == kNoIndex ? std::nullopt : std::optional<ElemSpan>(it->second);
  }
  // The locations of the ends with the key, in document order; empty when there are none.
  std::span<const Location> key_locations(u128 key) const {
    if (compact) keys_from_ends();
    if (!key_overlay.empty()) {
      if (auto it = key_overlay.find(key); it != key_overlay.end()) return it->second;
    }
    return shape->key_locations(key);
  }
  // A compact build's key map, made from its ends once.
  void keys_from_ends() const;
  // The element's position in `elems`, kNoIndex when it is not in the document. Asked in every
  // step of a search in document order: it builds no span.
  size_t index_of(Location location) const {
    if (compact) {
      auto it = elem_slots.find(location);
      return it == elem_slots.end() ? kNoIndex : *it;
    }
    if (!span_overlay.empty()) {
      if (auto it = span_overlay.find(location); it != span_overlay.end()) return it->second.index;
    }
    auto it = elems_index.find(location);
    return it == elems_index.end() ? kNoIndex : it->second.index;
  }
  const std::pair<Content, PagedPosition>* entry(Location location) const {
    size_t i = index_of(location);
    return i == kNoIndex ? nullptr : &elems[i];
  }
  // The index of a query result's element, which always carries a location.
  size_t index_of_content(const Content& content) const;
  // The positions of the elements of this kind, none when there are none.
  const std::vector<uint32_t>* of_kind(Element element);

  // Whether the call answers as it did of the introspector whose answers this one took.
  bool answers_as_before(const IntrospectorCall& call) const;
  // Whether the selector matches the elements it matched there, in the same places.
  bool selects_as_before(const Selector& selector, size_t depth) const;
  // Whether the selector matches elements at the same positions in document order as there, the
  // elements themselves changed or not.
  bool counts_as_before(const Selector& selector, size_t depth) const;
};

// The index in `elems` of every element of the lists that `query` gives for the sources 0 to
// `sources` - 1, list after list, each released once walked; kNoIndex for an element whose
// location is not in the document.
std::vector<size_t> element_positions(const PagedIntrospector::Index& index, size_t sources,
                                      absl::FunctionRef<QueryResult(size_t)> query);

}  // namespace runel
