// The engine-level memo wrapper: what a hit hands back, and which changes of the caller's engine
// make the body run again.
#include "runel/library/engine/memoized.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "runel/library/engine/routines.h"
#include "runel/library/foundations/module.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/introspection/introspector.h"
#include "runel/library/library.h"
#include "stub_routines.h"

namespace runel {
namespace memoized_test {

using IntCache = EngineCache<int64_t>;

// One cache serves all tests in the process and is never destroyed. Entries therefore outlive the
// test that made them, and each test has to use keys that no other uses: 10 and 11, then 101 and
// up.
IntCache& cache() {
  static IntCache* const instance = new IntCache("memoized_test");
  return *instance;
}

// The value of `x` is what sets two libraries apart; the rest is built alike.
Library library_with(int64_t x) {
  Scope global = Scope::deduplicating();
  global.define_value("x", Value(x));
  return Library(Module::new_("global", std::move(global)), Module::new_("math", Scope::deduplicating()),
                 test_support::stub_routines());
}

// A body that warns, asks the route whether it is within two levels and answers that (1 or 0),
// or fails when `fail` is set.
struct Body {
  // Counts real executions. The tests pass the body through std::ref so that the count lands in
  // their own object and not in a copy.
  int runs = 0;
  bool fail = false;

  SourceResult<int64_t> operator()(Engine& engine) {
    runs++;
    // Warns before the failure exit, so a failed run leaves a warning in the sink as well.
    engine.sink.warn(CompilerDiagnostic::warning_at(Span::detached(), SharedString("from the body")));
    if (fail) return Err(Diagnostics{CompilerDiagnostic::error_at(Span::detached(), SharedString("failed"))});
    // The only question put to the route. A cached run can serve another route as long as that
    // route gives the same answer.
    return engine.route.within(2) ? int64_t{1} : int64_t{0};
  }
};

StableHasher key_of(uint64_t n) {
  StableHasher key;
  key.write_u64(n);
  return key;
}

TEST(Memoized, AHitAnswersTheResultAndTheSinkOfTheRun) {
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "failure" : "value");
    Body body{.fail = fail};
    Route route = Route::root();
    Library library = library_with(1);
    // Separate sinks: the body runs once, with the first engine, so a warning in the second sink
    // must have been replayed from the cache.
    Sink first_sink, second_sink;
    Engine first{first_sink, route, test_support::stub_routines(), nullptr, nullptr, nullptr, &library};
    Engine second{second_sink, route, test_support::stub_routines(), nullptr, nullptr, nullptr, &library};
    // The two rounds use different keys; with a shared one, the failure round could be answered by
    // the value stored in the round before.
    SourceResult<int64_t> a = memoized(cache(), key_of(fail ? 11 : 10), first, std::ref(body));
    SourceResult<int64_t> b = memoized(cache(), key_of(fail ? 11 : 10), second, std::ref(body));
    EXPECT_EQ(body.runs, 1);
    ASSERT_EQ(a.is_ok(), !fail);
    ASSERT_EQ(b.is_ok(), !fail);
    if (!fail) {
      EXPECT_EQ(b.value(), a.value());
    }
    ASSERT_EQ(second_sink.warnings().size(), 1u);
    EXPECT_EQ(second_sink.warnings()[0].message.str(), "from the body");
  }
}

// Each row changes one part of the caller's engine against a first call with the same key.
TEST(Memoized, ADifferentEngineRunsTheBodyAgain) {
  Library library = library_with(1);
  Library other_library = library_with(2);
  Routines routines = test_support::stub_routines();
  // Built by the same call as `routines`, yet its row expects a second run: a table made alike
  // does not count as the same table.
  Routines other_routines = test_support::stub_routines();
  TraceTarget target;
  Route root = Route::root();
  // Each route lies one level deeper than the last. `one` and `two` are both within two levels and
  // `three` is not, so only `three` changes what the body is told.
  Route one = Route::extend(root);
  Route two = Route::extend(one);
  Route three = Route::extend(two);
  struct Case {
    const char* name;
    const Library* library;
    const Routines* routines;
    const Introspector* introspector;
    const TraceTarget* trace_target;
    const Route* route;
    int runs;
  };
  const Case cases[] = {
      {"the same engine", &library, &routines, nullptr, nullptr, &one, 1},
      {"a route that answers alike", &library, &routines, nullptr, nullptr, &two, 1},
      {"another library", &other_library, &routines, nullptr, nullptr, &one, 2},
      {"no library", nullptr, &routines, nullptr, nullptr, &one, 2},
      {"another routine table", &library, &other_routines, nullptr, nullptr, &one, 2},
      {"an introspector", &library, &routines, &EmptyIntrospector::shared(), nullptr, &one, 2},
      {"a trace target", &library, &routines, nullptr, &target, &one, 2},
      {"a route past the depth asked", &library, &routines, nullptr, nullptr, &three, 2},
  };
  uint64_t key = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh key for each row, so that the first call always runs the body and `runs` is 1 for a
    // hit and 2 for a miss.
    key++;
    Body body;
    Sink sink;
    Engine first{sink, one, routines, nullptr, nullptr, nullptr, &library};
    Engine changed{sink, *c.route, *c.routines, nullptr, c.introspector, c.trace_target, c.library};
    ASSERT_TRUE(memoized(cache(), key_of(key), first, std::ref(body)).is_ok());
    SourceResult<int64_t> again = memoized(cache(), key_of(key), changed, std::ref(body));
    EXPECT_EQ(body.runs, c.runs);
    ASSERT_TRUE(again.is_ok());
    // The answer has to fit the changed engine's route. For `three` it is 0, where a stale hit
    // would hand back 1.
    EXPECT_EQ(again.value(), c.route->within(2) ? 1 : 0);
  }
}

}  // namespace memoized_test
}  // namespace runel
