// Grouping: the rules that gather loose items into paragraphs, lists, term lists, citation groups
// and text runs while they arrive in the sink, and the closing of groups with the introspection
// tags at their edges.
#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "runel/library/foundations/packed.h"
#include "runel/library/gen/html/html.gen.h"
#include "runel/library/gen/layout/align.gen.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/layout/spacing.gen.h"
#include "runel/library/gen/model/cite.gen.h"
#include "runel/library/gen/model/enum.gen.h"
#include "runel/library/gen/model/list.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/gen/model/terms.gen.h"
#include "runel/library/gen/text/linebreak.gen.h"
#include "runel/library/gen/text/smartquote.gen.h"
#include "runel/library/gen/text/space.gen.h"
#include "runel/library/gen/text/text.gen.h"
#include "runel/library/html/tag_categories.h"
#include "runel/library/introspection/tag.h"
#include "state.h"

namespace runel::realization {

namespace {

// Whether the HTML target groups the element into paragraphs, as a phrasing element.
bool html_groups_into_pars(const Content& c) { return html::tag::should_group_into_pars(unpack<HtmlElem>(c).tag); }

// Only a Member can open a group or mark its end. A Tolerated space joins a run that is already
// open, and spaces left after the last Member are realized again behind the finished run.
GroupClass classify_textual(const Content& c) {
  if (c.is<TextElem>() || c.is<LinebreakElem>() || c.is<SmartQuoteElem>()) return GroupClass::Member;
  if (c.is<SpaceElem>()) return GroupClass::Tolerated;
  return GroupClass::Outside;
}

GroupClass classify_paragraph(const Content& c) {
  if (c.is<TextElem>() || c.is<HElem>() || c.is<LinebreakElem>() || c.is<SmartQuoteElem>() || c.is<BoxElem>() ||
      c.is<InlineElem>()) {
    return GroupClass::Member;
  }
  // Apart keeps the element among the group's pairs without closing the group;
  // close_innermost_group later splits the group around it.
  if (c.is<HtmlElem>()) return html_groups_into_pars(c) ? GroupClass::Member : GroupClass::Apart;
  if (c.is<SpaceElem>()) return GroupClass::Tolerated;
  return GroupClass::Outside;
}

GroupClass classify_citations(const Content& c) {
  if (c.is<CiteElem>()) return GroupClass::Member;
  if (c.is<SpaceElem>()) return GroupClass::Tolerated;
  return GroupClass::Outside;
}

template <class Item>
GroupClass classify_items(const Content& c) {
  if (c.is<Item>()) return GroupClass::Member;
  // A paragraph break does not end the list, so items with breaks between them share one
  // container, which the finisher marks as not tight. A break after the last item is cut off
  // before the finisher looks, and so leaves the list tight.
  if (c.is<SpaceElem>() || c.is<ParbreakElem>()) return GroupClass::Tolerated;
  return GroupClass::Outside;
}

bool interrupt_always(const ContentVtable&) { return true; }
// Element types are compared by the address of their vtable, so exactly the listed types match.
bool interrupt_paragraph(const ContentVtable& e) { return &e == &ParElem::vtable() || &e == &AlignElem::vtable(); }
bool interrupt_citations(const ContentVtable& e) {
  return &e == &CiteGroup::vtable() || &e == &ParElem::vtable() || &e == &AlignElem::vtable();
}
template <class List>
bool interrupt_list(const ContentVtable& e) {
  return &e == &List::vtable() || &e == &AlignElem::vtable();
}

// The start is the sink's size at the call, so the opening item must be appended afterwards; the
// other order would leave it out of its own group.
OpenGroup open_group(RealizeState& state, const GroupRule& rule) {
  return OpenGroup{state.sink.size(), &rule, false, false};
}

Location tag_location(const Content& content) { return tag_of(content).location(); }

// The locations of the tags among some pairs, in the bump arena: searched linearly while few, by
// binary search once sorted.
class LocationSet {
 public:
  // Counts first and fills second, as the arena block has a fixed size. Without tags nothing is
  // allocated and `contains` answers false.
  LocationSet(BumpArena& bump, std::span<const RealizedPair> pairs) : m_bump(bump) {
    size_t count = 0;
    for (const RealizedPair& pair : pairs) count += is_tag(*pair.first) ? 1 : 0;
    if (count == 0) return;
    m_items = {static_cast<u128*>(bump.alloc(count * sizeof(u128), alignof(u128))), count};
    size_t i = 0;
    for (const RealizedPair& pair : pairs) {
      if (is_tag(*pair.first)) m_items[i++] = tag_location(*pair.first).raw();
    }
    // Fewer than 16 locations stay in the order found, 16 to 20 get an insertion sort, and more go
    // to std::sort. `contains` must test the same bound, since a binary search over unsorted
    // locations could miss one.
    if (count < kSorted) return;
    if (count <= 20) {
      for (size_t k = 1; k < count; k++) {
        for (size_t j = k; j > 0 && m_items[j] < m_items[j - 1]; j--) std::swap(m_items[j], m_items[j - 1]);
      }
    } else {
      std::sort(m_items.begin(), m_items.end());
    }
  }
  LocationSet(const LocationSet&) = delete;
  LocationSet& operator=(const LocationSet&) = delete;
  // Sets are released in the reverse order of their making, so their space is given back.
  ~LocationSet() { m_bump.release_span(m_items); }

  bool contains(Location location) const {
    u128 raw = location.raw();
    if (m_items.size() >= kSorted) return std::binary_search(m_items.begin(), m_items.end(), raw);
    return std::find(m_items.begin(), m_items.end(), raw) != m_items.end();
  }

 private:
  static constexpr size_t kSorted = 16;

  BumpArena& m_bump;
  std::span<u128> m_items;
};

// Stops at the first failure. The pairs must not be a view into the sink, which changes while they
// are realized; callers pass arena copies.
SourceResult<void> revisit(RealizeState& state, std::span<const RealizedPair> pairs) {
  for (const RealizedPair& pair : pairs) RUNEL_TRY(realize_content(state, *pair.first, pair.second));
  return {};
}

// Finishes the group of `rule` that starts at `start`, with the tags at its edges moved in or out.
SourceResult<void> finish_with_tags(RealizeState& state, const GroupRule& rule, size_t start) {
  RealizedPairs& sink = state.sink;
  // Becomes one past the last Member. With start 2 and text, space, text, space, tag from there
  // on, the end is 5, and the last space and the tag lie outside the group.
  size_t end = start;
  for (size_t i = sink.size(); i > start; i--) {
    if (rule.classify(*sink[i - 1].first) == GroupClass::Member) {
      end = i;
      break;
    }
  }

  if (rule.with_tags) {
    if (&rule == &kParagraphRule) {
      // Trailing spaces of a paragraph are dropped; the tags after them remain.
      auto tail_begin = sink.begin() + static_cast<std::ptrdiff_t>(end);
      sink.erase(std::remove_if(tail_begin, sink.end(), [](const RealizedPair& p) { return p.first->is<SpaceElem>(); }),
                 sink.end());
    }
    size_t before_start = start;
    while (before_start > 0 && is_tag(*sink[before_start - 1].first)) before_start--;
    size_t after_end = end;
    while (after_end < sink.size() && is_tag(*sink[after_end].first)) after_end++;
    // Mostly no tag stands at either edge, and then there is nothing to look up.
    if (before_start < start || after_end > end) {
      std::span<const RealizedPair> pairs(sink);
      // The three sets describe the edges before either moves. Take start tags A and B, a text,
      // then the end tag of B: A finds no partner and stays in front, B is found in `after` and
      // moves the start onto itself, and its end tag is found in `before` and moves the end past
      // itself.
      LocationSet inside(state.arenas.bump, pairs.subspan(start, end - start));
      LocationSet before(state.arenas.bump, pairs.subspan(before_start, start - before_start));
      LocationSet after(state.arenas.bump, pairs.subspan(end, after_end - end));
      // The start tag of an element ending inside, the end tag of one starting inside, and the
      // tags of one enclosing the whole group come along.
      for (size_t i = before_start; i < start; i++) {
        Location loc = tag_location(*sink[i].first);
        if (inside.contains(loc) || after.contains(loc)) {
          // The outermost match decides. Tags between it and the group come along even when
          // unmatched, because a group is one unbroken range of the sink.
          start = i;
          break;
        }
      }
      for (size_t i = after_end; i > end; i--) {
        Location loc = tag_location(*sink[i - 1].first);
        if (inside.contains(loc) || before.contains(loc)) {
          end = i;
          break;
        }
      }
    }
  }

  BumpArena& bump = state.arenas.bump;
  // Finishers take everything from `start` to the end of the sink as the group and replace it by
  // the container, so what follows the group has to be moved out first.
  std::span<RealizedPair> tail = bump.copy_span<RealizedPair>(std::span(sink).subspan(end));
  sink.resize(end);

  std::span<RealizedPair> tags;
  // The list finishers would drop tags and the citation finisher would take them as children, so
  // they are pulled out and realized after the container: item, tag, item becomes item, item here.
  if (!rule.with_tags) {
    size_t count = 0;
    for (size_t i = start; i < end; i++) count += is_tag(*sink[i].first) ? 1 : 0;
    if (count > 0) {
      tags = {static_cast<RealizedPair*>(bump.alloc(count * sizeof(RealizedPair), alignof(RealizedPair))), count};
      size_t t = 0;
      size_t k = start;
      for (size_t i = start; i < end; i++) {
        if (is_tag(*sink[i].first)) {
          tags[t++] = sink[i];
        } else {
          // `k` never passes `i`, so the pairs can be compacted in place and keep their order.
          sink[k++] = sink[i];
        }
      }
      sink.resize(k);
    }
  }

  // A group starts with a Member, so at least one pair is left here; close_citations relies on
  // that when it reads the first.
  RUNEL_TRY(rule.finish(state, start));
  RUNEL_TRY(revisit(state, tags));
  RUNEL_TRY(revisit(state, tail));
  // Released in the reverse order of allocation, as the arena works like a stack.
  bump.release_span(tags);
  bump.release_span(tail);
  return {};
}

// Whether the content joins the innermost group; appends it when it does.
bool join_innermost(RealizeState& state, const Content& content, StyleChain styles) {
  // Needs an open group. An interrupted one accepts nothing more, not even a Member, which makes
  // the caller close it.
  OpenGroup& group = state.innermost();
  GroupClass c = group.rule->classify(content);
  if (c == GroupClass::Outside || group.interrupted) return false;
  if (c == GroupClass::Apart) group.has_apart = true;
  state.sink.emplace_back(&content, styles);
  return true;
}

}  // namespace

// A group opens inside another only with a strictly higher priority: a text run (3) or a list (2)
// may stand in a paragraph (1), but a list never opens within another list's group.
const GroupRule kTextualRule{classify_textual, interrupt_always, finish_text_run, 3, true};
const GroupRule kParagraphRule{classify_paragraph, interrupt_paragraph, close_paragraph, 1, true};
const GroupRule kCitationsRule{classify_citations, interrupt_citations, close_citations, 2, false};
const GroupRule kListRule{classify_items<ListItem>, interrupt_list<ListElem>, close_list, 2, false};
const GroupRule kEnumRule{classify_items<EnumItem>, interrupt_list<EnumElem>, close_enumeration, 2, false};
const GroupRule kTermsRule{classify_items<TermItem>, interrupt_list<TermsElem>, close_terms, 2, false};

// Returns true once the content is in the sink as part of a group, and false, with nothing
// appended, when no group takes it.
SourceResult<bool> apply_grouping_rules(RealizeState& state, const Content& content, StyleChain styles) {
  const GroupRule* trigger = nullptr;
  // The first match wins, so the order of the rules matters: text is a Member for both the textual
  // and the paragraph rule.
  for (const GroupRule* rule : state.rules) {
    if (rule->classify(content) == GroupClass::Member) {
      trigger = rule;
      break;
    }
  }
  // Each pass returns or closes one group. An enumeration item arriving in an open list closes the
  // list, then opens its own group on a later pass. Closing realizes content that may open groups
  // again, so the count is bounded.
  for (size_t closings = 0;;) {
    if (!state.is_open()) {
      if (!trigger) return false;
      state.groups[state.open++] = open_group(state, *trigger);
      state.sink.emplace_back(&content, styles);
      return true;
    }
    if (trigger && trigger->priority > state.innermost().rule->priority) {
      state.groups[state.open++] = open_group(state, *trigger);
      state.sink.emplace_back(&content, styles);
      return true;
    }
    if (join_innermost(state, content, styles)) return true;
    RUNEL_TRY(close_innermost_group(state));
    if (++closings >= kMaxGroupClosings) return Err(grouping_depth_exceeded(content.span()));
  }
}

SourceResult<void> close_innermost_group(RealizeState& state) {
  // Taken by value and popped before finishing, so that the container goes to the enclosing group
  // and a newly opened group may reuse the slot.
  OpenGroup group = state.groups[--state.open];
  if (!group.has_apart) return finish_with_tags(state, *group.rule, group.start);

  // Apart items are realized again outside the group; the stretches between them form groups of
  // the same rule, from their first member on.
  BumpArena& bump = state.arenas.bump;
  std::span<RealizedPair> pairs = bump.copy_span<RealizedPair>(std::span(state.sink).subspan(group.start));
  state.sink.resize(group.start);
  auto is_apart = [&](const RealizedPair& p) { return group.rule->classify(*p.first) == GroupClass::Apart; };
  // Walks alternating runs: text, apart element, text gives a group, the element alone, and a
  // second group.
  for (size_t i = 0; i < pairs.size();) {
    size_t j = i;
    bool apart = is_apart(pairs[i]);
    while (j < pairs.size() && is_apart(pairs[j]) == apart) j++;
    std::span<RealizedPair> run = pairs.subspan(i, j - i);
    if (apart) {
      RUNEL_TRY(revisit(state, run));
    } else {
      // Leading spaces and tags cannot start a group and are realized singly; a run without any
      // Member forms no group.
      size_t first = 0;
      while (first < run.size() && group.rule->classify(*run[first].first) != GroupClass::Member) first++;
      RUNEL_TRY(revisit(state, run.subspan(0, first)));
      if (first < run.size()) {
        // Read anew for each run, because the runs before it have already left their output in the
        // sink.
        size_t start = state.sink.size();
        state.sink.insert(state.sink.end(), run.begin() + static_cast<std::ptrdiff_t>(first), run.end());
        RUNEL_TRY(finish_with_tags(state, *group.rule, start));
      }
    }
    i = j;
  }
  // Held until here because every run is a view into this copy.
  bump.release_span(pairs);
  return {};
}

}  // namespace runel::realization
