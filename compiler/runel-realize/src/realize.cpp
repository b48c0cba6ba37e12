/*
 * Flattens a content tree into a list of content and style pairs. realize builds one RealizeState,
 * and realize_content walks the tree with it, calling itself for nested and rewritten content.
 * Each piece goes through mode rules, show rules, sequence and style unfolding, grouping and
 * filtering in that order, and the first step that handles it ends its turn; what is left lands in
 * the sink. Groups still open after the walk are closed last. The sink holds pointers, so content
 * made on the way is stored in the arenas, which must outlive the returned pairs.
 */
#include "runel/realize/realize.h"

#include <array>
#include <cstdint>
#include <utility>

#include "runel/library/engine/routines.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/foundations/styled.h"
#include "runel/library/gen/foundations/symbol.gen.h"
#include "runel/library/gen/foundations/target.gen.h"
#include "runel/library/gen/html/html.gen.h"
#include "runel/library/gen/layout/spacing.gen.h"
#include "runel/library/gen/math/equation.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/gen/text/space.gen.h"
#include "runel/library/gen/text/text.gen.h"
#include "runel/library/introspection/tag.h"
#include "runel/timing/timing.h"
#include "runel/utils/stack.h"
#include "spaces.h"
#include "state.h"

namespace runel {

namespace realization {

namespace {

// Content nests as deep as markup allows; deep sequences and styles move to a fresh stack segment.
constexpr size_t kRealizeRedZone = (size_t{128} << 10) * stack::kScale;
// Size of a fresh segment: 4 MiB against the 128 KiB red zone, so 32 times as large, with both
// multiplied by the same scale.
constexpr size_t kRealizeSegment = (size_t{4} << 20) * stack::kScale;

const GroupRule* const kDocumentRules[] = {&kTextualRule, &kParagraphRule, &kCitationsRule,
                                           &kListRule,    &kEnumRule,      &kTermsRule};
const GroupRule* const kParagraphRules[] = {&kTextualRule, &kCitationsRule, &kListRule, &kEnumRule, &kTermsRule};
// Math has no textual rule: apply_mode_rules sends its text and symbols to apply_regex_to_single
// instead.
const GroupRule* const kMathRules[] = {&kCitationsRule, &kListRule, &kEnumRule, &kTermsRule};

// The spans point at static arrays, so a state can hold one for its whole life. Bundle mode gets
// no rules.
std::span<const GroupRule* const> rules_of(RealizeMode mode) {
  switch (mode.kind()) {
    case RealizeMode::Kind::Bundle: return {};
    case RealizeMode::Kind::Document:
    case RealizeMode::Kind::Fragment: return kDocumentRules;
    case RealizeMode::Kind::Paragraph: return kParagraphRules;
    case RealizeMode::Kind::Math: return kMathRules;
  }
  return {};
}

bool is_math_mode(const RealizeState& state) { return state.mode.is(RealizeMode::Kind::Math); }

// The attaching flag of vertical spacing: set on the element, else through the styles.
bool attaches(const Content& content, StyleChain styles) {
  const VElem& v = unpack<VElem>(content);
  // A flag set on the element wins even when it is false; the styles are asked only when it is
  // unset.
  if (v.attach) return *v.attach;
  // The flag is the first internal field, right after the element's two public ones.
  return styles.find_copy<bool>(VElem::vtable(), 2).value_or(false);
}

// The mode-specific steps; whether they handled the content.
SourceResult<bool> apply_mode_rules(RealizeState& state, const Content& content, StyleChain styles) {
  if (is_math_mode(state)) {
    // Equations nested in math are transparent.
    if (content.is<EquationElem>()) {
      RUNEL_TRY(realize_content(state, unpack<EquationElem>(content).body, styles));
      return true;
    }
    if (content.is<SymbolElem>() || content.is<TextElem>()) return apply_regex_to_single(state, content, styles);
    return false;
  }
  // Excluding equations keeps the wrapper built here from being wrapped again when realize_content
  // meets it.
  if (elem_traits(content.vtable()).math_only && !content.is<EquationElem>()) {
    EquationElem equation;
    equation.body = content;
    Content wrapped = pack(std::move(equation)).spanned(content.span());
    // The local would be gone when the sink's pointer to it is read, so it moves to the arena
    // first.
    RUNEL_TRY(realize_content(state, arena_store(state, std::move(wrapped)), styles));
    return true;
  }
  if (content.is<SymbolElem>()) {
    Content text = TextElem::packed(unpack<SymbolElem>(content).text).spanned(content.span());
    // The text is a new element and would otherwise lose the symbol's label.
    if (content.header().label) text.set_label(*content.header().label);
    RUNEL_TRY(realize_content(state, arena_store(state, std::move(text)), styles));
    return true;
  }
  return false;
}

// Whether the filter rules drop the content: spaces and paragraph breaks only delimit groups, and
// attaching spacing survives only right after a paragraph.
bool filter_drops(RealizeState& state, const Content& content, StyleChain styles) {
  // These two modes keep their spaces here; realize prunes them once everything is in the sink.
  if (state.mode.is(RealizeMode::Kind::Paragraph) || is_math_mode(state)) return false;
  if (content.is<SpaceElem>()) return true;
  if (content.is<ParbreakElem>()) {
    state.attach_allowed = false;
    state.saw_paragraph_break = true;
    return true;
  }
  if (content.is<VElem>() && !state.attach_allowed && attaches(content, styles)) return true;
  // Only a paragraph allows attaching spacing next. After a paragraph and two attaching spacings,
  // the first is kept and clears the flag, so the second is dropped.
  state.attach_allowed = content.is<ParElem>();
  return false;
}

SourceResult<void> realize_content_impl(RealizeState& state, const Content& content, StyleChain styles) {
  // Tags skip every rule and leave attach_allowed alone, so one between a paragraph and its
  // spacing does not cost the spacing its place.
  if (is_tag(content)) {
    note_tag(state, content);
    state.sink.emplace_back(&content, styles);
    return {};
  }
  // True means the content, or what replaced it, has been dealt with; going on would emit it
  // twice.
  if (RUNEL_TRY(apply_mode_rules(state, content, styles))) return {};
  if (RUNEL_TRY(apply_show_rules(state, content, styles))) return {};
  if (content.is<SequenceElem>()) {
    return realize_children(state, unpack<SequenceElem>(content).children, styles, &content);
  }
  if (content.is<StyledElem>()) {
    const StyledElem& styled = unpack<StyledElem>(content);
    return realize_styled(state, styled.child, styled.styles, styles);
  }
  // Grouping comes before the filter, so that a group can still take spaces and breaks the filter
  // would drop.
  if (RUNEL_TRY(apply_grouping_rules(state, content, styles))) return {};
  if (filter_drops(state, content, styles)) return {};
  state.sink.emplace_back(&content, styles);
  return {};
}

// Step 4 of the entry: the groups still open at the end.
SourceResult<void> close_all_groups(RealizeState& state) {
  for (size_t closings = 0;;) {
    // Tested before each closing, because an inline fragment must keep its content as it is
    // instead of having its paragraph group closed.
    if (inline_fragment_test(state)) {
      *state.mode.shape() = FragmentShape::Inline;
      // The group is dropped without running its rule, which leaves its children in the sink.
      state.open--;
      prune_spaces(state.sink, 0);
      return {};
    }
    if (!state.is_open()) return {};
    RUNEL_TRY(close_innermost_group(state));
    // Bounds the loop, since is_open is asked afresh after every closing.
    if (++closings >= kMaxGroupClosings) return Err(grouping_depth_exceeded(Span::detached()));
  }
}

}  // namespace

namespace {

// What realization remembers of an element kind. Kinds are few and their descriptors static, so a
// small direct-mapped cache per thread nearly always hits.
struct KindSlot {
  const ContentVtable* kind = nullptr;
  ElemTraits traits;
  // Whether `map` has a rule of the kind for any target.
  const NativeRuleMap* map = nullptr;
  // Holds only for the pair of `kind` and `map` in this slot.
  bool any_rule = false;
};

// The reference is good until the next call on this thread, which may refill the slot for another
// kind.
KindSlot& kind_slot(const ContentVtable& vtable) {
  constexpr size_t kSlots = 64;
  thread_local std::array<KindSlot, kSlots> t_slots{};
  // Descriptors at 0x1000 and 0x1400 give 256 and 320, both slot 0, so they evict each other; the
  // full address is compared next.
  KindSlot& slot = t_slots[(reinterpret_cast<uintptr_t>(&vtable) >> 4) % kSlots];
  if (slot.kind != &vtable) {
    Element elem(vtable);
    auto table = [&](Capability capability) {
      return vtable.capability ? vtable.capability(type_id_of(capability)) : nullptr;
    };
    slot.traits.show_set = static_cast<const ShowSetImpl*>(table(Capability::ShowSet));
    slot.traits.synthesize = static_cast<const SynthesizeImpl*>(table(Capability::Synthesize));
    slot.traits.math_only = elem.can(Capability::MathOnly);
    slot.traits.locatable = elem.can(Capability::Locatable);
    slot.traits.tagged = elem.can(capabilities::kTagged);
    // any_rule still describes the kind that was here before; clearing the map makes native_rule
    // work it out again.
    slot.map = nullptr;
    slot.kind = &vtable;
  }
  return slot;
}

}  // namespace

ElemTraits elem_traits(const ContentVtable& vtable) { return kind_slot(vtable).traits; }

std::optional<NativeShowRule> native_rule(const NativeRuleMap& map, const Content& content, StyleChain styles) {
  KindSlot& slot = kind_slot(content.vtable());
  // Maps are told apart by address alone, so a map needs its rules in place before its first
  // lookup.
  if (slot.map != &map) {
    slot.any_rule =
        map.get(Target::Paged, content) || map.get(Target::Html, content) || map.get(Target::Bundle, content);
    slot.map = &map;
  }
  // Spares kinds without any rule the search for the target through the styles.
  if (!slot.any_rule) return std::nullopt;
  return map.get(TargetElem::get_target(styles), content);
}

bool RealizeState::rules_include(const GroupRule& rule) const {
  for (const GroupRule* r : rules) {
    if (r == &rule) return true;
  }
  return false;
}

Diagnostics grouping_depth_exceeded(Span span) {
  return Diagnostics{CompilerDiagnostic::error_at_str(span, "maximum grouping depth exceeded")};
}

const Content& arena_store(RealizeState& state, Content content) { return state.arenas.store(std::move(content)); }

// Recursion into children and rewritten content passes through here, so the remaining stack is
// checked at each level.
SourceResult<void> realize_content(RealizeState& state, const Content& content, StyleChain styles) {
  return stack::maybe_grow(kRealizeRedZone, kRealizeSegment,
                           [&]() -> SourceResult<void> { return realize_content_impl(state, content, styles); });
}

bool inline_fragment_test(const RealizeState& state) {
  if (!state.mode.is(RealizeMode::Kind::Fragment) || state.saw_paragraph_break) return false;
  // The paragraph must be the only open group, and the loop below accepts nothing but tags and
  // HTML elements before its start.
  if (state.open != 1 || state.groups[0].rule != &kParagraphRule) return false;
  for (size_t i = 0; i < state.groups[0].start; i++) {
    const Content& content = *state.sink[i].first;
    // HTML elements that paragraphs would not take stand outside them; none is taken until the
    // HTML target has its tag table.
    if (!is_tag(content) && !content.is<HtmlElem>()) return false;
  }
  return true;
}

}  // namespace realization

SourceResult<RealizedPairs> realize(RealizeMode mode, Engine& engine, SplitLocator& locator, RealizeArenas& arenas,
                                    const Content& content, StyleChain styles) {
  TimingScope scope("realize");
  realization::RealizeState state{mode, &engine, locator, arenas, {}, realization::rules_of(mode)};
  // Segment caching in realize_children starts only while this is set, so other modes realize
  // their children directly.
  state.outside = mode.is(RealizeMode::Kind::Document);
  RUNEL_TRY(realization::realize_content(state, content, styles));
  RUNEL_TRY(realization::close_all_groups(state));
  if (mode.is(RealizeMode::Kind::Paragraph) || mode.is(RealizeMode::Kind::Math)) {
    realization::prune_spaces(state.sink, 0);
  }
  // A member is not moved implicitly on return; without the move the whole list would be copied.
  return std::move(state.sink);
}

const Routines& realize_routines() {
  static const Routines routines{.realize = realize};
  return routines;
}

}  // namespace runel
