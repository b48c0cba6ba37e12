/*
 * Checks the layout of a performance log line, the switch that silences the log, and the tracker
 * that holds callbacks until page renders start or stop. Log lines are caught by a sink. Tracker
 * callbacks are posted, not called directly, so the tests run drain() before looking at what ran.
 */
#include "core/compile/preview_perf_log.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <vector>

#include "core/compile/page_render_tracker.h"

namespace preview_perf_log_test {

// The label is padded or cut to 26 characters and the time is right-aligned in 8, with two
// decimals. An empty detail leaves no trailing spaces.
TEST(PreviewPerfLog, FormatsLabelMillisecondsAndDetail) {
  struct Case {
    const char16_t* label;
    const char16_t* detail;
    double ms;
    const char16_t* line;
  };
  const Case cases[] = {
      {u"compile.enqueued", u"gen=1 backend=smooth inFlight=false", 0,
       u"⏱PREV compile.enqueued              0.00ms   gen=1 backend=smooth inFlight=false"},
      {u"offMain.total", u"", 12345.678, u"⏱PREV offMain.total             12345.68ms"},
      {u"a label much longer than twenty-six", u"x", 1.5, u"⏱PREV a label much longer than t    1.50ms   x"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(previewPerfLine(QStringView(c.label), QStringView(c.detail), c.ms), QString::fromUtf16(c.line));
}

TEST(PreviewPerfLog, TheSwitchOffBuildsNoDetail) {
  // The test home sets no "debug.previewLogs", so the switch is off.
  bool built = false;
  previewPerfLog(u"x", [&] {
    built = true;
    return QString();
  }, 1);
  EXPECT_FALSE(built);

  std::vector<QString> lines;
  // A sink receives lines even though the switch is off.
  setPreviewPerfLogSink([&](const QString& line) { lines.push_back(line); });
  previewPerfLog(u"x", [] { return QStringLiteral("d"); }, 1);
  // The sink refers to the local vector, so it must be removed before the test returns.
  setPreviewPerfLogSink({});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral("ms   d")));
}

// Delivers the queued calls now, without running an event loop.
void drain() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }

TEST(PageRenderTracker, IdleCallbacksWaitForTheLastRenderAndRunInOrder) {
  PageRenderTracker tracker;
  std::vector<int> ran;
  tracker.whenIdle([&] { ran.push_back(1); });
  EXPECT_TRUE(ran.empty());  // always a later turn
  drain();
  EXPECT_EQ(ran, std::vector<int>{1});

  ran.clear();
  tracker.track(1);
  tracker.track(2);
  tracker.whenIdle([&] { ran.push_back(2); });
  // Render 2 is still running, so the callback has to wait.
  tracker.finish(1);
  drain();
  EXPECT_TRUE(ran.empty());
  tracker.finish(2);
  drain();
  EXPECT_EQ(ran, std::vector<int>{2});

  ran.clear();
  for (int i = 0; i < 3; ++i) tracker.whenIdle([&ran, i] { ran.push_back(i); });
  drain();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
}

TEST(PageRenderTracker, BusyCallbacksRunOnceAtTheFirstRender) {
  PageRenderTracker tracker;
  int ran = 0;
  // Registered while idle, it waits for track(1); track(2) must not run it again.
  tracker.whenBusy([&] { ++ran; });
  drain();
  EXPECT_EQ(ran, 0);
  tracker.track(1);
  tracker.track(2);
  drain();
  EXPECT_EQ(ran, 1);
  tracker.whenBusy([&] { ++ran; });  // already busy: at once, on a later turn
  drain();
  EXPECT_EQ(ran, 2);
  tracker.finish(1);
  tracker.finish(2);
}

}  // namespace preview_perf_log_test
