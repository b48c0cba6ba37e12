// The finishers of the paragraph, citation and list rules: the group's pairs at the end of the sink
// become one container, realized under the trunk of their chains, with what lies between the trunk
// and each child kept as the child's own styles.
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/value.h"
#include "runel/library/gen/model/cite.gen.h"
#include "runel/library/gen/model/enum.gen.h"
#include "runel/library/gen/model/list.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/gen/model/terms.gen.h"
#include "spaces.h"
#include "state.h"

namespace runel::realization {

namespace {

std::span<const RealizedPair> group_pairs(const RealizeState& state, size_t start) {
  return std::span<const RealizedPair>(state.sink).subspan(start);
}

// The span of the first content that has one.
Span group_span(std::span<const RealizedPair> pairs) {
  for (const RealizedPair& pair : pairs) {
    if (!pair.first->span().is_detached()) return pair.first->span();
  }
  return Span::detached();
}

StyleChain trunk_of(std::span<const RealizedPair> pairs) {
  return StyleChain::trunk_from_pairs(pairs).value_or(StyleChain());
}

// Replaces the group by the container and realizes it under `trunk`.
SourceResult<void> replace_group(RealizeState& state, size_t start, Content container, Span span, StyleChain trunk) {
  state.sink.resize(start);
  Content& stored = state.arenas.content.store(std::move(container).spanned(span));
  state.handed_over = &stored;
  SourceResult<void> realized = realize_content(state, stored, trunk);
  state.handed_over = nullptr;
  return realized;
}

// The item pairs of a list group, which the trunk is taken over; in the bump arena, released
// before anything else is put there.
template <class Item>
std::span<RealizedPair> item_pairs(BumpArena& bump, std::span<const RealizedPair> pairs) {
  size_t count = 0;
  for (const RealizedPair& pair : pairs) count += pair.first->is<Item>() ? 1 : 0;
  if (count == 0) return {};
  auto* items = static_cast<RealizedPair*>(bump.alloc(count * sizeof(RealizedPair), alignof(RealizedPair)));
  size_t i = 0;
  for (const RealizedPair& pair : pairs) {
    if (pair.first->is<Item>()) new (items + i++) RealizedPair(pair);
  }
  return {items, count};
}

bool is_tight(std::span<const RealizedPair> pairs) {
  for (const RealizedPair& pair : pairs) {
    if (pair.first->is<ParbreakElem>()) return false;
  }
  return true;
}

// An item with the styles between the list and itself folded into its body (term and description
// for term items), so that they stay on the item and not on the list. The item stays packed so
// that it keeps the location and label it was given.
template <class Item>
Packed<Item> styled_body_item(const Content& content, Styles styles) {
  Packed<Item> item = *Packed<Item>::from(content);
  // Nothing to fold in: the item as it is, without copying its box.
  if (!styles.empty()) item.get_mut().body.style_in_place(std::move(styles));
  return item;
}

Packed<TermItem> styled_term_item(const Content& content, Styles styles) {
  Packed<TermItem> item = *Packed<TermItem>::from(content);
  // Nothing to fold in: the item as it is, without copying its box.
  if (styles.empty()) return item;
  TermItem& fields = item.get_mut();
  fields.term.style_in_place(styles);
  fields.description.style_in_place(std::move(styles));
  return item;
}

// A list of the item kind: the items styled with what lies between the trunk and each of them;
// spaces and paragraph breaks between them only decide whether the list is tight.
template <class Container, class Item, class Styled>
SourceResult<void> close_items(RealizeState& state, size_t start, Styled style_item) {
  std::span<const RealizedPair> pairs = group_pairs(state, start);
  Span span = group_span(pairs);
  std::span<RealizedPair> items = item_pairs<Item>(state.arenas.bump, pairs);
  StyleChain trunk = trunk_of(items);
  size_t depth = trunk.depth();
  Container list;
  list.tight = is_tight(pairs);
  list.children.reserve(items.size());
  for (const RealizedPair& item : items) list.children.push_back(style_item(*item.first, item.second.suffix(depth)));
  state.arenas.bump.release_span(items);
  return replace_group(state, start, pack(std::move(list)), span, trunk);
}

}  // namespace

SourceResult<void> close_paragraph(RealizeState& state, size_t start) {
  prune_spaces(state.sink, start);
  std::span<const RealizedPair> pairs = group_pairs(state, start);
  Span span = group_span(pairs);
  StyleChain trunk = trunk_of(pairs);
  size_t depth = trunk.depth();

  std::vector<Content> children;
  children.reserve(pairs.size());
  for (size_t i = 0; i < pairs.size();) {
    size_t j = i + 1;
    while (j < pairs.size() && pairs[j].second.same_link(pairs[i].second)) j++;
    Styles suffix = pairs[i].second.suffix(depth);
    if (suffix.empty()) {
      for (size_t k = i; k < j; k++) children.push_back(*pairs[k].first);
    } else if (j - i == 1) {
      children.push_back(Content(*pairs[i].first).styled_with_map(std::move(suffix)));
    } else {
      std::vector<Content> run;
      run.reserve(j - i);
      for (size_t k = i; k < j; k++) run.push_back(*pairs[k].first);
      children.push_back(Content::sequence(std::move(run)).styled_with_map(std::move(suffix)));
    }
    i = j;
  }

  ParElem par;
  par.body = Content::sequence(std::move(children));
  return replace_group(state, start, pack(std::move(par)), span, trunk);
}

SourceResult<void> close_citations(RealizeState& state, size_t start) {
  std::span<const RealizedPair> pairs = group_pairs(state, start);
  Span span = group_span(pairs);
  StyleChain chain = pairs.front().second;
  std::vector<Content> children;
  children.reserve(pairs.size());
  for (const RealizedPair& pair : pairs) children.push_back(*pair.first);
  CiteGroup group;
  group.children = std::move(children);
  return replace_group(state, start, pack(std::move(group)), span, chain);
}

SourceResult<void> close_list(RealizeState& state, size_t start) {
  return close_items<ListElem, ListItem>(state, start, styled_body_item<ListItem>);
}

SourceResult<void> close_enumeration(RealizeState& state, size_t start) {
  return close_items<EnumElem, EnumItem>(state, start, styled_body_item<EnumItem>);
}

SourceResult<void> close_terms(RealizeState& state, size_t start) {
  return close_items<TermsElem, TermItem>(state, start, styled_term_item);
}

}  // namespace runel::realization
