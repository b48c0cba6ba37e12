// States as values: printing, comparing and hashing, the constructor and the update method, the
// update element, reads through a stand-in document, the records and the non-convergence warning.
#include "runel/library/introspection/state_introspection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native_call.h"
#include "runel/library/docs.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/introspection/state.gen.h"
#include "runel/library/introspection/counter.h"
#include "runel/library/introspection/location_value.h"
#include "runel/library/introspection/tracked_introspector.h"

namespace runel {
namespace state_value_test {

using test_support::EngineFixture;
using test_support::kCall;
using test_support::make_args;
using test_support::pos;

// Leaving out `init` gives the initial value none.
Value state_value(std::string_view key, Value init = Value()) {
  return IntoValue<State>::into_value(State(Str(key), std::move(init)));
}

// A document as a list of located elements in order; queries filter it by `Selector::matches`.
class ListDocument final : public EmptyIntrospector {
 public:
  Location add(Content elem) {
    // Locations count from 1 in the order of adding: the first element gets 1, the second 2. The
    // size must be read before the element is pushed.
    Location at(u128{m_elems.size() + 1});
    m_elems.push_back(std::move(elem).located(at));
    return at;
  }
  QueryResult query(const Selector& selector) const override {
    QueryResult out;
    for (const Content& elem : m_elems) {
      if (selector.matches(elem)) out.push(elem);
    }
    return out;
  }
  // The element at `end` is itself counted, because the match is tested before the loop stops.
  // With matches at 1 and 3, end 1 gives 1 and end 3 gives 2. If no element has that location, the
  // loop runs through and counts every match.
  size_t query_count_before(const Selector& selector, Location end) const override {
    size_t count = 0;
    for (const Content& elem : m_elems) {
      if (selector.matches(elem)) count++;
      // The location can be dereferenced without a check, since `add` sets one on each element it
      // stores.
      if (*elem.header().location == end) break;
    }
    return count;
  }

 private:
  std::vector<Content> m_elems;
};

struct Harness {
  EngineFixture fx;
  ListDocument doc;
  // The engine keeps the address of this object's document, so a harness must stay where it was
  // built.
  Harness() { fx.engine.introspector = &doc; }

  // Places the update in the document and returns its location, which tests use as the point to
  // read from.
  Location update(const State& state, StateUpdate update) { return doc.add(state.update(kCall, std::move(update))); }
};

const State kX(Str("x"), Value(int64_t{0}));

// --- Values

TEST(StateValue, PrintsComparesAndHashesKeyFirst) {
  EXPECT_EQ(state_value("x").repr().view(), "state(\"x\", none)");
  EXPECT_EQ(state_value("x", Value(Str("a"))).repr().view(), "state(\"x\", \"a\")");
  EXPECT_EQ(state_value("x").ty().display(), "state");
  // The language's equality of the initial values: 1 and 1.0 are equal.
  EXPECT_EQ(state_value("x", Value(int64_t{1})), state_value("x", Value(1.0)));
  // Equal keys are not enough: the initial value takes part in the comparison and in the hash.
  EXPECT_NE(state_value("x", Value(int64_t{1})), state_value("x", Value(int64_t{2})));
  EXPECT_NE(hash128(state_value("x", Value(int64_t{1}))), hash128(state_value("x", Value(int64_t{2}))));
  // A state and a counter of one key are different values.
  Value counter = IntoValue<Counter>::into_value(Counter(CounterKey::str(Str("x"))));
  EXPECT_NE(state_value("x"), counter);
  EXPECT_NE(hash128(state_value("x")), hash128(counter));

  // Any key prints, compares and hashes.
  const std::string megabyte(1 << 20, 'k');
  struct Case {
    std::string key;
    std::string repr;
  };
  const Case cases[] = {
      {"", "state(\"\", none)"},
      {"\x01\n", "state(\"\\u{1}\\n\", none)"},
      {megabyte, "state(\"" + megabyte + "\", none)"},
  };
  for (const Case& c : cases) {
    // The length is enough to name the case, 0, 2 or 1048576, and spares the log the long key.
    SCOPED_TRACE(c.key.size());
    EXPECT_EQ(state_value(c.key).repr().view(), c.repr);
    EXPECT_EQ(state_value(c.key), state_value(c.key));
    EXPECT_EQ(hash128(state_value(c.key)), hash128(state_value(c.key)));
    // One more character at the very end must change both equality and hash, even for the long
    // key.
    EXPECT_NE(state_value(c.key), state_value(c.key + "y"));
    EXPECT_NE(hash128(state_value(c.key)), hash128(state_value(c.key + "y")));
  }
}

TEST(StateValue, TheConstructorAndTheUpdateMethod) {
  SourceResult<Value> made = test_support::call(kStateConstruct, {pos(Value(Str("x")))});
  ASSERT_TRUE(made.is_ok());
  EXPECT_EQ(made->repr().view(), "state(\"x\", none)");
  SourceResult<Value> wrong = test_support::call(kStateConstruct, {pos(Value(int64_t{1}))});
  // The error is reported at the argument, not at the call.
  test_support::expect_one_error(wrong, "expected string, found integer", test_support::item_span(0));
  EXPECT_EQ(FromValue<State>::from_value(Value(int64_t{1})).error().message(), "expected state, found integer");

  auto update_of = [&](Value update) {
    SourceResult<Value> content = test_support::call(kStateUpdate, {pos(*made), pos(std::move(update))});
    // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda has to return
    // one. If the call failed, an empty update is returned and the content is not unpacked.
    EXPECT_TRUE(content.is_ok());
    return content.is_ok() ? unpack<StateUpdateElem>(content->as<Content>()).update : StateUpdate();
  };
  // A function, a type (through the function cast) and any other value.
  NativeFuncData twice = test_support::bare_native("twice");
  EXPECT_EQ(update_of(Value(Func::native(twice, kCall))).kind(), StateUpdate::Kind::Func);
  EXPECT_EQ(update_of(Value(Type(types::str))).kind(), StateUpdate::Kind::Func);
  // The function sits inside an array, so the array is stored as a plain value; the cast does not
  // look into it.
  StateUpdate set = update_of(test_support::arr({Value(Func::native(twice, kCall))}));
  ASSERT_EQ(set.kind(), StateUpdate::Kind::Set);
  EXPECT_EQ(set.as_set()->kind(), ValueKind::Array);
  // A type without a constructor fails the function cast.
  SourceResult<Value> no_ctor = test_support::call(kStateUpdate, {pos(*made), pos(Value(Type(types::length)))});
  test_support::expect_one_error(no_ctor, "type length does not have a constructor", test_support::item_span(1));
}

TEST(StateValue, TheUpdateElementCarriesTheKeyAndTheUpdate) {
  // Same key as `kX` but another initial value, to show below that the initial value does not
  // reach the element.
  const State other_init(Str("x"), Value(int64_t{9}));
  Content one = kX.update(kCall, StateUpdate::set(Value(int64_t{1})));
  Content two = kX.update(kCall, StateUpdate::set(Value(int64_t{2})));
  EXPECT_EQ(test_support::field_named(StateUpdateElem::vtable(), "key").get(one)->repr().view(), "\"x\"");
  EXPECT_EQ(one.span(), kCall);
  // The initial value is not part of the element.
  EXPECT_EQ(hash128(one), hash128(other_init.update(kCall, StateUpdate::set(Value(int64_t{1})))));
  EXPECT_NE(hash128(one), hash128(two));
  EXPECT_EQ(one.debug(), "StateUpdateElem { key: \"x\", update: Set(1) }");

  Args args = make_args({pos(Value(Str("x")))});
  EngineFixture fx;
  // The element has a vtable entry for construction, but calling it gives an error at the call.
  test_support::expect_one_error(StateUpdateElem::vtable().construct(fx.engine, args), "cannot be constructed manually",
                                 kCall);
}

// --- Reads

TEST(StateValue, ReadsFollowTheUpdatesOfTheKey) {
  Harness h;
  const State ten(Str("x"), Value(int64_t{10}));
  // For key x the sequence becomes 0, 5, "s": the initial value, then one value per update. The
  // update of y in between adds nothing to it.
  Location before = h.doc.add(kX.update(kCall, StateUpdate::set(Value(int64_t{5}))).spanned(kCall));
  // Another key changes nothing here.
  h.update(State(Str("y"), Value()), StateUpdate::set(Value(int64_t{7})));
  Location last = h.update(ten, StateUpdate::set(Value(Str("s"))));
  // No element has location 99, so no update is cut off and the read gives the last value.
  EXPECT_EQ(kX.value_at(h.fx.engine, h.doc, Location(u128{99}))->repr().view(), "\"s\"");
  // Reading at an update already includes that update, so this gives 5 and not the initial 0.
  EXPECT_EQ(kX.value_at(h.fx.engine, h.doc, before)->repr().view(), "5");
  // The two states differ in their initial value but share the key, so each sees the updates made
  // through the other.
  EXPECT_EQ(ten.value_at(h.fx.engine, h.doc, last)->repr().view(), "\"s\"");
  EXPECT_EQ(kX.final_value(h.fx.engine, h.doc)->repr().view(), "\"s\"");
  // Nothing placed: the initial value.
  ListDocument empty;
  // The read follows the document passed to it, not the filled one the engine points to.
  EXPECT_EQ(ten.final_value(h.fx.engine, empty)->repr().view(), "10");
}

TEST(StateValue, TheSequenceSharesItsValues) {
  Harness h;
  const std::string big(10 << 20, 'b');
  const State large(Str("x"), Value(Str(big)));
  // Each update sets the initial value again, so the four entries can all share one text of 10
  // MiB.
  for (int i = 0; i < 3; i++) h.update(large, StateUpdate::set(large.init()));
  StateSequence first = *large.value_sequence(h.fx.engine, h.doc);
  StateSequence again = *large.value_sequence(h.fx.engine, h.doc);
  // The initial value plus three updates.
  ASSERT_EQ(first.size(), 4u);
  // Equal addresses, not just equal contents: the second request reuses the sequence of the first.
  EXPECT_EQ(first.as_slice().data(), again.as_slice().data());
  const char* bytes = large.init().as<Str>().view().data();
  // Comparing the data pointers shows that the long text was not copied on its way into the
  // sequence. `large` has to stay alive, as the pointer leads into its value.
  for (const Value& value : first) EXPECT_EQ(value.as<Str>().view().data(), bytes);
  EXPECT_EQ(large.final_value(h.fx.engine, h.doc)->as<Str>().view().data(), bytes);
}

TEST(StateValue, TrackedReadersShareOneSequenceAndLearnItsQuery) {
  // Each context body reads through a tracked introspector of its own over one document.
  Harness h;
  const State own(Str("shared-sequence"), Value(int64_t{0}));
  for (int i = 0; i < 3; i++) h.update(own, StateUpdate::set(Value(int64_t{i})));
  // The recorders are declared before the introspectors that point to them and are therefore
  // destroyed after them.
  IntrospectorRecorder first_recorder;
  IntrospectorRecorder second_recorder;
  TrackedIntrospector first(h.doc, &first_recorder);
  TrackedIntrospector second(h.doc, &second_recorder);
  // The engine is switched to the same tracked introspector that is passed to the read, so both
  // paths lead to one recorder.
  h.fx.engine.introspector = &first;
  StateSequence computed = *own.value_sequence(h.fx.engine, first);
  h.fx.engine.introspector = &second;
  StateSequence reused = *own.value_sequence(h.fx.engine, second);
  EXPECT_EQ(computed.as_slice().data(), reused.as_slice().data());
  // The reader that reused it depends on the query all the same.
  EXPECT_EQ(first_recorder.size(), 1u);
  // Reuse must not hide the dependency: the second recorder holds one entry although its reader
  // computed nothing anew.
  EXPECT_EQ(second_recorder.size(), 1u);
}

TEST(StateValue, ReadingNeedsAKnownContext) {
  Harness h;
  Location at = h.update(kX, StateUpdate::set(Value(int64_t{1})));
  // Has neither a location nor styles.
  Context unknown;
  for (const NativeFuncData* method : {&kStateGet, &kStateFinal}) {
    Args args = make_args({pos(IntoValue<State>::into_value(kX))});
    SourceResult<Value> read = method->function(h.fx.engine, unknown, args);
    ASSERT_TRUE(read.is_err()) << method->name;
    EXPECT_EQ(read.error()[0].message, "can only be used when context is known");
    EXPECT_EQ(read.error()[0].hints[0].text, "try wrapping this in a `context` expression");
  }
  // The refused reads left no record behind; the count at the end relies on this.
  EXPECT_TRUE(h.fx.sink.introspections().empty());

  // Styles without a location: enough for the final value, not for the current one.
  Context styled(std::nullopt, StyleChain());
  Args final_args = make_args({pos(IntoValue<State>::into_value(kX))});
  EXPECT_EQ(kStateFinal.function(h.fx.engine, styled, final_args)->repr().view(), "1");
  Args get_args = make_args({pos(IntoValue<State>::into_value(kX))});
  // The current value depends on a position, and styles do not supply one.
  EXPECT_TRUE(kStateGet.function(h.fx.engine, styled, get_args).is_err());

  Context located(at, std::nullopt);
  Args args = make_args({pos(IntoValue<State>::into_value(kX))});
  EXPECT_EQ(kStateGet.function(h.fx.engine, located, args)->repr().view(), "1");
  Args at_args = make_args({pos(IntoValue<State>::into_value(kX)), pos(IntoValue<Location>::into_value(at))});
  // The location is given as an argument, so this read succeeds even though the context is empty.
  EXPECT_EQ(kStateAt.function(h.fx.engine, unknown, at_args)->repr().view(), "1");
  // One record for each read that succeeded: final, get and at. The failed ones add none.
  EXPECT_EQ(h.fx.sink.introspections().size(), 3u);
}

TEST(StateValue, AFailingUpdateFunctionFailsEveryRead) {
  Harness h;
  NativeFuncData boom = test_support::bare_native("boom", [](Engine&, Context&, Args& args) -> SourceResult<Value> {
    // The error takes its place from the arguments, and the checks below find it at the span the
    // function was created with.
    return Err(Diagnostics{CompilerDiagnostic::error_at_str(args.span(), "boom")});
  });
  const Span func_span = Span::from_raw(0x0001'0000'0000'0077);
  Location before = h.update(kX, StateUpdate::set(Value(int64_t{1})));
  h.update(kX, StateUpdate::func(Func::native(boom, func_span)));
  // The location lies before the failing update, yet the read fails as well: the sequence is
  // computed as a whole, so one failing update spoils the earlier values too.
  test_support::expect_one_error(kX.value_at(h.fx.engine, h.doc, before), "boom", func_span);
  test_support::expect_one_error(kX.final_value(h.fx.engine, h.doc), "boom", func_span);
}

// --- Records and the warning

TEST(StateRecords, UnsettledValuesWarnWithTheValuesSeen) {
  // Six outputs, one per slot: the first five print as runs 1 to 5, the sixth as the final one.
  // They mix a number, a text, an error, none and booleans, to show how each is written in the
  // hint.
  Observations<SourceResult<Value>> seen{{
      {nullptr, Value(int64_t{1})},
      {nullptr, Value(Str("a"))},
      {nullptr, Err(Diagnostics{CompilerDiagnostic::error_at_str(kCall, "boom")})},
      {nullptr, Value()},
      {nullptr, Value(true)},
      {nullptr, Value(false)},
  }};
  const State keyed(Str("x\"y"), Value(int64_t{0}));
  CompilerDiagnostic warning = StateFinalIntrospection{keyed, kCall}.diagnose(seen);
  // The message names the state by its key alone, with the quote inside it escaped; the initial
  // value 0 does not appear.
  EXPECT_EQ(warning.message, "value of `state(\"x\\\"y\")` did not converge");
  EXPECT_EQ(warning.span, DiagSpan::from(kCall));
  ASSERT_EQ(warning.hints.size(), 2u);
  EXPECT_EQ(warning.hints[0].text,
            "the following values were observed:\n- run 1: `1`\n- run 2: `\"a\"`\n- run 3: (errored)\n"
            "- run 4: `none`\n- run 5: `true`\n- final: `false`");
  EXPECT_EQ(warning.hints[1].text, "see " + std::string(kDocsAddress) + "/help/state-convergence for help");

  // Failing alike twice is settled; failing otherwise, or a value against a failure, is not.
  SourceResult<Value> boom = Err(Diagnostics{CompilerDiagnostic::error_at_str(kCall, "boom")});
  SourceResult<Value> bang = Err(Diagnostics{CompilerDiagnostic::error_at_str(kCall, "bang")});
  // Errors are compared by content, so two failures with the same diagnostic count as the same
  // output.
  EXPECT_TRUE(same_outputs<StateAtIntrospection>(boom, boom));
  EXPECT_FALSE(same_outputs<StateAtIntrospection>(boom, bang));
  EXPECT_FALSE(same_outputs<StateAtIntrospection>(boom, Value()));
  EXPECT_FALSE(same_outputs<StateAtIntrospection>(Value(true), Value(false)));
}

TEST(StateRecords, KindsAndFieldsTellRecordsApart) {
  const Location at(u128{3});
  // The records differ in one respect at a time: `same` in nothing, `other_init` in the initial
  // value, `last` in its kind.
  RecordedKind<StateAtIntrospection> read(StateAtIntrospection{kX, at, kCall});
  RecordedKind<StateAtIntrospection> same(StateAtIntrospection{kX, at, kCall});
  RecordedKind<StateAtIntrospection> other_init(StateAtIntrospection{State(Str("x"), Value(int64_t{1})), at, kCall});
  RecordedKind<StateFinalIntrospection> last(StateFinalIntrospection{kX, kCall});
  EXPECT_EQ(read.describe(), "StateAtIntrospection(State(\"x\", 0), " + at.debug() + ", Span(" +
                                 std::to_string(kCall.raw()) + "))");
  EXPECT_TRUE(read.equals(same));
  EXPECT_FALSE(read.equals(other_init));
  // Compares across two types through the common base, so the kind has to be checked before any
  // field.
  EXPECT_FALSE(read.equals(last));
  // Takes the base type, so records of either kind can be hashed in the same way.
  auto hash_of = [](const RecordedIntrospection& record) {
    StableHasher h;
    record.hash_into(h);
    return h.finish128();
  };
  EXPECT_EQ(hash_of(read), hash_of(same));
  EXPECT_NE(hash_of(read), hash_of(other_init));
  // The kind must enter the hash as well, or records of different kinds could share one.
  EXPECT_NE(hash_of(read), hash_of(last));
}

TEST(StateValue, DocumentationOpensWithTheSummaries) {
  struct Case {
    std::string_view docs;
    const char* start;
  };
  const std::vector<NativeParamInfo>& ctor = kStateConstruct.params.get();
  // The sizes are asserted first because the table reads the entry at index 1 of both lists.
  ASSERT_EQ(ctor.size(), 2u);
  const std::vector<NativeParamInfo>& update = kStateUpdate.params.get();
  ASSERT_EQ(update.size(), 2u);
  const Case cases[] = {
      {type_docs_state(), "Manages stateful parts of your document."},
      {kStateConstruct.docs, "Create a new state identified by a key."},
      {ctor[0].docs, "The key that identifies this state."},
      {ctor[1].docs, "The initial value of the state."},
      {kStateGet.docs, "Retrieves the value of the state at the current location."},
      {kStateAt.docs, "Retrieves the value of the state at the given selector's unique match."},
      {kStateFinal.docs, "Retrieves the value of the state at the end of the document."},
      {kStateUpdate.docs, "Updates the value of the state."},
      {update[1].docs, "A value to update to or a function to update with."},
      {StateUpdateElem::vtable().docs, "Executes an update of a state."},
      {StateUpdateElem::vtable().fields[0].docs, "The key that identifies the state."},
  };
  // Just the opening sentence is compared, so the text after it can change without touching this
  // test.
  for (const Case& c : cases) EXPECT_TRUE(c.docs.starts_with(c.start)) << c.docs;
  EXPECT_EQ(kStateConstruct.title, std::string_view("Construct"));
  EXPECT_EQ(ctor[1].default_().kind(), ValueKind::None);
  // The three reads are marked contextual; creating a state and making an update are not, as they
  // need no position.
  EXPECT_TRUE(kStateGet.contextual && kStateAt.contextual && kStateFinal.contextual);
  EXPECT_FALSE(kStateConstruct.contextual || kStateUpdate.contextual);
  std::vector<std::string> methods;
  for (const auto& [name, binding] : type_scope_state()) methods.push_back(name.str());
  // The order is checked too: the methods come out as get, at, final, update.
  EXPECT_EQ(methods, (std::vector<std::string>{"get", "at", "final", "update"}));
  // Compares addresses: the type must refer to the very same function data, not to an equal copy.
  EXPECT_EQ(type_constructor_state(), &kStateConstruct);
}

}  // namespace state_value_test
}  // namespace runel
