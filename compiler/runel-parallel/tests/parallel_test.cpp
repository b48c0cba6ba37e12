// Parallel layout jobs: outputs and merged sinks in item order, whatever the schedule.
#include "runel/parallel/parallel.h"

#include <gtest/gtest.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/task_arena.h>

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "runel/library/engine/routines.h"
#include "runel/library/introspection/tracked_introspector.h"

namespace runel {
namespace parallel_test {

Span at(uint64_t number) { return Span::from_number(FileId::from_raw(9), number); }

std::vector<std::string_view> messages(const Diagnostics& diags) {
  std::vector<std::string_view> out;
  for (const CompilerDiagnostic& diag : diags) out.push_back(diag.message.view());
  return out;
}

// The jobs only hand the table on; none of its entries is called.
const Routines kNoRoutines;

struct Outer {
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, kNoRoutines};
};

TEST(RunParallel, NoItemsRunNothing) {
  Outer outer;
  outer.sink.warn(CompilerDiagnostic::warning_at(at(1), SharedString("before")));
  std::atomic<int> calls = 0;
  std::vector<int> items;
  std::vector<int> out = run_parallel(outer.engine, std::span<const int>(items), [&](Engine&, int item) {
    calls++;
    return item;
  });
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(calls.load(), 0);
  EXPECT_EQ(messages(outer.sink.warnings()), std::vector<std::string_view>{"before"});
}

// The first job waits until the last has finished, so its warnings are merged after being written
// last; they still come first.
TEST(RunParallel, OutputsAndWarningsFollowItemOrder) {
  tbb::global_control threads(tbb::global_control::max_allowed_parallelism, 4);
  Outer outer;
  std::atomic<bool> last_done = false;
  std::vector<int> items = {0, 1, 2, 3};
  auto job = [&](Engine& engine, int item) {
    if (item == 0) {
      for (int spins = 0; !last_done && spins < 2000; spins++) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    engine.sink.warn(CompilerDiagnostic::warning_at(at(10 + item), SharedString(std::to_string(item))));
    if (item == 3) last_done = true;
    return item * 10;
  };
  std::vector<int> out = run_parallel(outer.engine, std::span<const int>(items), job);
  EXPECT_EQ(out, (std::vector<int>{0, 10, 20, 30}));
  EXPECT_EQ(messages(outer.sink.warnings()), (std::vector<std::string_view>{"0", "1", "2", "3"}));
}

TEST(RunParallel, SameWarningOfTwoJobsIsKeptOnce) {
  Outer outer;
  std::vector<int> items = {0, 1};
  run_parallel(outer.engine, std::span<const int>(items), [](Engine& engine, int) {
    engine.sink.warn(CompilerDiagnostic::warning_at(at(5), SharedString("twice")));
    return 0;
  });
  EXPECT_EQ(messages(outer.sink.warnings()), std::vector<std::string_view>{"twice"});
}

// A failing job's output comes back beside the others, and its sink (warnings and delayed errors
// issued before it failed) is merged like theirs; no job sees another's sink.
TEST(RunParallel, FailingJobKeepsItsSinkAndTouchesNoOther) {
  Outer outer;
  std::vector<int> items = {0, 1, 2};
  auto job = [](Engine& engine, int item) -> SourceResult<int> {
    if (!engine.sink.warnings().empty()) return Err(Diagnostics{CompilerDiagnostic::error_at_str(at(1), "shared")});
    engine.sink.warn(CompilerDiagnostic::warning_at(at(20 + item), SharedString("w" + std::to_string(item))));
    if (item != 1) return item;
    engine.sink.delayed_error(CompilerDiagnostic::error_at_str(at(30), "delayed"));
    return Err(Diagnostics{CompilerDiagnostic::error_at_str(at(31), "failed")});
  };
  std::vector<SourceResult<int>> out = run_parallel(outer.engine, std::span<const int>(items), job);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_TRUE(out[0].is_ok());
  ASSERT_FALSE(out[1].is_ok());
  EXPECT_EQ(out[1].error()[0].message.view(), "failed");
  EXPECT_TRUE(out[2].is_ok());
  EXPECT_EQ(messages(outer.sink.warnings()), (std::vector<std::string_view>{"w0", "w1", "w2"}));
  EXPECT_EQ(messages(outer.sink.delayed()), std::vector<std::string_view>{"delayed"});
}

// Each job continues the caller's route without a level of its own.
TEST(RunParallel, JobRouteIsAnUnnestedSegmentOverTheCallers) {
  Outer outer;
  Route nested = Route::extend(outer.route);
  Engine engine{outer.sink, nested, outer.engine.routines};
  std::vector<int> items = {0};
  std::vector<bool> seen = run_parallel(engine, std::span<const int>(items), [&](Engine& job, int) {
    return job.route.outer() == &nested && job.route.levels() == 0 && &job.sink != &outer.sink;
  });
  EXPECT_EQ(seen, std::vector<bool>{true});
}

// Many more items than threads queue as tasks in their slots; nested calls share the pool.
TEST(RunParallel, ManyItemsAndNestedCalls) {
  Outer outer;
  std::vector<size_t> items(100'000);
  for (size_t i = 0; i < items.size(); i++) items[i] = i;
  std::vector<size_t> out = run_parallel(outer.engine, std::span<const size_t>(items), [](Engine&, size_t i) { return i; });
  ASSERT_EQ(out.size(), items.size());
  EXPECT_EQ(out, items);

  std::vector<int> rows = {0, 1, 2, 3};
  std::vector<int> sums = run_parallel(outer.engine, std::span<const int>(rows), [&](Engine& engine, int row) {
    std::vector<int> inner = run_parallel(engine, std::span<const int>(rows), [&](Engine&, int col) { return row * col; });
    return inner[0] + inner[1] + inner[2] + inner[3];
  });
  EXPECT_EQ(sums, (std::vector<int>{0, 6, 12, 18}));
}

// Warming jobs run once each, on forked engines, and leave the caller's sink as it was.
TEST(WarmParallel, RunsEveryItemAndDropsTheJobsSinks) {
  tbb::global_control threads(tbb::global_control::max_allowed_parallelism, 4);
  Outer outer;
  std::vector<int> items = {0, 1, 2, 3, 4, 5};
  std::vector<std::atomic<int>> runs(items.size());
  warm_parallel(outer.engine, std::span<const int>(items), [&](Engine& engine, int item) {
    engine.sink.warn(CompilerDiagnostic::warning_at(at(20 + item), SharedString("dropped")));
    runs[static_cast<size_t>(item)]++;
    return &engine.sink != &outer.sink;
  });
  for (const std::atomic<int>& count : runs) EXPECT_EQ(count.load(), 1);
  EXPECT_TRUE(outer.sink.warnings().empty());
}

// What jobs ask of a tracked introspector reaches the caller's recorder as one thread running the
// jobs in turn would record it, however they were scheduled; warming jobs record nothing there,
// as their results reach the caller only through later memoised calls.
TEST(RunParallel, JobsRecordWhatTheyAskInItemOrder) {
  tbb::global_control threads(tbb::global_control::max_allowed_parallelism, 4);
  IntrospectorRecorder recorder;
  TrackedIntrospector tracked(EmptyIntrospector::shared(), &recorder);
  Outer outer;
  outer.engine.introspector = &tracked;
  std::atomic<bool> last_done = false;
  std::vector<int> items = {0, 1, 2, 3};
  auto ask = [](Engine& engine, int item) {
    for (int k = 0; k < 3; k++) (void)engine.introspector->page(Location(u128(item * 10 + k)));
    (void)engine.introspector->pages();
  };
  run_parallel(outer.engine, std::span<const int>(items), [&](Engine& engine, int item) {
    if (item == 0) {
      for (int spins = 0; !last_done && spins < 2000; spins++) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ask(engine, item);
    if (item == 3) last_done = true;
    return item;
  });
  std::vector<std::string> asked;
  for (const auto& record : recorder.snapshot())
    asked.push_back(record.call.location() ? std::to_string(static_cast<uint64_t>(record.call.location()->raw()))
                                           : "pages");
  EXPECT_EQ(asked, (std::vector<std::string>{"0", "1", "2", "pages", "10", "11", "12", "20", "21", "22", "30", "31",
                                             "32"}));

  IntrospectorRecorder warm_recorder;
  TrackedIntrospector warm_tracked(EmptyIntrospector::shared(), &warm_recorder);
  outer.engine.introspector = &warm_tracked;
  warm_parallel(outer.engine, std::span<const int>(items), ask);
  EXPECT_EQ(warm_recorder.size(), 0u);
}

TEST(ParallelSlots, FollowThePoolsThreadLimit) {
  {
    tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
    EXPECT_EQ(parallel_slots(), 1u);
  }
  tbb::global_control two(tbb::global_control::max_allowed_parallelism, 2);
  tbb::task_arena arena(2);
  arena.execute([] { EXPECT_EQ(parallel_slots(), 2u); });
}

}  // namespace parallel_test
}  // namespace runel
