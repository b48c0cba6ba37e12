// The selector queries of the paged introspector and their cache.
#include <algorithm>
#include <mutex>

#include "introspect/index.h"
#include "runel/layout/introspect.h"
#include "runel/library/introspection/tracked_introspector.h"
#include "runel/utils/fatal.h"
#include "runel/utils/shrink.h"
#include "runel/utils/stack.h"

namespace runel {

namespace {

// Where an element index sits in a list in document order: found at `pos`, or not found with
// `pos` list elements below it.
struct OrderedSearch {
  bool found;
  size_t pos;
};

// Binary search on element indices, so `list` must be in ascending document order. With elements
// at indices 2, 5 and 9, target 5 gives found at `pos` 1, target 6 gives not found at `pos` 2, and
// target 10 gives not found at `pos` 3, the list's length.
OrderedSearch ordered_search(const PagedIntrospector::Index& index, const QueryResult& list, size_t target) {
  std::span<const Content> items = list.as_slice();
  auto it = std::lower_bound(items.begin(), items.end(), target,
                             [&](const Content& c, size_t t) { return index.index_of_content(c) < t; });
  const size_t pos = static_cast<size_t>(it - items.begin());
  return {it != items.end() && index.index_of_content(*it) == target, pos};
}

// Copies the half-open range [from, to). The early return covers an empty or reversed range, where
// the unsigned `to - from` would wrap to a huge count.
QueryResult result_slice(const QueryResult& list, size_t from, size_t to) {
  QueryResult out;
  if (to <= from) return out;
  out.reserve(to - from);
  out.extend(list.as_slice().subspan(from, to - from));
  return out;
}

// Deeply nested selectors query their members on fresh stack segments instead of overflowing.
constexpr size_t kQueryRedZone = 64 * 1024 * stack::kScale;
constexpr size_t kQuerySegment = 1024 * 1024 * stack::kScale;

// How many queries of this thread are running around the current one. A list or a positional
// selector inside another is neither looked up nor stored: hashing each level of a deep nesting
// (a loop of `.or` calls builds one level per call) again would cost the square of its depth.
thread_local size_t t_query_depth = 0;

// True for the kinds whose answer is built by querying other selectors. The remaining kinds are
// answered straight from the index, so they still use the cache when nested inside a composite.
bool is_composite(const Selector& selector) {
  switch (selector.kind()) {
    case Selector::Kind::Or:
    case Selector::Kind::And:
    case Selector::Kind::Before:
    case Selector::Kind::After:
    case Selector::Kind::Within: return true;
    default: return false;
  }
}

}  // namespace

// An element without a location is fatal. An element whose location the index doesn't know is not:
// callers get `kNoIndex` for it and have to check before using it as a subscript.
size_t PagedIntrospector::Index::index_of_content(const Content& content) const {
  const BoxLocation& location = content.header().location;
  if (!location) fatal("internal error: a queried element has no location");
  return index_of(*location);
}

// Returns the ascending positions of the elements of one kind, or null when the document has none.
// Kinds are told apart by the address of their vtable.
const std::vector<uint32_t>* PagedIntrospector::Index::of_kind(Element element) {
  // Several page runs may query at once: the first one groups, the others wait for it. The
  // lists stay as long as the index: each is fitted to its length once grouped.
  std::call_once(kinds_once, [this] {
    // Walking `elems` from the front leaves each list sorted, which lets an element query produce
    // document order without sorting.
    for (size_t i = 0; i < elems.size(); i++) kinds[&elems[i].first.vtable()].push_back(static_cast<uint32_t>(i));
    for (auto& [kind, positions] : kinds) shrink_exact(positions);
  });
  // `find` and not `operator[]`: a lookup that inserted a missing kind would modify the map while
  // other threads read it without a lock.
  auto it = kinds.find(&element.vtable());
  return it == kinds.end() ? nullptr : &it->second;
}

// Selectors nested deeper are not looked into: their answers are made anew.
constexpr size_t kAsBeforeDepth = 16;

// True means the selector yields the very same elements as in the earlier index. False only means
// that this can't be vouched for, and costs a new evaluation. The first call passes depth 0 and
// each nesting level adds one, so a member at level 16 is still examined and one at level 17 is
// refused.
bool PagedIntrospector::Index::selects_as_before(const Selector& selector, size_t depth) const {
  if (depth > kAsBeforeDepth) return false;
  auto all = [&](const std::vector<Selector>& members) {
    return std::all_of(members.begin(), members.end(),
                       [&](const Selector& member) { return selects_as_before(member, depth + 1); });
  };
  switch (selector.kind()) {
    // The kind's elements are the same handles in the same places, so a filter matches as before.
    case Selector::Kind::Elem: return !changed_kinds.contains(&selector.as<Selector::Elem>()->element.vtable());
    case Selector::Kind::Location: {
      const Location at = *selector.as<Location>();
      return !renamed.contains(at) && !moved.contains(at);
    }
    case Selector::Kind::Label: return !changed_labels.contains(*selector.as<Label>());
    // `query_keyed` answers both kinds with an empty list whatever the document holds, so nothing
    // can change their result.
    case Selector::Kind::Regex:
    case Selector::Kind::Can: return true;
    case Selector::Kind::Or: return all(*selector.as<Selector::Or>()->selectors);
    case Selector::Kind::And: return all(*selector.as<Selector::And>()->selectors);
    // The boundaries and ancestors are unchanged elements, whose places and spans are as before.
    case Selector::Kind::Before: {
      // Both halves must hold: a changed list or a changed boundary can each shift where the list
      // is cut.
      const Selector::Before& before = *selector.as<Selector::Before>();
      return selects_as_before(*before.selector, depth + 1) && selects_as_before(*before.end, depth + 1);
    }
    case Selector::Kind::After: {
      const Selector::After& after = *selector.as<Selector::After>();
      return selects_as_before(*after.selector, depth + 1) && selects_as_before(*after.start, depth + 1);
    }
    case Selector::Kind::Within: {
      const Selector::Within& within = *selector.as<Selector::Within>();
      return selects_as_before(*within.selector, depth + 1) && selects_as_before(*within.ancestor, depth + 1);
    }
  }
  return false;
}

// Weaker than `selects_as_before`: only the positions that match have to be the same, not the
// elements found there. If a heading at position 4 was made anew, an unfiltered selector for
// headings no longer selects as before, yet it still counts as before.
bool PagedIntrospector::Index::counts_as_before(const Selector& selector, size_t depth) const {
  if (depth > kAsBeforeDepth) return false;
  auto all = [&](const std::vector<Selector>& members) {
    return std::all_of(members.begin(), members.end(),
                       [&](const Selector& member) { return counts_as_before(member, depth + 1); });
  };
  switch (selector.kind()) {
    // Each position keeps its element's kind and label, so only a filter on fields can match
    // otherwise, and only on an element of its kind made anew.
    case Selector::Kind::Elem: {
      const Selector::Elem& elem = *selector.as<Selector::Elem>();
      return !elem.fields || elem.fields->empty() || !changed_kinds.contains(&elem.element.vtable());
    }
    // Unlike in `selects_as_before`, `moved` doesn't matter: a count depends on which position
    // holds the location, not on where the element landed.
    case Selector::Kind::Location: return !renamed.contains(*selector.as<Location>());
    case Selector::Kind::Label:
    case Selector::Kind::Regex:
    case Selector::Kind::Can: return true;
    case Selector::Kind::Or: return all(*selector.as<Selector::Or>()->selectors);
    case Selector::Kind::And: return all(*selector.as<Selector::And>()->selectors);
    // Their bounds are found by the elements themselves.
    case Selector::Kind::Before:
    case Selector::Kind::After:
    // `depth` is passed on without adding one, since this examines the same selector again and not
    // a member of it.
    case Selector::Kind::Within: return selects_as_before(selector, depth);
  }
  return false;
}

// Decides for one recorded call whether the changes noted in this index could alter its answer.
// Each case tests only the change sets that its operation depends on, and anything unrecognised
// falls through to false, so it is computed again.
bool PagedIntrospector::Index::answers_as_before(const IntrospectorCall& call) const {
  switch (call.op()) {
    case IntrospectorOp::Query:
    case IntrospectorOp::QueryFirst:
    case IntrospectorOp::QueryUnique: return selects_as_before(*call.selector(), 0);
    // An element's index moves only with its location's name.
    case IntrospectorOp::QueryCountBefore:
      return !renamed.contains(*call.location()) && counts_as_before(*call.selector(), 0);
    case IntrospectorOp::QueryLabel: return !changed_labels.contains(*call.label());
    // Every start keeps its label.
    case IntrospectorOp::LabelCount: return true;
    // This operation isn't tied to a single label, so one changed label is enough to reject the
    // old answer.
    case IntrospectorOp::QueryLabelled: return changed_labels.empty();
    case IntrospectorOp::Locator: {
      // The answer depends on the call's own location and on the locations sharing its key, so the
      // key's set, the caller's name and the name of each location under that key are all checked.
      if (rekeyed.contains(call.key()) || renamed.contains(*call.location())) return false;
      std::span<const Location> found = key_locations(call.key());
      return std::none_of(found.begin(), found.end(), [&](Location at) { return renamed.contains(at); });
    }
    // The pages are as many, and each element stays on its page.
    case IntrospectorOp::Pages: return true;
    case IntrospectorOp::Page: return !renamed.contains(*call.location());
    // A position is finer than a page number: an element can move within its page, so `moved`
    // counts here though the page case above ignores it.
    case IntrospectorOp::Position: return !renamed.contains(*call.location()) && !moved.contains(*call.location());
    // The location stays on its page.
    case IntrospectorOp::PageNumbering:
      return numberings_as_before && !renamed.contains(*call.location());
    case IntrospectorOp::PageSupplement:
      return supplements_as_before && !renamed.contains(*call.location());
    // Always nothing here.
    case IntrospectorOp::LinkAnchor:
    case IntrospectorOp::Document:
    case IntrospectorOp::Path: return true;
  }
  return false;
}

// Gives the earlier answer to a call if it still holds. `call_hash` has to be the hash of this
// same `call`, because the validity check looks at the call while the lookup uses only the hash.
std::optional<u128> PagedIntrospector::answer_as_before(const IntrospectorCall& call, u128 call_hash) const {
  if (!m_index->answers_before || !m_index->answers_as_before(call)) return std::nullopt;
  return kept_answer(*m_index->answers_before, call_hash);
}

// Gathers the indices of the elements from several queries, one source after another. The output
// is neither sorted nor free of duplicates, and may contain `kNoIndex`; the caller deals with all
// three.
std::vector<size_t> element_positions(const PagedIntrospector::Index& index, size_t sources,
                                      absl::FunctionRef<QueryResult(size_t)> query) {
  std::vector<size_t> out;
  for (size_t source = 0; source < sources; source++) {
    // The list is held in a named variable because the loop below walks a span into it, which must
    // not outlive it.
    QueryResult list = query(source);
    for (const Content& element : list.as_slice()) out.push_back(index.index_of_content(element));
  }
  return out;
}

// Returns a copy, so the caller can use the result after the lock is released and another thread
// replaces or clears the entry. Readers share the lock and don't block one another.
std::optional<QueryResult> QueryCache::get(u128 hash) const {
  std::shared_lock lock(m_lock);
  auto it = m_entries.find(hash);
  if (it == m_entries.end()) return std::nullopt;
  return it->second;
}

// Two threads can miss on the same hash and both evaluate the selector, so an entry may already be
// there; the later result replaces it.
void QueryCache::insert(u128 hash, QueryResult result) {
  std::unique_lock lock(m_lock);
  m_entries.insert_or_assign(hash, std::move(result));
}

// Swapping with an empty temporary gives the table's memory back, which `clear` on the map might
// keep for reuse.
void QueryCache::clear() {
  std::unique_lock lock(m_lock);
  absl::flat_hash_map<u128, QueryResult, IntrospectWordHash>().swap(m_entries);
}

void PagedIntrospector::drop_caches() const {
  drop_cache();
  m_index->queries.clear();
}

// The depth test comes before `hash128`, so a nested composite isn't hashed at all. For an `Or`
// over two element selectors, the `Or` is cached as a whole and each member under its own hash,
// where another selector can find it.
QueryResult PagedIntrospector::query(const Selector& selector) const {
  if (t_query_depth > 0 && is_composite(selector)) return query_keyed(selector, std::nullopt);
  return query_keyed(selector, hash128(selector));
}

// For callers that already hold the hash. It must equal `hash128(selector)`, since both entry
// points share one cache and a different value would file the answer under another selector.
QueryResult PagedIntrospector::query_hashed(const Selector& selector, u128 selector_hash) const {
  if (t_query_depth > 0 && is_composite(selector)) return query_keyed(selector, std::nullopt);
  return query_keyed(selector, selector_hash);
}

// Tries this index's cache, then the inherited one, then evaluates the selector and stores the
// result. Without a key the caches are skipped both ways and the selector is only evaluated.
// Results are expected in document order, because the composite cases run binary searches on the
// lists of their members.
QueryResult PagedIntrospector::query_keyed(const Selector& selector, std::optional<u128> key) const {
  const bool cached_here = key.has_value();
  const u128 hash = key.value_or(u128{0});
  if (cached_here) {
    if (std::optional<QueryResult> cached = m_index->queries.get(hash)) return std::move(*cached);
    // Inherited results are taken only for element selectors whose kind has no changed elements;
    // other selectors can depend on more than one kind, so they are evaluated again.
    if (const Selector::Elem* elem = selector.as<Selector::Elem>(); elem && m_index->inherited &&
                                                                   !m_index->changed_kinds.contains(&elem->element.vtable())) {
      if (std::optional<QueryResult> kept = m_index->inherited->get(hash)) {
        // Copied into this index's own cache so that the next lookup succeeds at the first step.
        m_index->queries.insert(hash, *kept);
        return std::move(*kept);
      }
    }
  }
  // Raised before evaluation so that the recursive `query` calls see themselves as nested. The
  // returns below leave only the lambda, so they all reach the matching decrement.
  t_query_depth++;
  QueryResult result = stack::maybe_grow(kQueryRedZone, kQuerySegment, [&]() -> QueryResult {
    const Index& index = *m_index;
    switch (selector.kind()) {
      case Selector::Kind::Elem: {
        QueryResult out;
        const std::vector<uint32_t>* kind = m_index->of_kind(selector.as<Selector::Elem>()->element);
        if (kind == nullptr) return out;
        for (uint32_t i : *kind) {
          if (selector.matches(index.elems[i].first)) out.push(index.elems[i].first);
        }
        return out;
      }
      case Selector::Kind::Location: {
        if (const auto* entry = index.entry(*selector.as<Location>())) return QueryResult{entry->first};
        return {};
      }
      case Selector::Kind::Label: {
        QueryResult out;
        auto it = index.labels.find(*selector.as<Label>());
        if (it == index.labels.end()) return out;
        out.reserve(it->second.size());
        for (size_t i : it->second) out.push(index.elems[i].first);
        return out;
      }
      case Selector::Kind::Regex:
      case Selector::Kind::Can: return {};
      case Selector::Kind::Or: {
        // Union of the members. Lists at 3, 7 and 1, 7 are gathered as 3, 7, 1, 7, sorted to 1, 3,
        // 7, 7 and reduced to 1, 3, 7. The sort has to come first, as `unique` drops only
        // neighbouring duplicates.
        const std::vector<Selector>& members = *selector.as<Selector::Or>()->selectors;
        std::vector<size_t> indices =
            element_positions(index, members.size(), [&](size_t i) { return query(members[i]); });
        std::sort(indices.begin(), indices.end());
        indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
        QueryResult out;
        out.reserve(indices.size());
        for (size_t i : indices) {
          // `kNoIndex` marks an element this index doesn't know and is no valid subscript into
          // `elems`.
          if (i != kNoIndex) out.push(index.elems[i].first);
        }
        return out;
      }
      case Selector::Kind::And: {
        std::vector<QueryResult> parts;
        for (const Selector& member : *selector.as<Selector::And>()->selectors) parts.push_back(query(member));
        // An `And` without members selects nothing. Without this return, `min_element` would give
        // the end iterator, which is dereferenced below.
        if (parts.empty()) return {};
        // Only elements of the shortest list can be in the intersection, so that list is walked
        // and the others are searched. With lists of 1000 and 3 elements this takes 3 binary
        // searches instead of 1000.
        auto shortest = std::min_element(parts.begin(), parts.end(),
                                         [](const QueryResult& a, const QueryResult& b) { return a.size() < b.size(); });
        QueryResult base = std::move(*shortest);
        // The moved-from list must leave `parts`, or the membership test below would search it
        // too. The move comes first because `erase` invalidates the iterator.
        parts.erase(shortest);
        QueryResult out;
        for (const Content& c : base.as_slice()) {
          const size_t i = index.index_of_content(c);
          bool everywhere = std::all_of(parts.begin(), parts.end(),
                                        [&](const QueryResult& other) { return ordered_search(index, other, i).found; });
          if (everywhere) out.push(c);
        }
        return out;
      }
      case Selector::Kind::Before: {
        const Selector::Before& before = *selector.as<Selector::Before>();
        QueryResult list = query(*before.selector);
        std::optional<Content> end = query_first(*before.end);
        // With no boundary in the document, nothing is cut off.
        if (!end) return list;
        OrderedSearch at = ordered_search(index, list, index.index_of_content(*end));
        // For a list at 2, 5, 9 and an end at 5, inclusive splits at 2 and keeps 2 and 5,
        // exclusive splits at 1 and keeps 2. An end at 6 isn't in the list, so both keep 2 and 5.
        const size_t split = at.found && before.inclusive ? at.pos + 1 : at.pos;
        return result_slice(list, 0, split);
      }
      case Selector::Kind::After: {
        const Selector::After& after = *selector.as<Selector::After>();
        QueryResult list = query(*after.selector);
        std::optional<Content> start = query_first(*after.start);
        if (!start) return list;
        OrderedSearch at = ordered_search(index, list, index.index_of_content(*start));
        // Mirror image of `Before`: for a list at 2, 5, 9 and a start at 5, inclusive keeps 5 and
        // 9, while exclusive skips one further and keeps 9.
        const size_t split = at.found && !after.inclusive ? at.pos + 1 : at.pos;
        return result_slice(list, split, list.size());
      }
      case Selector::Kind::Within: {
        const Selector::Within& within = *selector.as<Selector::Within>();
        QueryResult list = query(*within.selector);
        QueryResult ancestors = query(*within.ancestor);
        QueryResult out;
        // First list position not yet dealt with. Nested ancestors have overlapping spans, and
        // this keeps an element inside both from being output twice.
        size_t bound = 0;
        for (const Content& ancestor : ancestors.as_slice()) {
          size_t start = kNoIndex;
          size_t end = kNoIndex;
          if (const std::optional<ElemSpan> span = index.span(*ancestor.header().location)) {
            start = span->index;
            end = span->end;
          }
          OrderedSearch at = ordered_search(index, list, start);
          // The ancestor itself is not within itself, so a match at `start` is skipped, and `end`
          // is exclusive. For a span from 2 to 6 and a list at 2, 4, 6, `lower` is 1 and `upper`
          // is 2, which leaves only 4.
          const size_t lower = at.found ? at.pos + 1 : at.pos;
          const size_t upper = ordered_search(index, list, end).pos;
          if (upper < lower) continue;
          // Say the list is at 3, 5, 8, with an outer span from 2 to 10 and an inner one from 4 to
          // 6. The outer takes all three and sets `bound` to 3; the inner range of 1 to 2 is then
          // raised to 3 to 3 and adds nothing.
          const size_t from = std::max(lower, bound);
          const size_t to = std::max(upper, bound);
          if (to > from) out.extend(list.as_slice().subspan(from, to - from));
          bound = to;
        }
        return out;
      }
    }
    return {};
  });
  t_query_depth--;
  if (cached_here) m_index->queries.insert(hash, result);
  return result;
}

// Locations and labels are looked up directly, without building or caching a list. Other selectors
// run the full query, whose first element is the earliest in the document.
std::optional<Content> PagedIntrospector::query_first(const Selector& selector) const {
  if (const Location* location = selector.as<Location>()) {
    if (const auto* entry = m_index->entry(*location)) return entry->first;
    return std::nullopt;
  }
  if (const Label* label = selector.as<Label>()) {
    auto it = m_index->labels.find(*label);
    if (it == m_index->labels.end() || it->second.empty()) return std::nullopt;
    // The smallest position belongs to the earliest element carrying the label.
    return m_index->elems[*std::min_element(it->second.begin(), it->second.end())].first;
  }
  QueryResult all = query(selector);
  if (all.empty()) return std::nullopt;
  return all[0];
}

// Succeeds only on exactly one match. A location names at most one element, so its only error is
// absence; labels go through `query_label`, whose messages are built from the label.
MessageResult<Content> PagedIntrospector::query_unique(const Selector& selector) const {
  if (const Location* location = selector.as<Location>()) {
    if (const auto* entry = m_index->entry(*location)) return entry->first;
    return Err(SharedString("element does not exist in the document"));
  }
  if (const Label* label = selector.as<Label>()) {
    MessageResult<const Content*> found = query_label(*label);
    if (found.is_err()) return Err(found.release_error());
    // The first star takes the pointer out of the result, the second the element, which is
    // returned as a `Content` of its own and not as a pointer into the index.
    return **found;
  }
  QueryResult all = query(selector);
  if (all.size() == 1) return all[0];
  if (all.empty()) return Err(SharedString("selector does not match any element"));
  return Err(SharedString("selector matches multiple elements"));
}

// The returned pointer refers into the index's `elems`, so it must not be kept beyond the life of
// the index. A label that is absent and one with an empty list are both reported as missing.
MessageResult<const Content*> PagedIntrospector::query_label(Label label) const {
  auto it = m_index->labels.find(label);
  const size_t count = it == m_index->labels.end() ? 0 : it->second.size();
  if (count == 0) return Err(label_missing_message(label));
  if (count > 1) return Err(label_repeated_message(label));
  return &m_index->elems[it->second[0]].first;
}

size_t PagedIntrospector::query_count_before(const Selector& selector, Location end) const {
  return count_before_in(query(selector), end);
}

size_t PagedIntrospector::query_count_before_hashed(const Selector& selector, u128 selector_hash,
                                                    Location end) const {
  return count_before_in(query_hashed(selector, selector_hash), end);
}

// Counts the list elements up to and including the one at `end`. For a list at 2, 5, 9, an end at
// 5 gives 2, as does an end at 6, and an end at 1 gives 0.
size_t PagedIntrospector::count_before_in(const QueryResult& list, Location end) const {
  const size_t i = m_index->index_of(end);
  // A location the index doesn't know sets no limit, so the whole list is counted.
  if (i == kNoIndex) return list.size();
  OrderedSearch at = ordered_search(*m_index, list, i);
  return at.found ? at.pos + 1 : at.pos;
}

}  // namespace runel
