// Page run collection: the realized document cut at its page breaks.
#include <algorithm>
#include <utility>

#include "pages_parts.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/page.gen.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/introspection/tag.h"
#include "runel/utils/hash.h"

namespace runel {

namespace {

bool is_break(const RealizedPair& pair) { return pair.first->is<PagebreakElem>(); }
bool is_tag_pair(const RealizedPair& pair) { return is_tag(*pair.first); }
bool is_boundary(const RealizedPair& pair) {
  return is_break(pair) && unpack<PagebreakElem>(*pair.first).boundary.value_or(false);
}

u128 break_key(const Content& content) { return hash128(content.span().raw()); }

// Moves start tags that stay open across the breaks after `end` behind those breaks; returns the
// new end of the group before the breaks.
size_t migrate_open_tags(std::span<RealizedPair> pairs, size_t end) {
  // The range runs from the first of the tags just before `end` to the last consecutive break
  // after it.
  size_t start = end;
  while (start > 0 && is_tag_pair(pairs[start - 1])) start--;
  size_t stop = end;
  while (stop < pairs.size() && is_break(pairs[stop])) stop++;
  if (start == end || stop == end) return end;
  // An end tag's own location is in this list, so end tags never move; only start tags without
  // their end here do.
  std::vector<Location> closed;
  for (size_t i = start; i < end; i++) {
    const Tag& tag = tag_of(*pairs[i].first);
    if (const Tag::End* e = tag.as_end()) closed.push_back(e->location());
  }
  // Sorts closed tags first, breaks next and open start tags last. The stable sort keeps the order
  // within each group: start A, end A, start B, break becomes start A, end A, break, start B.
  auto key = [&](const RealizedPair& pair) {
    if (!is_tag_pair(pair)) return 0;
    Location location = tag_of(*pair.first).location();
    return std::find(closed.begin(), closed.end(), location) != closed.end() ? -1 : 1;
  };
  std::span<RealizedPair> range = pairs.subspan(start, stop - start);
  std::stable_sort(range.begin(), range.end(),
                   [&](const RealizedPair& a, const RealizedPair& b) { return key(a) < key(b); });
  size_t kept = 0;
  while (kept < range.size() && key(range[kept]) == -1) kept++;
  return start + kept;
}

}  // namespace

// `staged` means a page is still owed: at the start and after each strong break. A run with
// content settles it; weak breaks and tag-only groups leave it as it was. The pairs are reordered
// in place while tags migrate.
std::vector<PageItem> collect_page_runs(std::span<RealizedPair> pairs, SplitLocator& locator, StyleChain initial) {
  std::vector<PageItem> items;
  bool staged = true;
  while (!pairs.empty()) {
    const RealizedPair first = pairs.front();
    if (is_break(first)) {
      const PagebreakElem& elem = unpack<PagebreakElem>(*first.first);
      StyleChain styles = first.second;
      bool strong = !elem.weak_with(styles);
      // Two strong breaks in a row thus produce an empty run between them, using the styles in
      // force before this break.
      if (strong && staged) items.push_back(PageRunItem{{}, initial, locator.next_inner(break_key(*first.first))});
      if (std::optional<Parity> to = elem.to_with(styles)) {
        items.push_back(PageParityItem{*to, styles, locator.next_inner(break_key(*first.first))});
      }
      // Boundary breaks leave the styles for the following runs unchanged.
      if (!elem.boundary.value_or(false)) initial = styles;
      if (strong) staged = true;
      pairs = pairs.subspan(1);
      continue;
    }
    size_t end = 0;
    while (end < pairs.size() && !is_break(pairs[end])) end++;
    end = migrate_open_tags(pairs, end);
    // Everything in the group moved behind the breaks, so a break is now in front and the next
    // turn consumes it.
    if (end == 0) continue;
    std::span<RealizedPair> group = pairs.subspan(0, end);
    pairs = pairs.subspan(end);
    bool all_tags = std::all_of(group.begin(), group.end(), is_tag_pair);
    bool only_boundaries = std::all_of(pairs.begin(), pairs.end(), is_boundary);
    // Tags alone make no page, unless one is owed and nothing but boundary breaks follows; then
    // they go into that last run.
    if (all_tags && !(staged && only_boundaries)) {
      items.push_back(PageTagsItem{group});
      continue;
    }
    items.push_back(PageRunItem{group, initial, locator.next_inner(break_key(*first.first))});
    staged = false;
  }
  // Covers an empty document and one ending in a strong break. No element is left to take a key
  // from, so the hash of no input serves.
  if (staged) items.push_back(PageRunItem{{}, initial, locator.next_inner(StableHasher().finish128())});
  return items;
}

}  // namespace runel
