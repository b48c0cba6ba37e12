// Cursor jumps: the bridge wrapper, and the dispatcher's coalescing, its empty results, its slow
// line, and a lookup outliving its dispatcher. Lookups are held on a semaphore where the order
// matters.
#include "core/preview/cursor_jump_dispatcher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMutex>
#include <QSemaphore>
#include <QThreadPool>
#include <atomic>
#include <memory>

#include "core/compile/bridge_api.h"
#include "core/editor/services/preview_sync_controller.h"

namespace cursor_jump_dispatcher_test {

// The lookup runs on pool threads while the test reads the results, so offsets is only touched
// under the mutex. The closure keeps a bare this, so a Lookups has to outlive every lookup made
// from it; the tests declare it before the dispatcher.
struct Lookups {
  QMutex mutex;
  QList<qint64> offsets;
  QSemaphore gate;
  bool holdFirst = false;
  std::atomic<double> clock{0};
  double lookupSeconds = 0;

  CursorJumpDispatcher::Lookup lookup(std::function<std::optional<CursorJump>(qint64)> answer) {
    return [this, answer](qint64 offset, quint32) {
      bool first;
      {
        QMutexLocker lock(&mutex);
        first = offsets.isEmpty();
        offsets.append(offset);
      }
      // Waits after the mutex is released, so seen() still works while the first lookup is held.
      // Later lookups never wait.
      if (first && holdFirst) gate.acquire();
      // Time passes by moving the clock, not by sleeping, which makes a lookup's measured length
      // exact and repeatable.
      clock = clock + lookupSeconds;
      return answer(offset);
    };
  }
  QList<qint64> seen() {
    QMutexLocker lock(&mutex);
    return offsets;
  }
};

// One round lets the pool finish, then delivers the posted results on this thread. A delivery can
// start the waiting lookup, hence the loop. The limit of 1000 rounds turns a dispatcher that never
// settles into a failed expectation, but waitForDone() has no timeout, so a held gate must be
// released first.
void drain(const CursorJumpDispatcher& dispatcher) {
  for (int i = 0; i < 1000 && (dispatcher.inFlight || dispatcher.pending); ++i) {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
  }
}

// The page repeats the offset, so a delivered page tells which lookup it came from: at(4) is page
// 4 at (4, 2.5).
std::optional<CursorJump> at(qint64 offset) { return CursorJump{offset, double(offset), 2.5}; }

uint64_t bridgeCalls = 0;
// Counts failed calls too. 1.5 and 2.25 are exact in a float, so the test can compare them as
// doubles with EXPECT_EQ.
bool fakeJump(uint32_t offset, uint32_t, uint64_t* page, float* x, float* y) noexcept {
  ++bridgeCalls;
  if (offset == 7) return false;
  *page = offset;
  *x = 1.5f;
  *y = 2.25f;
  return true;
}

}  // namespace cursor_jump_dispatcher_test

using namespace cursor_jump_dispatcher_test;

TEST(CursorJump, TheWrapperAsksTheBridgeOnlyForOffsetsItCanTake) {
  BridgeApi api = BridgeApi::real();
  api.jumpFromCursor = &fakeJump;
  BridgeApi::install(&api);
  bridgeCalls = 0;
  const std::optional<CursorJump> found = jumpFromCursor(3, 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->page, 3);
  EXPECT_EQ(found->x, 1.5);
  EXPECT_EQ(found->y, 2.25);
  EXPECT_FALSE(jumpFromCursor(7, 0));
  EXPECT_EQ(bridgeCalls, 2u);
  // Neither -1 nor 2^32 fits the bridge's uint32_t; cut to 32 bits, 2^32 would become a lookup at
  // 0. The count staying at 2 shows that both are turned away before the call.
  EXPECT_FALSE(jumpFromCursor(-1, 0));
  EXPECT_FALSE(jumpFromCursor(qint64(1) << 32, 0));
  EXPECT_EQ(bridgeCalls, 2u);
  // The installed pointer refers to a local, so it is replaced before the test returns.
  BridgeApi::install(nullptr);
}

TEST(CursorJumpDispatcher, RequestsDuringALookupCostOneMoreLookup) {
  Lookups lookups;
  lookups.holdFirst = true;
  CursorJumpDispatcher dispatcher(lookups.lookup(at));
  QList<qint64> delivered;
  const auto completion = [&](qint64 page, double, double) { delivered.append(page); };
  // Offset 1 starts at once and blocks on the gate. 2 is put in pending and then overwritten by 3,
  // so only 1 and 3 are looked up.
  for (qint64 offset : {1, 2, 3}) {
    dispatcher.pending = {offset, 0};
    dispatcher.request(completion);
  }
  EXPECT_TRUE(dispatcher.inFlight);
  lookups.gate.release();
  drain(dispatcher);
  EXPECT_EQ(lookups.seen(), (QList<qint64>{1, 3}));
  EXPECT_EQ(delivered, (QList<qint64>{1, 3}));
  EXPECT_FALSE(dispatcher.inFlight);
}

TEST(CursorJumpDispatcher, ALookupThatFindsNothingStartsTheWaitingOne) {
  Lookups lookups;
  lookups.holdFirst = true;
  CursorJumpDispatcher dispatcher(lookups.lookup([](qint64 offset) { return offset == 1 ? std::nullopt : at(offset); }));
  QList<qint64> delivered;
  const auto completion = [&](qint64 page, double, double) { delivered.append(page); };
  // Offset 1 finds nothing and so calls no completion, yet its end must still start the lookup for
  // 2.
  dispatcher.pending = {1, 0};
  dispatcher.request(completion);
  dispatcher.pending = {2, 0};
  dispatcher.request(completion);
  lookups.gate.release();
  drain(dispatcher);
  EXPECT_EQ(lookups.seen(), (QList<qint64>{1, 2}));
  EXPECT_EQ(delivered, QList<qint64>{2});

  // A negative offset is not looked up at all; nothing pending starts nothing.
  dispatcher.pending = {-4, 0};
  dispatcher.request(completion);
  drain(dispatcher);
  dispatcher.request(completion);
  EXPECT_FALSE(dispatcher.inFlight);
  EXPECT_EQ(lookups.seen().size(), 2);
  EXPECT_EQ(delivered.size(), 1);
}

TEST(CursorJumpDispatcher, OnlyLookupsOverThreeMillisecondsAreLogged) {
  Lookups lookups;
  QStringList lines;
  QMutex linesMutex;
  CursorJumpDispatcher::setSlowJumpLogForTesting([&] { return lookups.clock.load(); },
                                                 [&](const QString& line) {
                                                   QMutexLocker lock(&linesMutex);
                                                   lines.append(line);
                                                 });
  CursorJumpDispatcher dispatcher(lookups.lookup(at));
  // The clock goes from 0 to 2.9 ms and then to 6.0 ms, so only the second lookup, 3.1 ms long,
  // passes the limit.
  for (double ms : {2.9, 3.1}) {
    lookups.lookupSeconds = ms / 1000;
    dispatcher.pending = {42, 0};
    dispatcher.request({});
    drain(dispatcher);
  }
  // Both hooks capture locals by reference and must be cleared before those go away.
  CursorJumpDispatcher::setSlowJumpLogForTesting({}, {});
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("⏱ ⏱SEARCHNAV preview jumpFromCursor(bg) offset=42 ")));
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral("3.10ms")));
}

TEST(CursorJumpDispatcher, ALookupEndingAfterItsDispatcherIsDropped) {
  Lookups lookups;
  lookups.holdFirst = true;
  bool called = false;
  auto dispatcher = std::make_unique<CursorJumpDispatcher>(lookups.lookup(at));
  dispatcher->pending = {5, 0};
  dispatcher->request([&](qint64, double, double) { called = true; });
  // The lookup is still blocked on the gate here, so a destructor that waited for it would hang
  // the test.
  dispatcher.reset();
  lookups.gate.release();
  // The worker still uses lookups, so it must finish before the test returns. Sending the posted
  // events then gives a late result its chance to arrive wrongly.
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(called);
}

TEST(CursorJumpDispatcher, CaretChangesFollowOnlyWhileFollowing) {
  // Following is required in each case that asks; given that, either an edit or a caret move is
  // enough.
  const struct {
    bool follow, edit, caretMoves, asks;
  } cases[] = {
      {false, true, true, false}, {true, true, false, true}, {true, false, false, false}, {true, false, true, true},
  };
  for (const auto& c : cases) {
    Lookups lookups;
    CursorJumpDispatcher dispatcher(lookups.lookup(at));
    PreviewSyncController sync;
    using Scrolls = QList<std::pair<int, QPointF>>;
    Scrolls scrolls;
    sync.scroll = [&](int page, QPointF point) { scrolls.append({page, point}); };
    followCaret(dispatcher, &sync, 4, c.edit, c.follow, c.caretMoves, 0);
    drain(dispatcher);
    EXPECT_EQ(lookups.seen().size(), c.asks ? 1 : 0);
    const Scrolls expected = c.asks ? Scrolls{{4, QPointF(4, 2.5)}} : Scrolls();
    EXPECT_EQ(scrolls, expected);
  }
  // Without a preview to scroll the result goes nowhere.
  Lookups lookups;
  CursorJumpDispatcher dispatcher(lookups.lookup(at));
  PreviewSyncController empty;
  // The lookup still runs, but no scroll callback is set, so the result has to be dropped without
  // calling it.
  followCaret(dispatcher, &empty, 1, true, true, false, 2);
  drain(dispatcher);
  EXPECT_EQ(lookups.seen().size(), 1);
}
