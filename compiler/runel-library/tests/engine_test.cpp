/*
 * Exercises the state an Engine carries through an evaluation: the Sink that collects warnings,
 * delayed errors, traced values and introspection records, and the Route that measures nesting
 * depth and knows the files on the way. Sink tests feed one or two sinks and read the lists back,
 * since order, duplicates and limits show there. Route tests build a chain of segments through
 * `nest`, which calls the given body while the outer segments are still on the stack. The last
 * test joins the two sides, sending warnings through an EngineWarningSink into the engine's sink.
 */
#include "runel/library/engine/engine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/introspection/record.h"
#include "runel/syntax/path.h"
#include "stub_routines.h"

namespace runel {
namespace engine_test {

// The file interner is process-wide, so these paths are used by no other test.
FileId file(std::string_view path) {
  // A path that VirtualPath refuses turns into the default one, so distinct ids need well-formed,
  // distinct paths.
  return FileId::new_(RootedPath{PathRoot::project(), VirtualPath::new_(path).value_or(VirtualPath())});
}

// All spans lie in one file, so the number alone tells them apart.
Span at(uint64_t number) { return Span::from_number(FileId::from_raw(7), number); }

CompilerDiagnostic warning(Span span, std::string_view message) {
  return CompilerDiagnostic::warning_at(span, SharedString(message));
}

// Keeps the values and drops the styles recorded beside them. Each value must hold an integer.
std::vector<int64_t> ints(const SharedVec<TracedValue>& values) {
  std::vector<int64_t> out;
  for (const TracedValue& value : values) out.push_back(value.first.as<int64_t>());
  return out;
}

// The views point into the diagnostics' own strings, so the list has to outlive the result.
std::vector<std::string_view> messages(const Diagnostics& diags) {
  std::vector<std::string_view> out;
  for (const CompilerDiagnostic& diag : diags) out.push_back(diag.message.view());
  return out;
}

TEST(Sink, KeepsAWarningOncePerSpanAndMessage) {
  struct Case {
    const char* name;
    CompilerDiagnostic second;
    bool kept;
  };
  // The table below varies one aspect of this warning at a time. Span, including a sub-range, and
  // message decide whether the second is new; hints, trace and severity do not.
  CompilerDiagnostic first = warning(at(10), "unused variable").and_hint_str("remove it");
  CompilerDiagnostic traced = first;
  traced.trace.push(Spanned<TracePoint>{TracePoint{TracePoint::Kind::Call, SharedString("f")}, at(11)});
  CompilerDiagnostic as_error = first;
  as_error.severity = Severity::Error;
  CompilerDiagnostic narrower = first;
  narrower.span = DiagSpan::with_sub_range(at(10), SubRange{0, 3});
  const Case cases[] = {
      {"the same warning", first, false},
      {"other hints", warning(at(10), "unused variable").and_hint_str("rename it to _"), false},
      {"another trace", traced, false},
      {"another severity", as_error, false},
      {"another span", warning(at(12), "unused variable"), true},
      {"a sub-range of the span", narrower, true},
      {"another message", warning(at(10), "unused import"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sink sink;
    sink.warn(first);
    sink.warn(c.second);
    ASSERT_EQ(sink.warnings().size(), c.kept ? 2u : 1u);
    // The warning that came first stays exactly as it was: nothing of a dropped repeat, such as
    // its hints, is merged into it.
    EXPECT_EQ(sink.warnings()[0], first);
    if (c.kept) {
      EXPECT_EQ(sink.warnings()[1], c.second);
    }
  }
}

TEST(Sink, TracesAtMostTenValues) {
  Sink sink;
  // Offers 0 to 10. The eleventh value is dropped without an error, and the earliest ones are
  // kept.
  for (int64_t i = 0; i < 11; i++) sink.value(Value(i), std::nullopt);
  EXPECT_EQ(ints(sink.values()), (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(Sink, ExtendFillsOnlyTheRoomLeftForValues) {
  struct Case {
    int64_t held;
    size_t kept;
  };
  // Five values arrive and the sink holds at most ten, so min(5, 10 - held) get in. With 8 held
  // there is room for two, and 100 and 101 are taken from the front.
  const Case cases[] = {{0, 5}, {5, 5}, {8, 2}, {10, 0}};
  SharedVec<TracedValue> incoming;
  for (int64_t i = 100; i < 105; i++) incoming.push(TracedValue(Value(i), std::nullopt));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    Sink sink;
    std::vector<int64_t> expected;
    for (int64_t i = 0; i < c.held; i++) {
      sink.value(Value(i), std::nullopt);
      expected.push_back(i);
    }
    for (size_t i = 0; i < c.kept; i++) expected.push_back(100 + static_cast<int64_t>(i));
    sink.extend({}, {}, {}, incoming);
    EXPECT_EQ(ints(sink.values()), expected);
  }
}

// Allocates a new record on each call. The id also serves as the location, so records with
// different ids differ in content.
IntrospectHandle marker(u128 id) {
  return std::make_shared<const RecordedKind<MeasureIntrospection>>(
      MeasureIntrospection{id, Location(id), Span::detached(), Span::detached()});
}

TEST(Sink, MergingAnotherSinkKeepsOrderAndDropsRepeatedWarnings) {
  IntrospectHandle a = marker(1);
  IntrospectHandle b = marker(2);

  Sink sink;
  sink.introspection(a);
  sink.delayed_error(CompilerDiagnostic::error_at(at(1), "own error"));
  sink.warn(warning(at(2), "seen"));
  sink.warn(warning(at(3), "also seen"));

  Sink other;
  other.introspection(b);
  other.delayed_errors(Diagnostics{CompilerDiagnostic::error_at(at(4), "first delayed"),
                                   CompilerDiagnostic::error_at(at(5), "second delayed")});
  // The hint makes this copy distinguishable: if it replaced the sink's own warning, the hints
  // checked below would not be empty.
  other.warn(warning(at(3), "also seen").and_hint_str("a hint does not make it new"));
  other.warn(warning(at(6), "new"));
  other.warn(warning(at(2), "seen"));
  other.value(Value(int64_t{42}), Styles());

  // The sink's own entries come first and the other's follow in their order. Each incoming warning
  // is held against those already known.
  sink.extend_from_sink(std::move(other));
  // The merged warning's key is now known here as well.
  sink.warn(warning(at(6), "new"));

  ASSERT_EQ(sink.introspections().size(), 2u);
  EXPECT_EQ(sink.introspections().flat()[0], a);
  EXPECT_EQ(sink.introspections().flat()[1], b);
  EXPECT_EQ(messages(sink.delayed()),
            (std::vector<std::string_view>{"own error", "first delayed", "second delayed"}));
  EXPECT_EQ(messages(sink.warnings()), (std::vector<std::string_view>{"seen", "also seen", "new"}));
  EXPECT_TRUE(sink.warnings()[1].hints.empty());
  EXPECT_EQ(ints(sink.values()), std::vector<int64_t>{42});
  EXPECT_TRUE(sink.values()[0].second.has_value());

  // Called on an rvalue, this takes the list out of the sink, which is not used afterwards.
  Diagnostics warnings = std::move(sink).warnings();
  EXPECT_EQ(warnings.size(), 3u);
}

TEST(Sink, ExtendWithItsOwnListsDuplicatesAllButWarnings) {
  Sink sink;
  sink.delayed_error(CompilerDiagnostic::error_at(at(1), "delayed"));
  sink.warn(warning(at(2), "warned"));
  for (int64_t i = 0; i < 4; i++) sink.value(Value(i), std::nullopt);
  // The arguments are the very lists that grow. Each has to be read as it stood before the append,
  // or the copying would chase its own end or read storage that has moved. Four values doubled
  // make eight, below the limit of ten, so nothing is cut off here.
  sink.extend(sink.introspections(), sink.delayed(), sink.warnings(), sink.values());
  EXPECT_EQ(messages(sink.delayed()), (std::vector<std::string_view>{"delayed", "delayed"}));
  EXPECT_EQ(sink.warnings().size(), 1u);
  EXPECT_EQ(ints(sink.values()), (std::vector<int64_t>{0, 1, 2, 3, 0, 1, 2, 3}));
}

// Records handed on through shared pieces still read back in the order they were asked, however
// the lists were appended: short and long ones, a list into itself, and a chain far deeper than
// any list nests.
TEST(IntrospectionList, ReadsBackInOrderHoweverItWasAppended) {
  std::vector<IntrospectHandle> asked;
  // Notes each record in `asked` as it goes into a list, which makes `asked` the expected order as
  // long as the lists are appended in the order they were filled.
  auto ask = [&](IntrospectionList& list) {
    asked.push_back(marker(asked.size() + 1));
    list.push(asked.back());
  };
  IntrospectionList list;
  ask(list);
  IntrospectionList small;
  ask(small);
  ask(small);
  // Passed as a copy, with two records; the nine of `large` follow, to cover lists of different
  // lengths.
  list.append(small);
  IntrospectionList large;
  for (int i = 0; i < 9; i++) ask(large);
  list.append(large);
  ask(list);
  // Its own copy, appended: every record so far once more.
  std::vector<IntrospectHandle> expected = asked;
  expected.insert(expected.end(), asked.begin(), asked.end());
  // Before this the list holds 1 + 2 + 9 + 1 = 13 records, afterwards 26. As above, source and
  // target are the same object.
  list.append(list);
  EXPECT_EQ(list.size(), expected.size());
  SharedVec<IntrospectHandle> flat = list.flat();
  EXPECT_EQ(std::vector<IntrospectHandle>(flat.begin(), flat.end()), expected);

  // Each level holds a record of its own after the level below it, as nested memoised calls do.
  IntrospectionList chain;
  std::vector<IntrospectHandle> order;
  for (int level = 0; level < 5000; level++) {
    IntrospectionList outer;
    for (int i = 0; i < 5; i++) {
      // Steps of 8 with i below 5 keep the ids of different levels apart.
      order.push_back(marker(level * 8 + i));
      outer.push(order.back());
    }
    // The level's own five records are already in, so the whole chain so far lands behind them.
    // After 5000 rounds the pieces nest 5000 deep, which flat() has to read without losing the
    // order.
    outer.append(std::move(chain));
    chain = std::move(outer);
  }
  flat = chain.flat();
  ASSERT_EQ(flat.size(), order.size());
  std::vector<IntrospectHandle> read(flat.begin(), flat.end());
  // The outermost level's records come first, each level's before the one it nests.
  std::vector<IntrospectHandle> want;
  // Walks the levels backwards, because the one built last is the outermost. Each level added five
  // entries to `order`, so level 2 starts at index 10.
  for (int level = 4999; level >= 0; level--)
    for (int i = 0; i < 5; i++) want.push_back(order[level * 5 + i]);
  EXPECT_EQ(read, want);
}

// Opens one segment per entry of `levels`, outermost first, and hands the innermost to `body`,
// the way nested evaluations keep their segments on the stack.
void nest(const Route& outer, std::span<const size_t> levels, const std::function<void(const Route&)>& body) {
  if (levels.empty()) return body(outer);
  // Extending already counts as one level. A wish for 3 therefore needs two increases, and a wish
  // for 0 takes that one back.
  Route inner = Route::extend(outer);
  for (size_t i = 1; i < levels[0]; i++) inner.increase();
  if (levels[0] == 0) inner.decrease();
  // The recursion happens inside the lifetime of `inner`, so the segments further in can still
  // refer to it.
  nest(inner, levels.subspan(1), body);
}

// The root adds no level, so the innermost route is exactly `count` levels deep.
void nest_ones(size_t count, const std::function<void(const Route&)>& body) {
  std::vector<size_t> levels(count, 1);
  Route root = Route::root();
  nest(root, levels, body);
}

TEST(Route, RootIsWithinEveryDepth) {
  Route root = Route::root();
  // The root has depth 0 and so passes even the limit 0. The two largest values check that the
  // arithmetic does not wrap around.
  for (size_t depth : {size_t{0}, size_t{1}, size_t{80}, SIZE_MAX - 1, SIZE_MAX}) {
    SCOPED_TRACE(depth);
    EXPECT_TRUE(root.within(depth));
  }
  EXPECT_TRUE(root.check_call_depth().is_ok());
}

TEST(Route, WithinWhenTheLevelsAddUpToAtMostTheDepth) {
  struct Case {
    std::vector<size_t> levels;
    size_t depth;
    bool within;
  };
  // The sum over all segments counts, wherever the levels sit: {1, 0, 2} makes 3, which exceeds 2
  // and fits 3.
  const Case cases[] = {
      {{1}, 0, false},       {{1}, 1, true},       {{3, 1}, 3, false},    {{3, 1}, 4, true},
      {{1, 0, 2}, 2, false}, {{1, 0, 2}, 3, true}, {{0}, 0, true},        {{5}, SIZE_MAX, true},
      {{2, 2, 2}, 5, false}, {{2, 2, 2}, 6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.levels) + " at " + std::to_string(c.depth));
    Route root = Route::root();
    nest(root, c.levels, [&](const Route& inner) { EXPECT_EQ(inner.within(c.depth), c.within); });
  }
}

TEST(Route, CachedBoundsNeverChangeAnAnswer) {
  struct Ask {
    size_t depth;
    bool within;
  };
  // A false answer must leave no bound behind, or the 75 after the 70 would pass.
  const Ask asks[] = {{70, false}, {75, false}, {200, true}, {80, true}, {79, false},
                      {81, true},  {0, false},  {80, true},  {79, false}};
  // All questions go to the same route, 80 levels deep, so whatever it remembers from one answer
  // is in play for the next. The pass at 200 proves just that the depth is at most 200; 79 must
  // still fail after it.
  nest_ones(80, [&](const Route& inner) {
    for (const Ask& ask : asks) {
      SCOPED_TRACE(ask.depth);
      EXPECT_EQ(inner.within(ask.depth), ask.within);
    }
  });
}

TEST(Route, ALevelAddedAfterAnAnswerIsCounted) {
  Route root = Route::root();
  Route outer = Route::extend(root);
  Route inner = Route::extend(outer);
  EXPECT_TRUE(inner.within(2));
  // The answer above may have left a bound of 2 behind. The route is now three levels deep, so
  // that bound must not answer the same question again.
  inner.increase();
  EXPECT_FALSE(inner.within(2));
  EXPECT_TRUE(inner.within(3));
  inner.decrease();
  EXPECT_TRUE(inner.within(2));
}

TEST(Route, ThreadsAskingTogetherAgree) {
  nest_ones(80, [](const Route& inner) {
    std::vector<std::thread> threads;
    // One slot per thread, sized before the threads start and read after they are joined, so the
    // counters need no lock.
    std::vector<int> wrong(4, 0);
    for (size_t t = 0; t < wrong.size(); t++) {
      threads.emplace_back([&, t] {
        for (size_t round = 0; round < 500; round++) {
          // Multiples of 7 run through all 160 remainders, so 500 rounds ask each depth from 0 to
          // 159 at least three times. The offset by thread makes the threads ask different depths
          // in the same round. Depths from 80 up must pass.
          size_t depth = (round * 7 + t * 13) % 160;
          if (inner.within(depth) != (depth >= 80)) wrong[t]++;
        }
      });
    }
    // Joined inside the callback, because `inner` ends with it.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
  });
}

// Gives the three depth checks, which differ in result type, one shape: nothing when the check
// passes, otherwise the error with its hints.
struct DepthCase {
  const char* name;
  size_t limit;
  std::function<std::optional<HintedString>(const Route&)> check;
  HintedString expected;
};

std::optional<HintedString> failure(HintedResult<void> result) {
  if (result.is_ok()) return std::nullopt;
  return result.release_error();
}

TEST(Route, DepthChecksFailOneLevelBeyondTheirLimit) {
  // The call check returns a plain message, so its row wraps it into a HintedString without hints;
  // the other two already return hinted errors and go through `failure`.
  const DepthCase cases[] = {
      {"call", Route::MAX_CALL_DEPTH,
       [](const Route& route) -> std::optional<HintedString> {
         MessageResult<void> result = route.check_call_depth();
         if (result.is_ok()) return std::nullopt;
         return HintedString(result.release_error());
       },
       HintedString::new_("maximum function call depth exceeded")},
      {"show", Route::MAX_SHOW_DEPTH, [](const Route& route) { return failure(route.check_show_depth()); },
       HintedString::new_("maximum show rule depth exceeded")
           .and_hint_str("maybe a show rule matches its own output")
           .and_hint_str("maybe there are too deeply nested elements")},
      {"layout", Route::MAX_LAYOUT_DEPTH, [](const Route& route) { return failure(route.check_layout_depth()); },
       HintedString::new_("maximum layout depth exceeded")
           .and_hint_str("try to reduce the amount of nesting in your layout")},
  };
  // The rows above use the constants themselves, so a changed limit would pass unnoticed without
  // these three lines.
  EXPECT_EQ(Route::MAX_CALL_DEPTH, 80u);
  EXPECT_EQ(Route::MAX_SHOW_DEPTH, 64u);
  EXPECT_EQ(Route::MAX_LAYOUT_DEPTH, 72u);
  for (const DepthCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The limit itself is still allowed: 80 nested calls pass and the 81st fails.
    nest_ones(c.limit, [&](const Route& inner) { EXPECT_FALSE(c.check(inner).has_value()); });
    nest_ones(c.limit + 1, [&](const Route& inner) { EXPECT_EQ(c.check(inner), c.expected); });
  }
}

TEST(Route, ContainsAFileOfAnySegment) {
  FileId main = file("/engine-test/main.rnl");
  FileId chapter = file("/engine-test/chapter.rnl");
  FileId other = file("/engine-test/other.rnl");

  // The chain from outside in is root with main, a segment without a file, one with chapter, and
  // again one without.
  Route root = Route::root();
  root.with_id(main);
  Route unnamed = Route::extend(root);
  Route named = Route::extend(unnamed);
  named.with_id(chapter);
  Route inner = Route::extend(named);

  struct Case {
    FileId id;
    bool contained;
  };
  const Case cases[] = {{main, true}, {chapter, true}, {other, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id.fmt().view());
    EXPECT_EQ(inner.contains(c.id), c.contained);
  }
  // The search runs outwards only: `unnamed` lies outside the segment that names the chapter, so
  // it does not see it.
  EXPECT_FALSE(unnamed.contains(chapter));
  EXPECT_FALSE(Route::root().contains(main));
}

TEST(WarningSink, EmitsAWarningAtItsSpan) {
  Sink sink;
  Route root = Route::root();
  Engine engine{sink, root, test_support::stub_routines()};
  EngineWarningSink warnings(engine, at(20));
  // Emits through the base class reference, as code that knows just the WarningSink interface
  // does.
  WarningSink& emitter = warnings;
  emitter.emit(HintedString::new_("unknown font family").and_hint_str("check the spelling"));
  // Same span and message as the one before, so the sink drops it. The single warning checked
  // below is the first, which still has its hint.
  emitter.emit(HintedString::new_("unknown font family"));

  ASSERT_EQ(sink.warnings().size(), 1u);
  const CompilerDiagnostic& diag = sink.warnings()[0];
  EXPECT_EQ(diag.severity, Severity::Warning);
  EXPECT_EQ(diag.span, DiagSpan::from(at(20)));
  EXPECT_EQ(diag.message, "unknown font family");
  ASSERT_EQ(diag.hints.size(), 1u);
  EXPECT_EQ(diag.hints[0], (Hint{DiagSpan::from(Span::detached()), SharedString("check the spelling")}));
  EXPECT_TRUE(diag.trace.empty());

  // Needs no engine, and what it receives goes nowhere: the count in the sink stays at one.
  IgnoreWarnings ignore;
  static_cast<WarningSink&>(ignore).emit(HintedString::new_("dropped"));
  EXPECT_EQ(sink.warnings().size(), 1u);
}

}  // namespace engine_test
}  // namespace runel
