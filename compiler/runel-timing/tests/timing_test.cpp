/*
 * Checks that scopes record paired start and end events while recording is on, and nothing
 * otherwise. The flag, the event buffer and the thread counter belong to the whole process, so the
 * fixture resets the first two around each test. The counter cannot be reset, which is why thread
 * numbers are compared relative to each other, except in a fresh child process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "runel/timing/timing.h"

namespace runel {
namespace timing_test {

// Every test starts and ends with recording off and the buffer empty.
class Timing : public ::testing::Test {
 protected:
  // Recording goes off before the buffer is drained, so that no scope opened afterwards can refill
  // it.
  void SetUp() override {
    set_timing_enabled(false);
    (void)timing_events_take();
  }
  void TearDown() override {
    set_timing_enabled(false);
    (void)timing_events_take();
  }
};

// The join guarantees that the scope has closed before the events are taken. Everything in the
// buffer is returned, so it must be empty beforehand for the result to hold just this scope.
std::vector<TimingEvent> time_one_scope_on_new_thread(const char* name, uint64_t span) {
  std::thread([&] { TimingScope scope(name, span); }).join();
  return timing_events_take();
}

TEST_F(Timing, DisabledScopesRecordNothing) {
  for (int i = 0; i < 100; i++) {
    TimingScope outer("compile");
    TimingScope inner("parse", 42);
  }
  // A new thread is tried too, since the flag is shared by the process and not kept per thread.
  std::thread([] { TimingScope scope("layout document"); }).join();
  EXPECT_TRUE(timing_events_take().empty());
}

TEST_F(Timing, ScopeOnNewThreadGivesStartAndEnd) {
  set_timing_enabled(true);
  // The span needs more than 32 bits, so a narrowed field would show.
  std::vector<TimingEvent> events = time_one_scope_on_new_thread("eval", 0x1234'5678'9abc);
  ASSERT_EQ(events.size(), 2u);
  const TimingEvent& start = events[0];
  const TimingEvent& end = events[1];
  EXPECT_EQ(start.kind, TimingEventKind::Start);
  EXPECT_EQ(end.kind, TimingEventKind::End);
  for (const TimingEvent& e : events) {
    EXPECT_STREQ(e.name, "eval");
    EXPECT_EQ(e.span, 0x1234'5678'9abcu);
    EXPECT_NE(e.thread, 0u);
    EXPECT_LT(e.nanos, 1'000'000'000u);
    EXPECT_GT(e.seconds, 1'577'836'800u);  // later than 2020: the stamp is real system time
  }
  EXPECT_EQ(start.thread, end.thread);
  // Pairs compare seconds first and nanoseconds only on a tie, so a scope that crosses a full
  // second is still ordered correctly.
  EXPECT_LE(std::make_pair(start.seconds, start.nanos), std::make_pair(end.seconds, end.nanos));

  // Each new thread draws the next number; this thread's own number is not reused.
  std::vector<TimingEvent> next = time_one_scope_on_new_thread("eval", 0);
  ASSERT_EQ(next.size(), 2u);
  // Exactly one more holds only because no other thread opens its first recorded scope between the
  // two calls.
  EXPECT_EQ(next[0].thread, start.thread + 1);
  EXPECT_EQ(next[0].span, 0u);
}

TEST_F(Timing, FirstThreadEverTimedIsNumberOne) {
  // A re-executed child runs only this test, so no thread has been numbered yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports through its exit code: 0 when both events carry thread number 1, otherwise
  // 1.
  EXPECT_EXIT(
      {
        set_timing_enabled(true);
        std::vector<TimingEvent> events = time_one_scope_on_new_thread("compile", 0);
        bool ok = events.size() == 2 && events[0].thread == 1 && events[1].thread == 1;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(Timing, NestedScopesCloseInReverseOrder) {
  set_timing_enabled(true);
  {
    // The inner scope has its own block and so closes first, giving start, start, end, end.
    TimingScope outer("layout document");
    { TimingScope inner("page run", 7); }
  }
  std::vector<TimingEvent> events = timing_events_take();
  ASSERT_EQ(events.size(), 4u);
  const std::pair<std::string_view, TimingEventKind> expected[] = {
      {"layout document", TimingEventKind::Start},
      {"page run", TimingEventKind::Start},
      {"page run", TimingEventKind::End},
      {"layout document", TimingEventKind::End},
  };
  for (size_t i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    // The expected name is a string_view, so this compares characters and not pointers.
    EXPECT_EQ(events[i].name, expected[i].first);
    EXPECT_EQ(events[i].kind, expected[i].second);
    EXPECT_EQ(events[i].thread, events[0].thread);
  }
  EXPECT_EQ(events[1].span, 7u);
  EXPECT_EQ(events[0].span, 0u);
}

TEST_F(Timing, ScopeOpenedWhileDisabledStaysInert) {
  {
    // This scope is still open when the flag goes on; its destructor looks at what the scope noted
    // at opening, so no lone end event appears.
    TimingScope before("realize");
    set_timing_enabled(true);
  }
  {
    // The reverse case: the flag is off again by the time this scope closes, yet its end must
    // still be recorded.
    TimingScope during("realize");
    set_timing_enabled(false);
  }
  // Only the scope opened while enabled records, and it records both of its events.
  std::vector<TimingEvent> events = timing_events_take();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, TimingEventKind::Start);
  EXPECT_EQ(events[1].kind, TimingEventKind::End);
}

TEST_F(Timing, EventsFromManyThreadsAreAllRecorded) {
  constexpr int kThreads = 8;
  constexpr int kScopes = 2000;
  set_timing_enabled(true);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([] {
      // The scope is the whole loop body, so it closes in every round before the next one opens.
      // The round number serves as the span, which lets the checks below recognise each scope.
      for (int i = 0; i < kScopes; i++) TimingScope scope("func call", static_cast<uint64_t>(i));
    });
  }
  for (std::thread& t : threads) t.join();
  std::vector<TimingEvent> events = timing_events_take();
  // Two events for each of 8 × 2000 scopes make 32000; an append lost between threads would lower
  // the count.
  ASSERT_EQ(events.size(), size_t{2} * kThreads * kScopes);

  // Per thread: strictly alternating Start/End of the same scope, in the order the thread ran them.
  std::map<uint64_t, std::vector<TimingEvent>> by_thread;
  // Threads interleave in the buffer, but each appends its own events in order, and grouping
  // preserves that order.
  for (const TimingEvent& e : events) by_thread[e.thread].push_back(e);
  // Numbers are not reused after a thread ends, so eight threads give eight groups even if some
  // finish before others start.
  ASSERT_EQ(by_thread.size(), size_t{kThreads});
  for (const auto& [thread, mine] : by_thread) {
    SCOPED_TRACE(thread);
    ASSERT_EQ(mine.size(), size_t{2} * kScopes);
    // Event i belongs to scope i / 2, with even positions for starts: event 5 is the end of the
    // scope with span 2.
    for (size_t i = 0; i < mine.size(); i++) {
      ASSERT_EQ(mine[i].kind, i % 2 == 0 ? TimingEventKind::Start : TimingEventKind::End) << i;
      ASSERT_EQ(mine[i].span, i / 2) << i;
    }
  }
}

}  // namespace timing_test
}  // namespace runel
