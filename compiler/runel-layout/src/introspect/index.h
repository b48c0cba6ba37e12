// The paged introspector's index and query cache, shared by its build and its queries.
#pragma once

#include <cstddef>
#include <limits>
#include <mutex>
#include <optional>
#include <shared_mutex>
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

 private:
  mutable std::shared_mutex m_lock;
  absl::flat_hash_map<u128, QueryResult, IntrospectWordHash> m_entries;
};

struct ElemSpan {
  size_t index;
  // The element count when the element's end was seen: those nested in it lie below.
  size_t end;
};

struct PagedIntrospector::Index {
  // Each element is held by its own handle, not by holding the pages: an iteration's introspector
  // outlives its document while later iterations run, and its pages would pin every frame.
  std::vector<std::pair<Content, PagedPosition>> elems;
  absl::flat_hash_map<u128, absl::InlinedVector<Location, 1>, IntrospectWordHash> keys;
  absl::flat_hash_map<Location, ElemSpan, IntrospectLocationHash> elems_index;
  absl::flat_hash_map<Label, absl::InlinedVector<size_t, 1>, IntrospectLabelHash> labels;
  QueryCache queries;
  // The positions in `elems` of each element kind's elements, in document order. Filled by the
  // first element query: a document queries a few kinds among thousands of elements, each many
  // times an iteration, and walking them all for every kind costs more than one grouping pass.
  std::once_flag kinds_once;
  absl::flat_hash_map<const ContentVtable*, std::vector<size_t>> kinds;
  std::vector<std::optional<Numbering>> page_numberings;
  std::vector<Content> page_supplements;
  absl::flat_hash_set<Location, IntrospectLocationHash> link_targets;
  size_t pages = 1;

  // The element's position in `elems`, kNoIndex when it is not in the document.
  size_t index_of(Location location) const {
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
  const std::vector<size_t>* of_kind(Element element);
};

// The index in `elems` of every element of the lists that `query` gives for the sources 0 to
// `sources` - 1, list after list, each released once walked; kNoIndex for an element whose
// location is not in the document.
std::vector<size_t> element_positions(const PagedIntrospector::Index& index, size_t sources,
                                      absl::FunctionRef<QueryResult(size_t)> query);

}  // namespace runel
