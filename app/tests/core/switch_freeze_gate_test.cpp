/*
 * Drives SwitchFreezeGate through freezes that end by a grace delay or by the first render, and
 * checks when its cover goes away. States come from a scripted source, time moves when a test
 * advances the fake timers, and queued calls run in turn(), so the tests control the order of
 * events. Each freeze passes a release condition, and a later freeze replaces the one before.
 */
#include "core/compile/switch_freeze_gate.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/compile/page_render_tracker.h"
#include "fake_timers.h"

// The compiler's side as the gate sees it: a preview state that changes.
class FreezeGateTestStates : public QObject {
  Q_OBJECT
public:
  PreviewRenderState state = PreviewRenderState::compiling;
  // Emits even when the state stays the same; tests rely on that to report ready twice in a row.
  void set(PreviewRenderState next) {
    state = next;
    Q_EMIT changed();
  }
  SwitchFreezeGate::StateWatch watch() {
    return [this](QObject* context, std::function<void(PreviewRenderState)> deliver) {
      return connect(this, &FreezeGateTestStates::changed, context, [this, context, deliver] {
        // Copied now, because state may change again before the queued call runs. With context as
        // the receiver, destroying it cancels both the connection and the pending delivery.
        const PreviewRenderState now = state;
        QMetaObject::invokeMethod(context, [deliver, now] { deliver(now); }, Qt::QueuedConnection);
      });
    };
  }
Q_SIGNALS:
  void changed();
};

namespace switch_freeze_gate_test {

// Handles queued calls only: an object waiting in deleteLater() would survive a turn.
void turn() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }

// A gate with a cover host that makes plain objects as covers.
struct Gate {
  // First member, so it is in place before the gate is built and is destroyed after it.
  vorel_test::FakeTimers timers;
  QObject host;
  SwitchFreezeGate gate;
  FreezeGateTestStates states;
  int covers = 0;
  bool coverFails = false;
  Gate() {
    // Covers are children of host, so host's child list shows whether one is still up.
    gate.setCoverHost(&host, [this]() -> QObject* {
      if (coverFails) return nullptr;
      ++covers;
      return new QObject(&host);
    });
  }
  SwitchFreezeGate::Release firstRender(bool awaitRenders) {
    return SwitchFreezeGate::Release::firstRender(states.watch(), awaitRenders);
  }
};

TEST(SwitchFreezeGate, ASecondFreezeKeepsTheCoverAndMakesTheFirstReleaseStale) {
  Gate g;
  g.gate.freeze(SwitchFreezeGate::Release::grace(1.0));
  ASSERT_TRUE(g.gate.isFrozen());
  g.gate.freeze(g.firstRender(false));
  EXPECT_EQ(g.covers, 1);
  turn();
  turn();
  g.timers.advance(1500);  // the grace delay is over, but it is no longer the gate's release
  EXPECT_TRUE(g.gate.isFrozen());
  g.states.set(PreviewRenderState::compiling);
  turn();
  EXPECT_TRUE(g.gate.isFrozen());
  g.states.set(PreviewRenderState::ready);
  turn();
  turn();
  EXPECT_FALSE(g.gate.isFrozen());
  EXPECT_EQ(g.host.children().size(), 0);  // the cover is gone

  const quint64 token = g.gate.armToken();
  // The gate is already open, so this must not use up a token.
  g.gate.unfreeze();
  EXPECT_EQ(g.gate.armToken(), token);
}

TEST(SwitchFreezeGate, AGraceOfZeroEndsAfterTwoTurnsAndLongerOnesTimeOut) {
  Gate g;
  g.gate.freeze(SwitchFreezeGate::Release::grace(0));
  turn();
  EXPECT_TRUE(g.gate.isFrozen());
  turn();
  EXPECT_FALSE(g.gate.isFrozen());

  g.gate.freeze(SwitchFreezeGate::Release::grace(0.5));
  turn();
  turn();
  g.timers.advance(499);
  EXPECT_TRUE(g.gate.isFrozen());
  g.timers.advance(1);
  EXPECT_FALSE(g.gate.isFrozen());

  g.gate.freeze(SwitchFreezeGate::Release::grace(30));
  turn();
  turn();
  // The 30 seconds asked for do not count beyond this limit.
  g.timers.advance(SwitchFreezeGate::graceTimeoutMs);
  EXPECT_FALSE(g.gate.isFrozen());
}

TEST(SwitchFreezeGate, FailedEndsTheFreezeAndTheHeldStateDoesNotCount) {
  Gate g;
  // Only a state reported after the freeze can end it; otherwise the previous document's ready
  // would lift the cover at once.
  g.states.state = PreviewRenderState::ready;  // held before the freeze
  g.gate.freeze(g.firstRender(false));
  turn();
  turn();
  EXPECT_TRUE(g.gate.isFrozen());
  g.states.set(PreviewRenderState::failed);
  turn();
  EXPECT_FALSE(g.gate.isFrozen());

  g.gate.freeze(g.firstRender(false));
  g.timers.advance(SwitchFreezeGate::firstRenderTimeoutMs - 1);
  EXPECT_TRUE(g.gate.isFrozen());
  g.timers.advance(1);
  EXPECT_FALSE(g.gate.isFrozen());
}

TEST(SwitchFreezeGate, AwaitingRendersEndsAfterAPauseWithoutRenderOrAtIdle) {
  Gate g;
  g.gate.freeze(g.firstRender(true));
  g.states.set(PreviewRenderState::ready);
  turn();
  g.timers.advance(SwitchFreezeGate::renderlessReleaseMs - 1);
  EXPECT_TRUE(g.gate.isFrozen());
  g.timers.advance(1);
  EXPECT_FALSE(g.gate.isFrozen());

  // A render that starts while the gate waits holds the cover until the renders are done.
  PageRenderTracker& tracker = PageRenderTracker::shared();
  // The tracker is shared by the whole process, so every render tracked here must also be
  // finished, or it would hold up later tests.
  g.gate.freeze(g.firstRender(true));
  g.states.set(PreviewRenderState::ready);
  turn();
  tracker.track(1);
  turn();
  g.timers.advance(SwitchFreezeGate::renderlessReleaseMs);
  EXPECT_TRUE(g.gate.isFrozen());
  // Tracked before 1 finishes, so the tracker is never idle in between.
  tracker.track(2);
  tracker.finish(1);
  turn();
  EXPECT_TRUE(g.gate.isFrozen());
  tracker.finish(2);
  turn();
  EXPECT_FALSE(g.gate.isFrozen());
}

TEST(SwitchFreezeGate, NoCoverMeansNoFreeze) {
  Gate g;
  g.coverFails = true;
  g.gate.freeze(SwitchFreezeGate::Release::grace(0));
  EXPECT_FALSE(g.gate.isFrozen());
  EXPECT_EQ(g.gate.armToken(), 1u);

  // No cover host was ever set here, which has the same effect as a host that returns null.
  SwitchFreezeGate unmounted;
  unmounted.freeze(SwitchFreezeGate::Release::grace(0));
  EXPECT_FALSE(unmounted.isFrozen());
}

}  // namespace switch_freeze_gate_test

#include "switch_freeze_gate_test.moc"
