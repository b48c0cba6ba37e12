/*
 * Exercises counter states, counter keys, the page counter used during layout and the element that
 * displays a counter. A state is a list of numbers that steps pad, raise and cut; a key says which
 * counter an update belongs to. An update is only content until something reads it:
 * ManualPageCounter meets it as a tag while walking a frame, applies it if its key is the page
 * key, and takes the leading number of the result. Small builders make the states, tags and nested
 * frames so that cases fit in table rows.
 */
#include "runel/library/introspection/counter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native_call.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/native_func.h"
#include "runel/library/foundations/native_rule.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/introspection/counter.gen.h"
#include "runel/library/gen/layout/page.gen.h"
#include "runel/library/introspection/location_value.h"
#include "runel/library/layout/frame.h"

namespace runel {
namespace counter_test {

using Numbers = std::vector<uint64_t>;

Numbers numbers(const CounterState& state) { return Numbers(state.numbers().begin(), state.numbers().end()); }
CounterState state(std::initializer_list<uint64_t> n) { return CounterState(CounterState::Numbers(n)); }
// n must be at least 1, since the result of make is dereferenced at once.
NonZero<uint64_t> level(uint64_t n) { return *NonZero<uint64_t>::make(n); }

TEST(CounterState, StepsPadAddAndTruncate) {
  struct Case {
    CounterState start;
    uint64_t level;
    uint64_t by;
    Numbers expected;
  };
  const uint64_t max = std::numeric_limits<uint64_t>::max();
  // A step at level n leaves exactly n numbers: missing ones are filled with zeros, extra ones are
  // dropped, and the amount goes to the nth. So {1, 2, 3} at level 2 loses its 3 and turns 2 into
  // 3, giving {1, 3}, while {1} at level 3 gives {1, 0, 1}. A step by 0 still pads, and adding to
  // the maximum stays there instead of wrapping to 0.
  const Case cases[] = {
      {state({1, 2, 3}), 2, 1, {1, 3}},
      {state({1}), 3, 1, {1, 0, 1}},
      {state({}), 1, 0, {0}},
      {state({1, 0, 1}), 2, 1, {1, 1}},
      {state({max}), 1, 1, {max}},
      // Past three numbers the list leaves its inline room, and comes back into it.
      {state({1, 2}), 6, 1, {1, 2, 0, 0, 0, 1}},
      {state({1, 2, 3, 4, 5}), 2, 1, {1, 3}},
  };
  for (const Case& c : cases) {
    CounterState s = c.start;
    s.step(level(c.level), c.by);
    EXPECT_EQ(numbers(s), c.expected) << c.start.debug();
  }
  EXPECT_EQ(numbers(CounterState::init(true)), Numbers{1});
  EXPECT_EQ(numbers(CounterState::init(false)), Numbers{0});
  // An empty list has no first number and reads as 1, unlike init(false), which stores a 0.
  EXPECT_EQ(state({}).leading_number(), 1u);
  EXPECT_EQ(state({1, 2}).numbers_text().view(), "1, 2");
}

TEST(CounterState, NumbersCopyAndMoveWholeInlineAndOnTheHeap) {
  for (const Numbers& n : {Numbers{}, Numbers{7, 8}, Numbers{1, 2, 3}, Numbers{1, 2, 3, 4, 5, 6, 7}}) {
    // Pushing one at a time makes the seven-number list outgrow its inline room while it is being
    // filled.
    CounterState::Numbers pushed;
    for (uint64_t x : n) pushed.push_back(x);
    CounterState original(pushed);
    CounterState copy = original;
    EXPECT_EQ(copy, original);
    CounterState moved = std::move(copy);
    EXPECT_EQ(numbers(moved), n);
    // Assigning over a longer and a shorter list.
    CounterState longer = state({9, 9, 9, 9, 9});
    longer = original;
    EXPECT_EQ(numbers(longer), n);
    CounterState shorter = state({9});
    shorter = std::move(moved);
    EXPECT_EQ(numbers(shorter), n);
    // copy was moved from above; assigning to it must make it whole again, whatever the move left
    // behind.
    copy = shorter;
    EXPECT_EQ(numbers(copy), n);
  }
}

TEST(CounterState, ConvertsFromAndToValues) {
  auto from = [](Value v) { return FromValue<CounterState>::from_value(std::move(v)); };
  EXPECT_EQ(numbers(*from(Value(int64_t{4}))), Numbers{4});
  EXPECT_EQ(numbers(*from(Value(Array{Value(int64_t{1}), Value(int64_t{2})}))), (Numbers{1, 2}));
  EXPECT_EQ(numbers(*from(Value(Array{}))), Numbers{});
  EXPECT_EQ(from(Value(int64_t{-1})).error().message().view(), "number must be at least zero");
  EXPECT_EQ(from(Value(Str("1"))).error().message().view(), "expected integer or array, found string");

  // The largest uint64 does not fit the language's int64 integers, so it comes out as a float
  // while the 1 beside it stays an integer.
  Value big = IntoValue<CounterState>::into_value(state({1, std::numeric_limits<uint64_t>::max()}));
  const Array& items = big.as<Array>();
  EXPECT_EQ(items.as_slice()[0], Value(int64_t{1}));
  EXPECT_EQ(items.as_slice()[1].kind(), ValueKind::Float);
}

TEST(CounterKey, ConvertsTheAcceptedKinds) {
  auto from = [](Value v) { return FromValue<CounterKey>::from_value(std::move(v)); };
  EXPECT_EQ(*from(Value(Str("pages"))), CounterKey::str("pages"));
  EXPECT_EQ(*from(Value(Label::from_name("fig"))), CounterKey::selector(Selector::label(Label::from_name("fig"))));
  // The page function maps to the dedicated page key, not to a selector for page elements.
  EXPECT_EQ(*from(Value(Func::from(Element(PageElem::vtable())))), CounterKey::page());
  EXPECT_EQ(*from(IntoValue<Location>::into_value(Location(u128{3})))->as_selector(),
            Selector::location(Location(u128{3})));
  EXPECT_EQ(from(Value(int64_t{1})).error().message().view(),
            "expected string, label, function, location, or selector, found integer");
  // The page key goes back to the language as the page element.
  EXPECT_EQ(*from(IntoValue<CounterKey>::into_value(CounterKey::page())), CounterKey::page());
}

// --- The page counter during page layout

SourceResult<Value> failing_update(Engine&, Context&, Args&) {
  return Err(Diagnostics{CompilerDiagnostic::error_at_str(test_support::kCall, "update failed")});
}
const NativeFuncData kFailing = test_support::bare_native("failing", failing_update);

// Wraps an update as the walk meets it: a located element inside a start tag. The tags share
// location 1, because these cases depend on key and order.
FrameItem update_tag(CounterKey key, CounterUpdate update) {
  Content elem = Counter(std::move(key)).update(Span::detached(), std::move(update)).located(Location(u128{1}));
  return FrameItem{Tag::start(std::move(elem))};
}

// Everything sits at the origin of a zero-sized frame, because the order of the items matters here
// and their positions do not.
Frame frame_of(std::vector<FrameItem> items) {
  Frame frame = Frame::soft(Size());
  for (FrameItem& item : items) frame.push(Point(), std::move(item));
  return frame;
}

FrameItem group_of(Frame frame) { return FrameItem::group(GroupItem(std::move(frame))); }

struct PageCase {
  const char* name;
  std::vector<FrameItem> items;
  uint64_t logical;
  bool fails;
};

TEST(ManualPageCounter, VisitAppliesPageUpdatesDepthFirst) {
  std::vector<PageCase> cases;
  cases.push_back({"an update in a nested group",
                   {group_of(frame_of({group_of(frame_of({update_tag(CounterKey::page(), CounterUpdate::set(state({5})))}))}))},
                   5,
                   false});
  cases.push_back({"an empty set reads as 1", {update_tag(CounterKey::page(), CounterUpdate::set(state({})))}, 1, false});
  cases.push_back({"steps follow in order",
                   {update_tag(CounterKey::page(), CounterUpdate::set(state({3}))),
                    update_tag(CounterKey::page(), CounterUpdate::step(level(1)))},
                   4,
                   false});
  // The string key "page" names a custom counter, distinct from the page key, so its 9 is not
  // taken, and the page stays at 2.
  cases.push_back({"other counters are ignored",
                   {update_tag(CounterKey::str("page"), CounterUpdate::set(state({9}))),
                    FrameItem{Tag::end(Location(u128{1}), 1)}},
                   2,
                   false});
  // The walk stops at the error with the logical page still at 2; the later set to 7 is not
  // reached.
  cases.push_back({"a failing update ends the walk",
                   {update_tag(CounterKey::page(), CounterUpdate::func(Func::native(kFailing))),
                    update_tag(CounterKey::page(), CounterUpdate::set(state({7})))},
                   2,
                   true});
  for (PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::EngineFixture f;
    ManualPageCounter counter;
    // Moves the counter to page 2, so a visit that changes nothing is told apart from an empty
    // set, which gives 1.
    counter.step();
    SourceResult<void> visited = counter.visit(f.engine, frame_of(std::move(c.items)));
    EXPECT_EQ(visited.is_err(), c.fails);
    if (c.fails) test_support::expect_one_error(visited, "update failed", test_support::kCall);
    EXPECT_EQ(counter.logical, c.logical);
    // Updates alter the logical number alone; the physical one keeps the 2 from the step.
    EXPECT_EQ(counter.physical.get(), 2u);
  }
}

// --- Display through the element's rule

TEST(CounterDisplay, TheRuleShowsTheValueAtTheElement) {
  test_support::EngineFixture f;
  Content elem = pack(CounterDisplayElem{Counter(CounterKey::page()), Smart<Numbering>::auto_(), false});
  elem.set_span(test_support::kCall);
  // The rule reads the counter at the element's own location, so one is set before the rule is
  // applied.
  elem = std::move(elem).located(Location(u128{3}));
  NativeRuleMap rules = NativeRuleMap::new_();
  std::optional<NativeShowRule> rule = rules.get(Target::Paged, elem);
  ASSERT_TRUE(rule.has_value());
  // No document yet: page 1, and no page numbering, so "1.1".
  SourceResult<Content> shown = rule->apply(elem, f.engine, StyleChain());
  ASSERT_TRUE(shown.is_ok());
  // A pattern with two places writes only the first when given a single number, so {1} shows as 1.
  EXPECT_EQ(Value(*shown).repr().view(), "[1]");
  EXPECT_EQ(f.sink.introspections().size(), 2u);
}

TEST(Counter, UpdateCarriesTheKeyAndTheSpan) {
  Content content = Counter(CounterKey::str("x")).update(test_support::kCall, CounterUpdate::step(level(2)));
  const CounterUpdateElem& elem = unpack<CounterUpdateElem>(content);
  EXPECT_EQ(elem.key, CounterKey::str("x"));
  EXPECT_EQ(elem.update, CounterUpdate::step(level(2)));
  EXPECT_EQ(content.span(), test_support::kCall);
}

}  // namespace counter_test
}  // namespace runel
