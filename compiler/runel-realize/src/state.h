// The state that the parts of one realization share, and the entries by which they call each
// other. Private to the package.
//
// A RealizeState lives for one call of `realize` on one thread. The sink holds the output so far;
// open groups are stretches at its end that a grouping rule will replace by a container.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "runel/library/diag.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/realize_mode.h"
#include "runel/library/foundations/capability_tables.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/element.h"
#include "runel/library/foundations/native_rule.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/introspection/split_locator.h"

namespace runel::realization {

struct RealizeState;
struct SegmentLog;

// What a grouping rule thinks of one content value.
enum class GroupClass : uint8_t {
  Member = 0,     // belongs; opens a group when none of the rule is open
  Tolerated = 1,  // may stand inside but opens nothing
  Apart = 2,      // may stand inside, taken out again when the group is finished
  Outside = 3,    // closes the group
};

struct GroupRule {
  GroupClass (*classify)(const Content& content);
  // Whether styles of this element close the group.
  bool (*interrupt)(const ContentVtable& element);
  // Replaces the sink's pairs from `start` on by the group's container.
  SourceResult<void> (*finish)(RealizeState& state, size_t start);
  // A group opens inside an open one only with a higher priority.
  uint8_t priority;
  // Whether the group keeps the introspection tags at its edges; otherwise they are realized
  // after the container.
  bool with_tags;
};

struct OpenGroup {
  size_t start = 0;
  const GroupRule* rule = nullptr;
  // Nothing more may join (styles interrupted an inline fragment's only group).
  bool interrupted = false;
  bool has_apart = false;
};

// Groups open only inside groups of strictly higher priority, and priorities run 1 to 3.
inline constexpr size_t kMaxOpenGroups = 3;
// Closings in one loop before realization gives up on show and grouping rules feeding each other.
inline constexpr size_t kMaxGroupClosings = 513;

struct RealizeState {
  RealizeMode mode;
  Engine* engine;
  SplitLocator& locator;
  RealizeArenas& arenas;
  RealizedPairs sink;
  std::span<const GroupRule* const> rules;
  std::array<OpenGroup, kMaxOpenGroups> groups{};
  size_t open = 0;
  // Styles met now stand outside every container and show rule.
  bool outside = false;
  // Attaching vertical spacing may survive: the last kept pair was a paragraph.
  bool attach_allowed = false;
  bool saw_paragraph_break = false;
  // A container a finisher just built, held by its arena slot alone and realized next: its
  // preparation may take the box over rather than copy it.
  Content* handed_over = nullptr;
  // Set while a memoised segment of the document is realized on its own: what that segment asked
  // of the locator and the document information, and the tags it made (segments.cpp).
  SegmentLog* segment = nullptr;

  bool is_open() const { return open > 0; }
  OpenGroup& innermost() { return groups[open - 1]; }
  bool rules_include(const GroupRule& rule) const;
};

// What realization asks of an element kind's capabilities, looked up once per kind and thread:
// capability queries go through the kind's table by type identity, and realization asks them of
// every content it meets.
struct ElemTraits {
  const ShowSetImpl* show_set = nullptr;
  const SynthesizeImpl* synthesize = nullptr;
  bool math_only = false;
  bool locatable = false;
  bool tagged = false;
};
ElemTraits elem_traits(const ContentVtable& vtable);
// The map's rule for the content on the target its styles name; the target is read from the styles
// only for kinds that have a rule at all.
std::optional<NativeShowRule> native_rule(const NativeRuleMap& map, const Content& content, StyleChain styles);

// The children of a sequence, each realized in turn; at the top of a document in memoised
// segments where unchanged stretches are taken from the last realization. `sequence` holds the
// children when the caller has it: their hashes are then kept for the next realization of it.
SourceResult<void> realize_children(RealizeState& state, std::span<const Content> children, StyleChain styles,
                                    const Content* sequence = nullptr);
// The location of an element being prepared, noted by the segment being realized.
Location next_element_location(RealizeState& state, u128 key, Span span);
// Hands document and text set rules at the document's top to its information.
void populate_info(RealizeState& state, const Styles& local, bool locale);
// Notes a tag that enters the sink.
void note_tag(RealizeState& state, const Content& tag);
// Notes styles that become a link of the chains of pairs.
void note_link(RealizeState& state, const Styles& local);

// The error of a loop that closed too many groups.
Diagnostics grouping_depth_exceeded(Span span);

// Realizes one content value into the sink.
SourceResult<void> realize_content(RealizeState& state, const Content& content, StyleChain styles);
// Keeps the content in the arenas, so that pairs may point at it.
const Content& arena_store(RealizeState& state, Content content);

// Show rules and element preparation; whether the content was handled.
SourceResult<bool> apply_show_rules(RealizeState& state, const Content& content, StyleChain styles);

// The content under its local styles on top of `outer`, with the set-rule checks.
SourceResult<void> realize_styled(RealizeState& state, const Content& content, const Styles& local, StyleChain outer);
SourceResult<void> realize_styled_owned(RealizeState& state, const Content& content, Styles local, StyleChain outer);

// Grouping: whether the content was taken into a group.
SourceResult<bool> apply_grouping_rules(RealizeState& state, const Content& content, StyleChain styles);
SourceResult<void> close_innermost_group(RealizeState& state);
// Closes the groups that styles of the element interrupt.
SourceResult<void> interrupt_groups(RealizeState& state, const ContentVtable& element);
// A fragment whose whole content is one open paragraph group stays a loose run of inline items.
bool inline_fragment_test(const RealizeState& state);

// The rules, in the order the modes list them.
extern const GroupRule kTextualRule;
extern const GroupRule kParagraphRule;
extern const GroupRule kCitationsRule;
extern const GroupRule kListRule;
extern const GroupRule kEnumRule;
extern const GroupRule kTermsRule;

// The finishers.
SourceResult<void> finish_text_run(RealizeState& state, size_t start);
SourceResult<void> close_paragraph(RealizeState& state, size_t start);
SourceResult<void> close_citations(RealizeState& state, size_t start);
SourceResult<void> close_list(RealizeState& state, size_t start);
SourceResult<void> close_enumeration(RealizeState& state, size_t start);
SourceResult<void> close_terms(RealizeState& state, size_t start);

// In math, a text or symbol element searched on its own; whether a rule matched and was applied.
SourceResult<bool> apply_regex_to_single(RealizeState& state, const Content& content, StyleChain styles);

}  // namespace runel::realization
