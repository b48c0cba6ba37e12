// Counters as values: reading them through the shared sequence of a stand-in document, the
// language's constructor and methods, their records and the non-convergence warning.
#include "runel/library/introspection/counter_introspection.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "native_call.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/introspection/counter.gen.h"
#include "runel/library/gen/layout/page.gen.h"
#include "runel/library/gen/model/heading.gen.h"
#include "runel/library/introspection/location_value.h"

// GCC 12 takes the moves of empty inline number lists for reads of uninitialised memory.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace runel {
namespace counter_value_test {

using test_support::EngineFixture;
using test_support::kCall;
using test_support::make_args;
using test_support::named;
using test_support::pos;
using Numbers = std::vector<uint64_t>;

Numbers numbers(const CounterState& state) { return Numbers(state.numbers().begin(), state.numbers().end()); }
// Callers pass 1 or more, as the result of make is dereferenced at once; this holds for the page
// numbers and totals of ListDocument too.
NonZero<uint64_t> nz(uint64_t n) { return *NonZero<uint64_t>::make(n); }
Value counter_value(CounterKey key) { return IntoValue<Counter>::into_value(Counter(std::move(key))); }

// A document as a list of located elements in order, each on a page; queries filter the list by
// `Selector::matches`.
class ListDocument final : public EmptyIntrospector {
 public:
  // Adds the element at the next location (from 1) and returns that location.
  Location add(Content elem, uint64_t page = 1) {
    // Computed before the push, so locations run 1, 2, 3 in the order of adding and equal the
    // index plus one.
    Location at(u128{m_elems.size() + 1});
    m_elems.push_back(std::move(elem).located(at));
    m_pages.push_back(page);
    return at;
  }
  // The total is independent of the pages given to add: nothing raises it to cover them, so a test
  // that reads a total has to set it.
  void set_pages(uint64_t pages) { m_page_count = pages; }

  QueryResult query(const Selector& selector) const override {
    QueryResult out;
    for (const Content& elem : m_elems) {
      if (selector.matches(elem)) out.push(elem);
    }
    return out;
  }
  std::optional<Content> query_first(const Selector& selector) const override {
    for (const Content& elem : m_elems) {
      if (selector.matches(elem)) return elem;
    }
    return std::nullopt;
  }
  // Counts matches up to and including the element at end, since the check for end comes after the
  // count. With updates at 1, 2 and 3 and end at 2 the result is 2. An end that is not in the list
  // counts all matches. Including end fits what the tests expect of a read at an update: the state
  // after that update.
  size_t query_count_before(const Selector& selector, Location end) const override {
    size_t count = 0;
    for (const Content& elem : m_elems) {
      if (selector.matches(elem)) count++;
      // Each element was given its location in add, so there is one to dereference.
      if (*elem.header().location == end) break;
    }
    return count;
  }
  // Looks the location up by position in the two parallel lists; one that is not found has no
  // page.
  std::optional<NonZero<uint64_t>> page(Location location) const override {
    for (size_t i = 0; i < m_elems.size(); i++) {
      if (*m_elems[i].header().location == location) return nz(m_pages[i]);
    }
    return std::nullopt;
  }
  std::optional<NonZero<uint64_t>> pages() const override { return nz(m_page_count); }

 private:
  std::vector<Content> m_elems;
  // m_pages[i] is the page of m_elems[i], so both lists must grow together, as they do in add.
  std::vector<uint64_t> m_pages;
  uint64_t m_page_count = 1;
};

// Ties an engine to its own document. The engine is given the address of doc, so a harness has to
// stay where it was built for as long as its engine is used.
struct Harness {
  EngineFixture fx;
  ListDocument doc;
  Harness() { fx.engine.introspector = &doc; }

  Location update(const Counter& counter, CounterUpdate update, uint64_t page = 1) {
    return doc.add(counter.update(kCall, std::move(update)), page);
  }
  // A heading carries no update to kX or kPage, so it serves as a place to read them from without
  // altering them.
  Location marker(uint64_t page = 1) { return doc.add(pack(HeadingElem{}), page); }
  // A failed read is reported by the expectation and then gives an empty list. An empty list is
  // also a legal state, so the expectation is what tells the two apart. ASSERT_TRUE would not
  // compile here, because it returns without a value.
  Numbers at(const Counter& counter, Location location) {
    SourceResult<CounterState> value = counter.value_at(fx.engine, doc, location);
    EXPECT_TRUE(value.is_ok());
    return value.is_ok() ? numbers(*value) : Numbers{};
  }
};

const Counter kX(CounterKey::str("x"));
const Counter kPage(CounterKey::page());

// The states run {0}, {1}, {1, 0, 1}, {1, 1}, {} and {1}: the level 3 step pads with a 0, the
// level 2 step cuts the third number, the empty set clears the list, and the last step starts from
// nothing. Reading at an update gives the state after it, and the marker ahead of them all gives
// the initial 0.
TEST(CounterValue, ACustomCounterFollowsItsUpdatesInDocumentOrder) {
  Harness h;
  Location before = h.marker();
  Location first = h.update(kX, CounterUpdate::step(nz(1)));
  Location deep = h.update(kX, CounterUpdate::step(nz(3)));
  Location mid = h.update(kX, CounterUpdate::step(nz(2)));
  Location emptied = h.update(kX, CounterUpdate::set(CounterState()));
  Location again = h.update(kX, CounterUpdate::step(nz(1)));
  EXPECT_EQ(h.at(kX, before), Numbers{0});
  EXPECT_EQ(h.at(kX, first), Numbers{1});
  EXPECT_EQ(h.at(kX, deep), (Numbers{1, 0, 1}));
  EXPECT_EQ(h.at(kX, mid), (Numbers{1, 1}));
  EXPECT_EQ(h.at(kX, emptied), Numbers{});
  EXPECT_EQ(h.at(kX, again), Numbers{1});
  // Another counter's updates change nothing here.
  h.update(Counter(CounterKey::str("y")), CounterUpdate::step(nz(1)));
  // The final value covers the whole document, so asking from before the first update still gives
  // the {1} left by the last step on x, not 0.
  EXPECT_EQ(numbers(*kX.final_value(h.fx.engine, h.doc, before)), Numbers{1});
}

// The page counter starts at 1 and gains one for each page passed, on top of its updates. Page 4
// without updates is 1 + 3 = 4. A set to 1 on page 3 gives 1 + 1 = 2 on page 4.
TEST(CounterValue, ThePageCounterCountsPagesBetweenUpdates) {
  Harness h;
  h.doc.set_pages(10);
  Location p4 = h.marker(4);
  EXPECT_EQ(h.at(kPage, p4), Numbers{4});

  Harness reset;
  reset.update(kPage, CounterUpdate::set(CounterState(CounterState::Numbers{1})), 3);
  Location after = reset.marker(4);
  EXPECT_EQ(reset.at(kPage, after), Numbers{2});

  // Two updates on one page: the pages since the last update are added once, before the first.
  Harness twice;
  // Reaching page 3 brings the counter to 3 and the first step makes it 4; the second step adds no
  // pages and gives 5. Page 5 is two pages further on, so it reads 7.
  twice.update(kPage, CounterUpdate::step(nz(1)), 3);
  Location second = twice.update(kPage, CounterUpdate::step(nz(1)), 3);
  Location later = twice.marker(5);
  EXPECT_EQ(twice.at(kPage, second), Numbers{5});
  EXPECT_EQ(twice.at(kPage, later), Numbers{7});
}

TEST(CounterValue, UpdateFunctionsAndTheirFailures) {
  // |a, b| a + b on (2, 3) gives (5,).
  Harness h;
  h.update(kX, CounterUpdate::set(CounterState(CounterState::Numbers{2, 3})));
  // The numbers of the state arrive as separate positional arguments, and the returned integer
  // becomes a state of one number.
  NativeFuncData sum = test_support::bare_native("sum", [](Engine&, Context&, Args& args) -> SourceResult<Value> {
    int64_t a = RUNEL_TRY(args.expect_positional<int64_t>("a"));
    int64_t b = RUNEL_TRY(args.expect_positional<int64_t>("b"));
    return Value(a + b);
  });
  Location summed = h.update(kX, CounterUpdate::func(Func::native(sum, kCall)));
  EXPECT_EQ(h.at(kX, summed), Numbers{5});

  Harness bad;
  NativeFuncData text = test_support::bare_native("text", [](Engine&, Context&, Args& args) -> SourceResult<Value> {
    RUNEL_TRY(args.expect_positional<int64_t>("n"));
    return Value(Str("one"));
  });
  // The function gets a span of its own because the error is expected there, not at the kCall span
  // of the update element.
  Span func_span = Span::from_raw(0x0001'0000'0000'0077);
  // The function receives the initial 0 and returns a string, which cannot become a counter state.
  // Making the update succeeds; the failure shows when the counter is read.
  Location failed = bad.update(kX, CounterUpdate::func(Func::native(text, func_span)));
  SourceResult<CounterState> value = kX.value_at(bad.fx.engine, bad.doc, failed);
  test_support::expect_one_error(value, "expected integer or array, found string", func_span);
}

TEST(CounterValue, TheSequenceIsSharedPerCounterAndDocument) {
  Harness h;
  for (int i = 0; i < 5; i++) h.update(kX, CounterUpdate::step(nz(1)));
  Selector selector = kX.select(h.doc, Location(u128{1}));
  CounterSequence first = *kX.state_sequence(selector, h.fx.engine, h.doc);
  CounterSequence again = *kX.state_sequence(selector, h.fx.engine, h.doc);
  // Five updates give six states: the initial one and one after each step.
  ASSERT_EQ(first.size(), 6u);
  // Equal data pointers show that the second call handed out the same stored sequence instead of
  // building another.
  EXPECT_EQ(first.as_slice().data(), again.as_slice().data());
  ListDocument other;
  // The same selector on an empty document gives just the initial state, so the stored sequence
  // must not be reused across documents.
  EXPECT_EQ(kX.state_sequence(selector, h.fx.engine, other)->size(), 1u);
}

// --- The language's side

TEST(CounterValue, PrintsComparesAndHashesByKey) {
  Selector heading = Selector::elem(HeadingElem::vtable());
  EXPECT_EQ(counter_value(CounterKey::page()).repr().view(), "counter(page)");
  EXPECT_EQ(counter_value(CounterKey::selector(heading)).repr().view(), "counter(heading)");
  EXPECT_EQ(counter_value(CounterKey::selector(Selector::label(Label::from_name("fig")))).repr().view(),
            "counter(<fig>)");
  EXPECT_EQ(counter_value(CounterKey::str("x")).repr().view(), "counter(\"x\")");
  EXPECT_EQ(counter_value(CounterKey::page()), counter_value(CounterKey::page()));
  EXPECT_EQ(hash128(counter_value(CounterKey::page())), hash128(counter_value(CounterKey::page())));
  // A selector for page elements is another key than the page key, though both concern pages;
  // equality and hash must both keep them apart.
  Value page_selector = counter_value(CounterKey::selector(Selector::elem(PageElem::vtable())));
  EXPECT_NE(counter_value(CounterKey::page()), page_selector);
  EXPECT_NE(hash128(counter_value(CounterKey::page())), hash128(page_selector));
  EXPECT_EQ(counter_value(CounterKey::page()).ty().display(), "counter");
}

TEST(CounterValue, TheConstructorAndTheUpdateMethods) {
  SourceResult<Value> made = test_support::call(kCounterConstruct, {pos(Value(Str("x")))});
  ASSERT_TRUE(made.is_ok());
  EXPECT_EQ(made->repr().view(), "counter(\"x\")");

  // Returns the update by value, so it does not depend on how long the content lives.
  auto update_of = [](const SourceResult<Value>& content) {
    return unpack<CounterUpdateElem>(content->as<Content>()).update;
  };
  // The methods take the counter itself as the first positional argument. With no level given,
  // step uses level 1.
  SourceResult<Value> stepped = test_support::call(kCounterStep, {pos(counter_value(CounterKey::str("x")))});
  EXPECT_EQ(update_of(stepped), CounterUpdate::step(nz(1)));
  SourceResult<Value> deep = test_support::call(kCounterStep, {pos(*made), named("level", Value(int64_t{3}))});
  EXPECT_EQ(update_of(deep), CounterUpdate::step(nz(3)));
  // Levels count from 1, so 0 is refused. The upper bound matters because a step pads the list to
  // its level: level 1000000 would ask for a million numbers.
  EXPECT_EQ(test_support::call(kCounterStep, {pos(*made), named("level", Value(int64_t{0}))}).error()[0].message,
            "number must be positive");
  EXPECT_EQ(
      test_support::call(kCounterStep, {pos(*made), named("level", Value(int64_t{1'000'000}))}).error()[0].message,
      "counter level must be at most 256");

  SourceResult<Value> four = test_support::call(kCounterUpdate, {pos(*made), pos(test_support::ints({1, 2, 3, 4}))});
  EXPECT_EQ(update_of(four), CounterUpdate::set(CounterState(CounterState::Numbers{1, 2, 3, 4})));
  EXPECT_EQ(test_support::call(kCounterUpdate, {pos(*made), pos(Value(int64_t{-1}))}).error()[0].message,
            "number must be at least zero");

  // The page counter's update keeps the page function as its key.
  SourceResult<Value> page = test_support::call(kCounterStep, {pos(counter_value(CounterKey::page()))});
  Content update = page->as<Content>();
  const FieldVtable& key = test_support::field_named(CounterUpdateElem::vtable(), "key");
  EXPECT_EQ(key.get(update)->repr().view(), "page");
  // The string x and the label x name different counters, so a key's kind counts as well as its
  // name.
  EXPECT_NE(unpack<CounterUpdateElem>(test_support::call(kCounterStep, {pos(*made)})->as<Content>()).key,
            unpack<CounterUpdateElem>(
                test_support::call(kCounterStep,
                                   {pos(counter_value(CounterKey::selector(Selector::label(Label::from_name("x")))))})
                    ->as<Content>())
                .key);

  // The counter's methods make both of these elements; constructing one directly gives an error.
  for (const ContentVtable* elem : {&CounterUpdateElem::vtable(), &CounterDisplayElem::vtable()}) {
    Args args = make_args({});
    EngineFixture fx;
    test_support::expect_one_error(elem->construct(fx.engine, args), "cannot be constructed manually", kCall);
  }
}

TEST(CounterValue, ReadingNeedsAKnownLocation) {
  Harness h;
  for (const NativeFuncData* method : {&kCounterGet, &kCounterFinal, &kCounterDisplay}) {
    Args args = make_args({pos(counter_value(CounterKey::str("x")))});
    Context unknown;
    // Called directly and not through test_support::call, so that the test picks the context.
    SourceResult<Value> read = method->function(h.fx.engine, unknown, args);
    ASSERT_TRUE(read.is_err()) << method->name;
    EXPECT_EQ(read.error()[0].message, "can only be used when context is known");
  }
  // A place other than a location needs a known context too.
  Args at_label = make_args({pos(counter_value(CounterKey::str("x"))), pos(Value(Label::from_name("intro")))});
  Context unknown;
  SourceResult<Value> placed = kCounterAt.function(h.fx.engine, unknown, at_label);
  ASSERT_TRUE(placed.is_err());
  EXPECT_EQ(placed.error()[0].message, "can only be used when context is known");
  // All four calls failed before they read the document, so nothing was recorded.
  EXPECT_TRUE(h.fx.sink.introspections().empty());

  Location at = h.update(kX, CounterUpdate::step(nz(1)));
  Args args = make_args({pos(counter_value(CounterKey::str("x")))});
  // A location is enough for get; it does not need the styles.
  Context known(at, std::nullopt);
  SourceResult<Value> read = kCounterGet.function(h.fx.engine, known, args);
  ASSERT_TRUE(read.is_ok());
  // Even a single number comes back as an array.
  EXPECT_EQ(read->repr().view(), "(1,)");
  EXPECT_EQ(h.fx.sink.introspections().size(), 1u);
}

TEST(CounterValue, DisplayUsesTheNumberingOrOneDotOne) {
  Harness h;
  h.update(kX, CounterUpdate::set(CounterState(CounterState::Numbers{1, 2})));
  Location at = h.marker();
  StyleChain styles;
  struct Case {
    std::vector<test_support::Item> items;
    Context context;
    std::string shown;
  };
  std::vector<Case> cases;
  cases.push_back({{}, Context(at, styles), "\"1.2\""});
  // Roman numerals; a pattern of one symbol writes each number with it.
  cases.push_back({{pos(Value(Str("I")))}, Context(at, styles), "\"III\""});
  cases.push_back({{}, Context(at, std::nullopt), "\"1.2\""});
  cases.push_back({{named("both", Value(true))}, Context(at, styles), "\"1.1\""});
  for (Case& c : cases) {
    std::vector<test_support::Item> items;
    // The counter has to come ahead of the case's own arguments, because the method takes it by
    // position.
    items.push_back(pos(counter_value(CounterKey::str("x"))));
    for (auto& item : c.items) items.push_back(std::move(item));
    Args args = make_args(std::move(items));
    SourceResult<Value> shown = kCounterDisplay.function(h.fx.engine, c.context, args);
    ASSERT_TRUE(shown.is_ok());
    EXPECT_EQ(shown->repr().view(), c.shown);
  }
  // The page counter's both pair: page 3 of 10.
  h.doc.set_pages(10);
  // The marker sits on page 3 while the total is 10, so the pair is 3 and 10, and the pattern's
  // slash is kept between them.
  Location third = h.marker(3);
  Args page_args =
      make_args({pos(counter_value(CounterKey::page())), pos(Value(Str("1 / 1"))), named("both", Value(true))});
  Context on_third(third, styles);
  SourceResult<Value> of_ten = kCounterDisplay.function(h.fx.engine, on_third, page_args);
  ASSERT_TRUE(of_ten.is_ok());
  EXPECT_EQ(of_ten->repr().view(), "\"3 / 10\"");

  const std::vector<NativeParamInfo>& params = kCounterDisplay.params.get();
  ASSERT_EQ(params.size(), 4u);
  EXPECT_EQ(params[1].default_().kind(), ValueKind::Auto);
  EXPECT_EQ(params[2].default_().kind(), ValueKind::Auto);
  EXPECT_EQ(params[3].default_().repr().view(), "false");
}

TEST(CounterValue, DocumentationOpensWithTheSummaries) {
  struct Case {
    const NativeFuncData* func;
    const char* start;
  };
  const Case cases[] = {
      {&kCounterConstruct, "Create a new counter identified by a key."},
      {&kCounterGet, "Retrieves the value of the counter at the current location."},
      {&kCounterStep, "Increases the value of the counter by one."},
      {&kCounterUpdate, "Updates the value of the counter."},
  };
  // Just the opening is compared, so the rest of a text may change without touching this table.
  for (const Case& c : cases) EXPECT_TRUE(std::string_view(c.func->docs).starts_with(c.start)) << c.func->docs;
  std::vector<std::string> methods;
  for (const auto& [name, binding] : type_scope_counter()) methods.push_back(name.str());
  // Order counts as well as names, so adding or moving a method in the scope has to be mirrored
  // here.
  EXPECT_EQ(methods, (std::vector<std::string>{"get", "display", "at", "final", "step", "update"}));
}

// --- Records and the warning

TEST(CounterRecords, UnsettledValuesWarnWithTheValuesSeen) {
  // Five runs and a final reading. The pointers are null because diagnose is tested here on the
  // values alone. The last entry is labelled final and the others are numbered from 1. Repeats,
  // such as the two 2s, are kept, and the failed run shows as errored without its message.
  Observations<SourceResult<CounterState>> seen{{
      {nullptr, CounterState(CounterState::Numbers{1})},
      {nullptr, CounterState(CounterState::Numbers{1, 2})},
      {nullptr, Err(Diagnostics{CompilerDiagnostic::error_at_str(kCall, "boom")})},
      {nullptr, CounterState(CounterState::Numbers{2})},
      {nullptr, CounterState(CounterState::Numbers{2})},
      {nullptr, CounterState(CounterState::Numbers{3})},
  }};
  CounterAtIntrospection heading{
      {Counter(CounterKey::selector(Selector::elem(HeadingElem::vtable()))), Location(u128{1}), kCall}};
  CompilerDiagnostic warning = heading.diagnose(seen);
  EXPECT_EQ(warning.message, "value of `counter(heading)` did not converge");
  EXPECT_EQ(warning.span, DiagSpan::from(kCall));
  ASSERT_EQ(warning.hints.size(), 1u);
  EXPECT_EQ(warning.hints[0].text,
            "the following values were observed:\n- run 1: 1\n- run 2: 1, 2\n- run 3: (errored)\n- run 4: 2\n"
            "- run 5: 2\n- final: 3");
  // The warning names the page counter in words, not by its repr counter(page).
  CounterFinalIntrospection page{{kPage, Location(u128{1}), kCall}};
  EXPECT_EQ(page.diagnose(seen).message, "value of the page counter did not converge");

  // Failing alike twice is settled; failing otherwise is not.
  SourceResult<CounterState> boom = Err(Diagnostics{CompilerDiagnostic::error_at_str(kCall, "boom")});
  SourceResult<CounterState> bang = Err(Diagnostics{CompilerDiagnostic::error_at_str(kCall, "bang")});
  EXPECT_TRUE(same_outputs<CounterAtIntrospection>(boom, boom));
  // The two errors differ in their message alone, which is enough to count as a changed result.
  EXPECT_FALSE(same_outputs<CounterAtIntrospection>(boom, bang));
  // An error is not the same as a successful read, even one that gives an empty state.
  EXPECT_FALSE(same_outputs<CounterAtIntrospection>(boom, CounterState()));
}

TEST(CounterRecords, BothReadsPairTheLeadingNumbers) {
  Harness h;
  h.doc.set_pages(10);
  Location p3 = h.marker(3);
  // The first number is the value at the location and the second the final value, so page 3 of 10
  // gives {3, 10}.
  SourceResult<CounterState> both = kPage.both_values(h.fx.engine, h.doc, p3);
  EXPECT_EQ(numbers(*both), (Numbers{3, 10}));
  // The description spells out the key, the location and the raw span, so reads that differ in one
  // of these can be told apart by their text.
  RecordedKind<CounterBothIntrospection> record(CounterBothIntrospection{{kPage, p3, kCall}});
  EXPECT_EQ(record.describe(),
            "CounterBothIntrospection(Counter(Page), " + p3.debug() + ", Span(" + std::to_string(kCall.raw()) + "))");
}

}  // namespace counter_value_test
}  // namespace runel

#pragma GCC diagnostic pop
