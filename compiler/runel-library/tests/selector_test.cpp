/*
 * Drives Selector from construction to resolution: checked building, casts from language values,
 * matching against content, text form, hashing, and lookup through an engine. Many tests are
 * tables run by one loop that traces the row's name, and results are flattened to strings first,
 * so the expected columns pin the exact wording of messages and text forms. Two elements defined
 * here complement the shared test note: one without capabilities, and one that has the note's name
 * but its own vtable. Bounds for before, after and within must already be LocatableSelector
 * values, so the tests convert them through a helper before building such selectors.
 */
#include "runel/library/foundations/selector.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "native_call.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/gen/foundations/selector.gen.h"
#include "runel/library/introspection/introspector.h"
#include "runel/library/introspection/location_value.h"
#include "runel/library/text/regex_value.h"
#include "stub_routines.h"
#include "test_elements.h"

namespace runel {
namespace selector_test {

using test_support::call;
using test_support::named;
using test_support::pos;

// --- Test elements

using NoteElem = testing::LevelElem;
const ContentVtable& kNote = NoteElem::vtable();

// Just its address is used: a non-null pointer is how a vtable says that an element has a
// capability, and no code here reads the value.
const char kLocatableImpl = 0;
// Grants exactly one capability. Any other id gets null, which the lookup takes as "does not have
// it".
const void* locatable_only(u128 id) { return id == type_id_of(Capability::Locatable) ? &kLocatableImpl : nullptr; }

// An element without capabilities, and a second kind that shares the note's name.
struct MarkElem {
  // Declared here and defined after kMark, because the table's entries are instantiated for the
  // complete MarkElem while this function has to return the table.
  static const ContentVtable& vtable();
  void hash(StableHasher&) const {}
  std::string debug() const { return "MarkElem"; }
};
// No capability entry is given, and that is what makes this element fail the locatable checks
// below. The name shows up in their messages, as in "mark is not locatable", and in text forms.
const ContentVtable kMark{
    .name = "mark",
    .drop = elem_entries::drop<MarkElem>,
    .clone = elem_entries::clone<MarkElem>,
    .hash = elem_entries::hash<MarkElem>,
};
const ContentVtable& MarkElem::vtable() { return kMark; }

// Differs from the note in type and vtable, not in name, so it exposes any comparison that goes by
// name. It is locatable, so it also passes a capability test and can fail nothing but an identity
// test.
struct OtherNoteElem {
  static const ContentVtable& vtable();
  void hash(StableHasher&) const {}
  std::string debug() const { return "OtherNoteElem"; }
};
const ContentVtable kOtherNote{
    .name = "note",
    .capability = locatable_only,
    .drop = elem_entries::drop<OtherNoteElem>,
    .clone = elem_entries::clone<OtherNoteElem>,
    .hash = elem_entries::hash<OtherNoteElem>,
};
const ContentVtable& OtherNoteElem::vtable() { return kOtherNote; }

// With no arguments the level stays unset, which is not the same as setting it to the default:
// a_note() and a_note(1) can answer a filter on level differently.
Content a_note(std::optional<int64_t> level = std::nullopt, Content body = Content::empty()) {
  return pack(NoteElem{level, std::move(body)});
}

// --- Helpers

Selector note_sel() { return Selector::elem(kNote); }
Selector mark_sel() { return Selector::elem(kMark); }
Label lbl(std::string_view name) { return Label::from_name(name); }
// Releases the result without looking for an error, so pass it just selectors that satisfy the
// locatable check, such as notes, labels and locations. Tests of refusals call from_selector or
// the cast directly.
LocatableSelector locatable(Selector selector) { return LocatableSelector::from_selector(std::move(selector)).release_value(); }
// The value a program has in hand when it names an element: the element's function, which the
// casts turn into an element selector.
Value fn(const ContentVtable& vtable) { return Value(Func::from(Element(vtable))); }
// The pattern must compile. One like "a*" is fine here, because it is the cast to a selector that
// refuses it, not the regex itself.
Value regex_value(std::string_view pattern) { return into_value(Regex::compile(pattern).release_value()); }

// Folds success and failure into one string so that a table needs a single expected column.
std::string outcome(const MessageResult<Selector>& result) {
  return result.is_err() ? result.error().str() : "ok";
}

// The selector a language call returned, or its first error's message.
std::string repr_or_error(const SourceResult<Value>& result) {
  // Later errors are dropped here; the test for several failed casts inspects the list itself.
  if (result.is_err()) return result.error()[0].message.str();
  // The downcast gives null when the dynamic value holds another type, so a wrong result shows up
  // as a readable mismatch instead of a null dereference.
  const Selector* selector = result->as<DynValue>().downcast<Selector>();
  return selector ? selector->repr().str() : "(not a selector)";
}

// Hashes the selector wrapped as a language value, so the tests cover the hash that a value
// holding a selector yields.
u128 stable_hash(const Selector& selector) {
  StableHasher h;
  into_value(selector).hash(h);
  return h.finish128();
}

// --- Construction and checks

TEST(Selector, TextAndRegexChecks) {
  struct Case {
    const char* name;
    MessageResult<Selector> result;
    const char* expected;
  };
  // An empty pattern also matches empty text, yet it has its own message, so that check has to
  // come before the general one. "a*" and "x|" both accept zero characters and are refused, while
  // "a+" needs at least one and passes.
  const Case cases[] = {
      {"empty text", Selector::text(""), "text selector is empty"},
      {"text", Selector::text("a.b"), "ok"},
      {"empty regex", Selector::regex(Regex::compile("").release_value()), "regex selector is empty"},
      {"matches empty", Selector::regex(Regex::compile("a*").release_value()), "regex matches empty text"},
      {"matches empty by alternation", Selector::regex(Regex::compile("x|").release_value()),
       "regex matches empty text"},
      {"non-empty", Selector::regex(Regex::compile("a+").release_value()), "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(c.result), c.expected);
  }
}

TEST(Selector, TextIsMatchedLiterally) {
  Selector text = Selector::text("a.b (c)*").release_value();
  const Regex* regex = text.as<Regex>();
  ASSERT_NE(regex, nullptr);
  EXPECT_TRUE(regex->is_match("a.b (c)*"));
  // If the text were compiled unescaped, the dot would accept this x, and the starred group would
  // accept the bare c on the next line.
  EXPECT_FALSE(regex->is_match("axb (c)*"));
  EXPECT_FALSE(regex->is_match("a.b c"));
  // The same value as the regex of the escaped pattern.
  Selector same = Selector::regex(Regex::compile(regex->pattern()).release_value()).release_value();
  EXPECT_EQ(text, same);
  EXPECT_EQ(stable_hash(text), stable_hash(same));
  EXPECT_EQ(text.repr(), same.repr());
}

TEST(Selector, TextTooLongForTheEngineFailsWithItsMessage) {
  // 4 << 20 is 4,194,304 characters, so the text itself is well below 10 MiB; it is the compiled
  // form that goes over the limit. The engine's error has to come back through the result.
  std::string huge(4 << 20, 'x');
  MessageResult<Selector> result = Selector::text(huge);
  ASSERT_TRUE(result.is_err());
  EXPECT_EQ(result.error(), "pattern too large: the compiled regex exceeds the size limit of 10 MiB");
}

TEST(Selector, OrAndListTheOthersFirst) {
  Selector a = note_sel();
  Selector b = mark_sel();
  Selector c = Selector::label(lbl("c"));
  Selector any = a.or_({b, c});
  ASSERT_NE(any.as<Selector::Or>(), nullptr);
  // The receiver goes last: a.or_({b, c}) holds b, c, a. The order is observable, since list
  // equality and the text form both depend on it.
  EXPECT_EQ(*any.as<Selector::Or>()->selectors, (std::vector<Selector>{b, c, a}));
  Selector all = a.and_({b, c});
  ASSERT_NE(all.as<Selector::And>(), nullptr);
  EXPECT_EQ(*all.as<Selector::And>()->selectors, (std::vector<Selector>{b, c, a}));

  Selector alone = a.or_({});
  // With no others the result is still an Or, holding one member, and is not collapsed to a
  // itself. It must nevertheless match just what a matches.
  EXPECT_EQ(*alone.as<Selector::Or>()->selectors, std::vector<Selector>{a});
  for (const Content& target : {a_note(), pack(MarkElem{})}) {
    EXPECT_EQ(alone.matches(target), a.matches(target));
  }
}

TEST(Selector, BoundsKeepInclusive) {
  Selector before = note_sel().before(locatable(Selector::label(lbl("end"))), true);
  EXPECT_TRUE(before.as<Selector::Before>()->inclusive);
  // The receiver becomes the selected operand and the argument the bound. In After the bound is
  // stored as start.
  EXPECT_EQ(*before.as<Selector::Before>()->selector, note_sel());
  Selector after = note_sel().after(locatable(Selector::label(lbl("start"))), false);
  EXPECT_FALSE(after.as<Selector::After>()->inclusive);
  EXPECT_EQ(*after.as<Selector::After>()->start, Selector::label(lbl("start")));
}

// --- Casts

TEST(Selector, CastsFromValues) {
  Location here(u128{42});
  struct Case {
    const char* name;
    Value value;
    std::string expected;  // the representation, or the error
  };
  // The string row shows two layers of escaping: the text a.b becomes the pattern a\.b, and
  // printing that pattern as a string literal doubles the backslash. The native function row is a
  // function value too, but has no element behind it and is therefore refused. A location prints
  // without its number.
  const Case cases[] = {
      {"selector", into_value(Selector::label(lbl("x"))), "<x>"},
      {"string", Value::str("a.b"), "regex(\"a\\\\.b\")"},
      {"empty string", Value::str(""), "text selector is empty"},
      {"element function", fn(kNote), "note"},
      {"native function", Value(Func::native(kSelectorOr)), "only element functions can be used as selectors"},
      {"label", Value(lbl("intro")), "<intro>"},
      {"regex", regex_value("a+"), "regex(\"a+\")"},
      {"regex matching empty text", regex_value("a*"), "regex matches empty text"},
      {"location", into_value(here), "location(..)"},
      {"integer", Value(int64_t{1}), "expected string, function, label, regex, location, or selector, found integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HintedResult<Selector> result = FromValue<Selector>::from_value(c.value);
    EXPECT_EQ(result.is_err() ? result.error().message().str() : result->repr().str(), c.expected);
    // castable looks at the kind of value and not at its content. The empty string, the native
    // function and the regex "a*" are castable although their conversion fails; the integer is the
    // one row whose kind is refused.
    EXPECT_EQ(Reflect<Selector>::castable(c.value), std::string_view(c.name) != "integer");
  }
}

TEST(Selector, LocatableCastChecksEveryPart) {
  Selector deep = note_sel().within(locatable(note_sel()));
  struct Case {
    const char* name;
    Value value;
    const char* expected;
  };
  // A value of a fitting kind is turned into a selector first and then checked through its parts,
  // so one bad member is enough to refuse an or. The string and regex rows get the "not locatable"
  // message even though the list of expected types names neither; the integer, which cannot become
  // a selector at all, gets that list.
  const Case cases[] = {
      {"locatable element", fn(kNote), "ok"},
      {"label", Value(lbl("x")), "ok"},
      {"location", into_value(Location(u128{1})), "ok"},
      {"nested", into_value(deep), "ok"},
      {"element without the capability", fn(kMark), "mark is not locatable"},
      {"string", Value::str("x"), "text is not locatable"},
      {"regex", regex_value("x+"), "text is not locatable"},
      {"capability", into_value(Selector::can(Capability::Locatable)), "capability is not locatable"},
      {"or member", into_value(note_sel().or_({mark_sel()})), "mark is not locatable"},
      // The operand is checked before the bound.
      {"before", into_value(Selector::elem(kMark).before(locatable(note_sel()), true)), "mark is not locatable"},
      {"integer", Value(int64_t{1}), "expected label, function, location, or selector, found integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HintedResult<LocatableSelector> result = FromValue<LocatableSelector>::from_value(c.value);
    EXPECT_EQ(result.is_err() ? result.error().message().str() : "ok", c.expected);
  }
}

TEST(Selector, ShowableCastRefusesWhatShowRulesCannotTarget) {
  Selector within = note_sel().within(locatable(note_sel()));
  struct Case {
    const char* name;
    Value value;
    const char* expected;
    size_t hints;
  };
  // Text is accepted on its own but not as a member of an or, so the check depends on where a
  // selector stands as well as on its kind. A within selector has separate wording and one hint,
  // while the other refusals carry no hint.
  const Case cases[] = {
      {"string", Value::str("x"), "ok", 0},
      {"regex", regex_value("x+"), "ok", 0},
      {"or of elements and labels", into_value(note_sel().or_({Selector::label(lbl("x"))})), "ok", 0},
      {"text inside or", into_value(note_sel().or_({Selector::text("x").release_value()})),
       "this selector cannot be used with show", 0},
      {"location", into_value(Location(u128{1})), "this selector cannot be used with show", 0},
      {"capability", into_value(Selector::can(Capability::Locatable)), "this selector cannot be used with show", 0},
      {"before", into_value(note_sel().before(locatable(note_sel()), true)), "this selector cannot be used with show",
       0},
      {"within", into_value(within), "this selector cannot currently be used with show", 1},
      {"integer", Value(int64_t{1}), "expected symbol, string, label, function, regex, or selector, found integer", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HintedResult<ShowableSelector> result = FromValue<ShowableSelector>::from_value(c.value);
    EXPECT_EQ(result.is_err() ? result.error().message().str() : "ok", c.expected);
    if (result.is_err()) {
      // Read for refused rows alone; there is no error to ask for hints when the cast succeeds.
      EXPECT_EQ(result.error().hints().size(), c.hints);
    }
  }
  // The table compares the number of hints, so the wording of the single one is checked here.
  HintedResult<ShowableSelector> refused = FromValue<ShowableSelector>::from_value(into_value(within));
  EXPECT_EQ(refused.error().hints()[0].str(), "support for this is planned for the future");
}

// --- Language functions

TEST(Selector, LanguageFunctions) {
  Value a = fn(kNote);
  // The first positional argument is the selector that the method is called on, and it goes
  // through the same cast as any other selector, which is why an element function works there.
  // Since the receiver is listed last, or(note, mark, <c>) prints as mark, <c>, note. Leaving
  // inclusive out means true, and the text form then omits it.
  const std::vector<test_support::CallCase> cases = {
      {"construct", &kSelectorConstruct, {pos(Value(lbl("x")))}, "<x>"},
      {"construct from integer", &kSelectorConstruct, {pos(Value(int64_t{1}))},
       "expected string, function, label, regex, location, or selector, found integer"},
      {"or", &kSelectorOr, {pos(a), pos(fn(kMark)), pos(Value(lbl("c")))}, "selector.or(mark, <c>, note)"},
      {"and without others", &kSelectorAnd, {pos(a)}, "selector.and(note)"},
      {"before", &kSelectorBefore, {pos(a), pos(Value(lbl("end")))}, "note.before(<end>)"},
      {"before exclusive", &kSelectorBefore, {pos(a), pos(Value(lbl("end"))), named("inclusive", Value(false))},
       "note.before(<end>, inclusive: false)"},
      {"before integer", &kSelectorBefore, {pos(a), pos(Value(int64_t{1}))},
       "expected label, function, location, or selector, found integer"},
      {"after string", &kSelectorAfter, {pos(a), pos(Value::str("x"))}, "text is not locatable"},
      {"within", &kSelectorWithin, {pos(a), pos(Value(lbl("box")))}, "note.within(<box>)"},
      {"within surplus", &kSelectorWithin, {pos(a), pos(Value(lbl("box"))), pos(Value(lbl("more")))},
       "unexpected argument"},
  };
  test_support::run_calls(cases, repr_or_error);
}

TEST(Selector, OthersReportEveryFailedCast) {
  SourceResult<Value> result =
      call(kSelectorOr, {pos(fn(kNote)), pos(Value(int64_t{1})), pos(Value::str("ok")), pos(Value::str(""))});
  ASSERT_TRUE(result.is_err());
  // Of the three others, 1 and "" fail and "ok" passes. Casting goes on after the first failure,
  // so both errors arrive, in argument order.
  ASSERT_EQ(result.error().size(), 2u);
  EXPECT_EQ(result.error()[1].message, "text selector is empty");
}

TEST(Selector, TypeScopeListsTheMethodsInOrder) {
  // The constructor is handed out separately from the scope, which holds the methods.
  EXPECT_EQ(type_constructor_selector(), &kSelectorConstruct);
  Scope scope = type_scope_selector();
  std::vector<std::string> names;
  for (const NativeFuncData* data : {&kSelectorOr, &kSelectorAnd, &kSelectorBefore, &kSelectorAfter,
                                     &kSelectorWithin}) {
    names.push_back(std::string(data->name));
    EXPECT_NE(scope.get(data->name), nullptr) << data->name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"or", "and", "before", "after", "within"}));
  // Parameter 0 is the receiver. In before, parameter 1 is the bound, and its declared input has
  // to be that of LocatableSelector, so that the accepted types agree with what the cast takes.
  EXPECT_EQ(kSelectorOr.params.get()[0].key, "Selector::or::self_");
  EXPECT_EQ(kSelectorBefore.params.get()[1].input, Reflect<LocatableSelector>::input());
}

// --- Matching

TEST(Selector, MatchesElementsByIdentity) {
  // The next two checks cross the two elements that are both named "note". They fail to match in
  // either direction because the element itself is compared.
  EXPECT_TRUE(note_sel().matches(a_note()));
  EXPECT_FALSE(note_sel().matches(pack(OtherNoteElem{})));
  EXPECT_FALSE(Selector::elem(kOtherNote).matches(a_note()));
  // An empty filter matches like none at all, but is another selector.
  Selector empty = Selector::elem(kNote, FieldFilters());
  EXPECT_TRUE(empty.matches(a_note()));
  EXPECT_NE(empty, note_sel());
  EXPECT_NE(stable_hash(empty), stable_hash(note_sel()));
}

TEST(Selector, FilterOnUnsetSettableFieldNeedsAChain) {
  // Field id 0 is the note's level. Its default is 1, which is why the first row below matches
  // once a chain is given and the second does not.
  Selector level1 = Selector::elem(kNote, std::vector<FieldFilter>{{0, Value(int64_t{1})}});
  Selector level2 = Selector::elem(kNote, std::vector<FieldFilter>{{0, Value(int64_t{2})}});
  struct Case {
    const char* name;
    // The last row binds a temporary to this reference. Brace initialisation of an aggregate
    // extends that temporary's life to the life of the cases array; giving Case a constructor
    // would end the extension and leave the reference dangling.
    const Selector& selector;
    Content target;
    bool without_chain, with_chain;
  };
  const Case cases[] = {
      {"unset, default equal", level1, a_note(), false, true},
      {"unset, default differs", level2, a_note(), false, false},
      {"set, equal", level2, a_note(2), true, true},
      {"set, differs", level1, a_note(2), false, false},
      // A float equal to the integer passes, as the language's equality says.
      {"set, equal float", Selector::elem(kNote, std::vector<FieldFilter>{{0, Value(2.0)}}), a_note(2), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.selector.matches(c.target), c.without_chain);
    // An empty chain is enough: it sets no level, so an unset field resolves to its default. A
    // field set on the element wins with or without a chain.
    EXPECT_EQ(c.selector.matches(c.target, StyleChain()), c.with_chain);
  }
}

TEST(Selector, LabelFiltersAndHeaderSelectors) {
  // One target has a label and no location, the other a location and no label, so each serves as
  // the case where the other's header value is absent.
  Content labelled = a_note().labelled(lbl("intro"));
  Content located = a_note().located(Location(u128{7}));
  // Field id 255 addresses the label, which lives on the content rather than among the element's
  // own fields. It prints as "label" in a where clause.
  Selector by_label = Selector::elem(kNote, std::vector<FieldFilter>{{255, Value(lbl("intro"))}});
  struct Case {
    const char* name;
    Selector selector;
    const Content& target;
    bool expected;
  };
  // An or with no members matches nothing and an and with no members matches everything, as usual
  // for empty disjunctions and conjunctions. The note has Locatable but not ShowSet, which gives
  // the two capability rows.
  const Case cases[] = {
      {"label filter, labelled", by_label, labelled, true},
      {"label filter, unlabelled", by_label, located, false},
      {"label", Selector::label(lbl("intro")), labelled, true},
      {"other label", Selector::label(lbl("outro")), labelled, false},
      {"label, unlabelled", Selector::label(lbl("intro")), located, false},
      {"location", Selector::location(Location(u128{7})), located, true},
      {"other location", Selector::location(Location(u128{8})), located, false},
      {"location, unlocated", Selector::location(Location(u128{7})), labelled, false},
      {"capability", Selector::can(Capability::Locatable), labelled, true},
      {"missing capability", Selector::can(Capability::ShowSet), labelled, false},
      {"or, last matches", mark_sel().or_({Selector::label(lbl("intro"))}), labelled, true},
      {"or, none matches", mark_sel().or_({Selector::label(lbl("x"))}), labelled, false},
      {"empty or", Selector::any_of({}), labelled, false},
      {"and, all match", note_sel().and_({Selector::label(lbl("intro"))}), labelled, true},
      {"and, one misses", note_sel().and_({mark_sel()}), labelled, false},
      {"empty and", Selector::all_of({}), labelled, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.selector.matches(c.target), c.expected);
    // None of these rows filters on an unset field, so supplying a chain must not change the
    // answer.
    EXPECT_EQ(c.selector.matches(c.target, StyleChain()), c.expected);
  }
}

TEST(Selector, OnlyDocumentQueriesDecideTextAndPositions) {
  Content target = a_note().labelled(lbl("x")).located(Location(u128{1}));
  // The target is a note, so the operand of the last three would match by itself. The answer is
  // still false, since one piece of content cannot tell what precedes, follows or encloses it; the
  // text selectors are refused in the same way, even for the pattern ".+".
  const Selector never[] = {
      Selector::text("note").release_value(),
      Selector::regex(Regex::compile(".+").release_value()).release_value(),
      note_sel().before(locatable(note_sel()), true),
      note_sel().after(locatable(note_sel()), false),
      note_sel().within(locatable(note_sel())),
  };
  for (const Selector& selector : never) {
    SCOPED_TRACE(selector.repr().str());
    EXPECT_FALSE(selector.matches(target));
    EXPECT_FALSE(selector.matches(target, StyleChain()));
  }
}

// --- Text forms and hashing

TEST(Selector, Repr) {
  Selector end = Selector::label(lbl("end"));
  struct Case {
    Selector selector;
    const char* expected;
  };
  // When a field is filtered twice, the later value wins but keeps the first position: level 1,
  // body none, level 3 prints as level: 3, body: none. An empty filter list prints as (:), which
  // sets it apart from no filter at all. inclusive is printed just when it is false.
  const Case cases[] = {
      {note_sel(), "note"},
      {Selector::elem(kNote, std::vector<FieldFilter>{{0, Value(int64_t{1})}}), "note.where(level: 1)"},
      {Selector::elem(kNote, std::vector<FieldFilter>{{255, Value(lbl("a"))}, {0, Value(int64_t{2})}}),
       "note.where(label: <a>, level: 2)"},
      {Selector::elem(kNote, std::vector<FieldFilter>{{0, Value(int64_t{1})}, {1, Value::none()}, {0, Value(int64_t{3})}}),
       "note.where(level: 3, body: none)"},
      {Selector::elem(kNote, FieldFilters()), "note.where(:)"},
      {Selector::location(Location(u128{123456})), "location(..)"},
      {Selector::can(Capability::Locatable), "selector(..)"},
      {note_sel().or_({mark_sel()}), "selector.or(mark, note)"},
      {note_sel().or_({mark_sel().and_({end})}), "selector.or(selector.and(<end>, mark), note)"},
      {note_sel().before(locatable(end), true), "note.before(<end>)"},
      {note_sel().before(locatable(end), false), "note.before(<end>, inclusive: false)"},
      {note_sel().after(locatable(end), false), "note.after(<end>, inclusive: false)"},
      {note_sel().within(locatable(end)), "note.within(<end>)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.selector.repr(), c.expected);
    // Wrapping the selector in a value must not alter its text form.
    EXPECT_EQ(into_value(c.selector).repr(), c.expected);
  }
}

TEST(Selector, HashAndEqualityAreStructural) {
  Selector end = Selector::label(lbl("end"));
  // Neighbouring entries differ in as little as possible: a filter value, the inclusive flag, or
  // label against text with the same characters. Equality or a hash that skipped one of these
  // parts would make two rows collide.
  const Selector distinct[] = {
      note_sel(),
      Selector::elem(kNote, std::vector<FieldFilter>{{0, Value(int64_t{1})}}),
      Selector::elem(kNote, std::vector<FieldFilter>{{0, Value(int64_t{2})}}),
      Selector::elem(kOtherNote),
      Selector::location(Location(u128{1})),
      end,
      Selector::text("end").release_value(),
      Selector::can(Capability::Locatable),
      note_sel().or_({end}),
      note_sel().and_({end}),
      note_sel().before(locatable(end), true),
      note_sel().before(locatable(end), false),
      note_sel().after(locatable(end), true),
      note_sel().within(locatable(end)),
  };
  for (size_t i = 0; i < std::size(distinct); i++) {
    for (size_t j = 0; j < std::size(distinct); j++) {
      SCOPED_TRACE(distinct[i].debug() + " / " + distinct[j].debug());
      // Runs over ordered pairs, so it covers symmetry and also that each entry equals itself.
      EXPECT_EQ(distinct[i] == distinct[j], i == j);
      EXPECT_EQ(stable_hash(distinct[i]) == stable_hash(distinct[j]), i == j);
    }
  }
  // Separately built trees are equal by value.
  Selector rebuilt = note_sel().before(locatable(Selector::label(lbl("end"))), false);
  // Index 11 is the exclusive before selector. Adding or removing a row above it in the array
  // shifts this index.
  EXPECT_EQ(rebuilt, distinct[11]);
  EXPECT_EQ(stable_hash(rebuilt), stable_hash(distinct[11]));
}

TEST(Selector, LongChainsOfListsStayWithinTheStack) {
  // A loop of `.or` calls nests one level per call; every walk over the result must keep its
  // stack use flat. The innermost selector decides each case.
  constexpr int kDepth = 100'000;
  // Because the receiver is listed last, the nesting grows in the last member: two rounds of mark
  // around note give or(mark, or(mark, note)). The list at each level has two members, and the
  // selector passed as innermost sits at the very bottom.
  auto chain = [&](Selector innermost, const Selector& item, bool any) {
    Selector s = std::move(innermost);
    for (int i = 0; i < kDepth; i++) s = any ? s.or_({item}) : s.and_({item});
    return s;
  };
  Selector ors = chain(note_sel(), mark_sel(), true);
  // mark never matches a note, so the answer has to come from the bottom of the chain.
  EXPECT_TRUE(ors.matches(a_note()));
  EXPECT_FALSE(ors.matches(pack(OtherNoteElem{})));
  // Both kinds of note are locatable, so no outer level settles the and, and the mismatch further
  // down is found at the innermost selector.
  Selector ands = chain(note_sel(), Selector::can(Capability::Locatable), false);
  EXPECT_TRUE(ands.matches(a_note(), StyleChain()));
  EXPECT_FALSE(ands.matches(pack(OtherNoteElem{})));

  EXPECT_TRUE(ShowableSelector::from_selector(ors).is_ok());
  HintedResult<ShowableSelector> text_inside =
      ShowableSelector::from_selector(chain(Selector::text("x").release_value(), mark_sel(), true));
  EXPECT_EQ(text_inside.error().message(), "this selector cannot be used with show");
  // The labels on the way down are locatable, so the check has to reach the mark at the bottom
  // before it can refuse.
  EXPECT_EQ(LocatableSelector::from_selector(chain(mark_sel(), Selector::label(lbl("x")), false)).error(),
            "mark is not locatable");

  Selector same = chain(note_sel(), mark_sel(), true);
  // Has the same shape and depth as ors and differs in the innermost selector alone, so equality
  // and hashing must both look that deep to tell them apart.
  Selector other = chain(Selector::label(lbl("x")), mark_sel(), true);
  EXPECT_EQ(ors, same);
  EXPECT_NE(ors, other);
  EXPECT_EQ(stable_hash(ors), stable_hash(same));
  EXPECT_NE(stable_hash(ors), stable_hash(other));

  // The text stops at a fixed depth instead of growing with the square of the nesting.
  std::string repr = ors.repr().str();
  EXPECT_TRUE(repr.starts_with("selector.or(\n  mark,\n  selector.or(")) << repr.substr(0, 80);
  EXPECT_NE(repr.find(".."), std::string::npos);
  // Writing out each level would take at least the 12 characters of "selector.or(" for each of
  // 100,000 levels, over a million in total, so a result below this bound must have been cut.
  EXPECT_LT(repr.size(), size_t{100'000});
}

// --- Unique resolution

// Answers every unique query with the one content it was given.
class OneElementIntrospector final : public EmptyIntrospector {
 public:
  explicit OneElementIntrospector(Content content) : m_content(std::move(content)) {}
  // The selector is ignored here and in the two queries below. A location resolved through this
  // class therefore shows that the engine's introspector was asked, not that anything matched.
  QueryResult query(const Selector&) const override { return QueryResult{m_content}; }
  std::optional<Content> query_first(const Selector&) const override { return m_content; }
  MessageResult<Content> query_unique(const Selector&) const override { return m_content; }

 private:
  Content m_content;
};

// The engine is built from the sink and the route, and members are initialised in declaration
// order, so it has to stay last. Tests read the sink afterwards to see which introspections were
// recorded.
struct Harness {
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, test_support::stub_routines()};
};

// A distinct span, so that the tests can tell that an error points at the call site passed in.
const Span kAt = Span::from_raw(0x0001'0000'0000'0042);

TEST(Selector, ResolveUniqueOfALocationNeedsNoContext) {
  Harness h;
  // A location selector already is its own answer. No element at 99 exists and the context is
  // empty, yet resolving succeeds, and the sink stays empty because nothing was looked up.
  LocatableSelector at = locatable(Selector::location(Location(u128{99})));
  SourceResult<Location> resolved = at.resolve_unique(h.engine, Context(), kAt);
  ASSERT_TRUE(resolved.is_ok());
  EXPECT_EQ(*resolved, Location(u128{99}));
  EXPECT_TRUE(h.sink.introspections().empty());
}

TEST(Selector, ResolveUniqueWithoutContextFails) {
  Harness h;
  // The selector itself is fine; the empty context, with neither location nor styles, is what
  // stops the resolution before any query.
  SourceResult<Location> resolved = locatable(note_sel()).resolve_unique(h.engine, Context(), kAt);
  ASSERT_TRUE(resolved.is_err());
  ASSERT_EQ(resolved.error().size(), 1u);
  const CompilerDiagnostic& error = resolved.error()[0];
  EXPECT_EQ(error.message, "can only be used when context is known");
  EXPECT_EQ(error.span, DiagSpan::from(kAt));
  ASSERT_EQ(error.hints.size(), 2u);
  EXPECT_EQ(error.hints[0].text, "try wrapping this in a `context` expression");
  EXPECT_EQ(error.hints[1].text, "the `context` expression should wrap everything that depends on this function");
}

TEST(Selector, ResolveUniqueAsksTheIntrospector) {
  // Carries a location and no styles, while the second block passes styles and no location. Either
  // one alone is enough for the context to count as known.
  Context known(Location(u128{1}), std::nullopt);
  {
    Harness h;  // no introspector: the empty one answers
    SourceResult<Location> resolved = locatable(note_sel()).resolve_unique(h.engine, known, kAt);
    ASSERT_TRUE(resolved.is_err());
    EXPECT_EQ(resolved.error()[0].message, "selector does not match any element");
    EXPECT_EQ(resolved.error()[0].span, DiagSpan::from(kAt));
    EXPECT_TRUE(resolved.error()[0].hints.size() == 0);
    // The query is recorded even though its answer was an error.
    EXPECT_EQ(h.sink.introspections().size(), 1u);
  }
  {
    Harness h;
    // The result is the location carried by the content that the introspector returns, here 5, and
    // not the one in the context.
    OneElementIntrospector one(a_note().located(Location(u128{5})));
    // The engine is given a plain pointer, so the introspector has to outlive the call.
    h.engine.introspector = &one;
    SourceResult<Location> resolved = locatable(note_sel()).resolve_unique(h.engine, Context(std::nullopt, StyleChain()), kAt);
    ASSERT_TRUE(resolved.is_ok());
    EXPECT_EQ(*resolved, Location(u128{5}));
  }
}

// --- Naive query

TEST(Selector, QueryFirstNaiveSearchesDepthFirst) {
  Content inner = a_note(3).labelled(lbl("inner"));
  Content outer = a_note(2, Content::sequence({pack(MarkElem{}), inner}));
  // The root has its level set to 2, so this filter rejects it and the search must go down through
  // the body's sequence to the inner note.
  Selector level3 = Selector::elem(kNote, std::vector<FieldFilter>{{0, Value(int64_t{3})}});

  std::optional<Content> found = query_first_naive(outer, level3);
  ASSERT_TRUE(found.has_value());
  // Compares identity, not value: the search hands back the very content held in the tree.
  EXPECT_TRUE(found->ptr_eq(inner));
  // The root wins over a matching descendant.
  std::optional<Content> root = query_first_naive(outer, note_sel());
  ASSERT_TRUE(root.has_value());
  EXPECT_TRUE(root->ptr_eq(outer));
  EXPECT_TRUE(query_first_naive(outer, mark_sel()).has_value());
  EXPECT_FALSE(query_first_naive(outer, Selector::label(lbl("nowhere"))).has_value());
  // No styles: an unset level never matches its default.
  EXPECT_FALSE(query_first_naive(a_note(), Selector::elem(kNote, std::vector<FieldFilter>{{0, Value(int64_t{1})}})));
}

}  // namespace selector_test
}  // namespace runel
