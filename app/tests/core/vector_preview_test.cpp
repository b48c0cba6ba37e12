// The native preview's rules without a window: bitmap sizes under the pixel budget, the page
// bitmap cache, the render scale, and the coordinator's pinch, binding-zoom and fit-lock rules in
// fake time.
#include <gtest/gtest.h>

#include <QStringList>
#include <cmath>

#include "core/compile/preview_perf_log.h"
#include "core/preview/vector_preview_geometry.h"
#include "core/preview/vector_preview_rules.h"
#include "fake_timers.h"

namespace vector_preview_test {

// The timing lines written while it lives.
struct PerfLines {
  QStringList lines;
  PerfLines() { setPreviewPerfLogSink([this](const QString& line) { lines.append(line); }); }
  ~PerfLines() { setPreviewPerfLogSink({}); }
  bool has(QStringView label) const {
    return std::any_of(lines.begin(), lines.end(), [label](const QString& line) { return line.contains(label); });
  }
};

QList<qsizetype> range(qsizetype first, qsizetype last) {
  QList<qsizetype> pages;
  for (qsizetype i = first; i <= last; ++i) pages.append(i);
  return pages;
}

}  // namespace vector_preview_test

using namespace vector_preview_test;

TEST(VectorPreviewGeometry, BitmapsKeepToThePixelBudget) {
  const struct {
    QSizeF points;
    double scale;
    QSize pixels;
    double effective;
  } cases[] = {
      {{595, 842}, 4, {2380, 3368}, 4},
      {{595, 842}, 12, {4756, 6730}, 7.992},  // 72,142,560 pixels wanted
      {{595, 842}, 8, {4756, 6730}, 7.992},   // 32,063,360: just over
      {{595, 842}, 6, {3570, 5052}, 6},
      {{0.1, 0.1}, 2, {1, 1}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    const VectorBitmapSize bitmap = vectorBitmapSize(c.points, c.scale);
    EXPECT_EQ(bitmap.pixels, c.pixels);
    EXPECT_NEAR(bitmap.scale, c.effective, 0.0005);
  }
  // A huge page: the ceilings pass the budget by less than a row and a column, never more.
  const VectorBitmapSize huge = vectorBitmapSize({14400, 14400}, 12);
  EXPECT_EQ(huge.pixels, QSize(5657, 5657));
  EXPECT_LT(double(huge.pixels.width() - 1) * (huge.pixels.height() - 1), kVectorBitmapBudget);
  const VectorBitmapSize strip = vectorBitmapSize({14400, 2}, 12);
  EXPECT_LE(double(strip.pixels.width()) * strip.pixels.height(), kVectorBitmapBudget + strip.pixels.width() + 1);
  // Sizes without area draw nothing; the card stays white.
  for (const QSizeF bad : {QSizeF(0, 0), QSizeF(NAN, 842), QSizeF(595, -1), QSizeF(INFINITY, 10)})
    EXPECT_TRUE(vectorBitmapSize(bad, 2).pixels.isEmpty());
  EXPECT_TRUE(vectorBitmapSize({595, 842}, NAN).pixels.isEmpty());
}

TEST(VectorPreviewGeometry, RenderScaleFollowsTheDisplayWithoutOversampling) {
  EXPECT_EQ(vectorRenderScale(2, 1), 2);
  EXPECT_EQ(vectorRenderScale(2, 8), 12);
  EXPECT_EQ(vectorRenderScale(1, 0.5), 0.5);
  // A coarse bitmap waits during a pinch unless forced; a much too fine one is drawn again.
  EXPECT_FALSE(vectorNeedsRender(2, 6, false, true, false));
  EXPECT_TRUE(vectorNeedsRender(2, 6, false, true, true));
  EXPECT_TRUE(vectorNeedsRender(2, 6, false, false, false));
  EXPECT_TRUE(vectorNeedsRender(12, 6, false, true, false));
  EXPECT_FALSE(vectorNeedsRender(8, 6, false, false, false));  // within 1.6 times
  EXPECT_TRUE(vectorNeedsRender(2, 6, true, true, false));
  EXPECT_FALSE(vectorNeedsRender(6, 6.00001, true, false, true));
}

TEST(PageBitmapCache, EvictsThePageStoredLongestAgo) {
  PageBitmapCache cache;
  for (qsizetype page = 0; page <= 16; ++page) cache.store(page, 1, QVariant(int(page)), 2);
  EXPECT_EQ(cache.order(), range(1, 16));
  EXPECT_EQ(cache.find(0, 1), nullptr);
  cache.store(1, 1, QVariant(101), 3);
  cache.store(17, 1, QVariant(17), 2);
  EXPECT_EQ(cache.find(2, 1), nullptr);
  QList<qsizetype> expected = range(3, 16);
  expected << 1 << 17;
  EXPECT_EQ(cache.order(), expected);
  ASSERT_NE(cache.find(1, 1), nullptr);
  EXPECT_EQ(cache.find(1, 1)->image.toInt(), 101);
  EXPECT_EQ(cache.find(1, 1)->scale, 3);
  // Another generation's entry is never found, and a lookup leaves the order alone.
  EXPECT_EQ(cache.find(5, 2), nullptr);
  EXPECT_EQ(cache.order(), expected);
}

TEST(VectorPreviewRules, APinchRedrawsOnlyOnceItRests) {
  vorel_test::FakeTimers timers;
  VectorPreviewRules rules([&timers] { return timers.now; });
  // Three pages on screen at magnification 1, two device pixels per point.
  QList<double> scales{2, 2, 2};
  int renders = 0;
  double magnification = 1;
  const auto pass = [&](bool force) {
    for (double& scale : scales) {
      const double target = vectorRenderScale(2, magnification);
      if (!vectorNeedsRender(scale, target, false, rules.isLiveMagnifying(), force)) continue;
      scale = target;
      ++renders;
    }
  };
  rules.refreshVisible = pass;
  rules.magnifyStarted();
  for (int step = 1; step <= 10; ++step) {
    magnification = 1 + 0.2 * step;
    rules.magnifyMoved(magnification);
    pass(false);  // the throttled refresh during the gesture
    timers.advance(50);
  }
  EXPECT_EQ(renders, 0);
  EXPECT_EQ(scales, (QList<double>{2, 2, 2}));
  EXPECT_EQ(rules.lastPushedScale(), 3);
  timers.advance(69);
  EXPECT_EQ(renders, 0);
  timers.advance(1);  // 0.12 s after the last event
  EXPECT_EQ(renders, 3);
  EXPECT_EQ(scales, (QList<double>{6, 6, 6}));
  EXPECT_FALSE(rules.isSettling());
  rules.magnifyEnded();
  EXPECT_FALSE(rules.isLiveMagnifying());
}

TEST(VectorPreviewRules, BindingZoomsSkipEchoesAndThoseRightAfterAPinch) {
  vorel_test::FakeTimers timers;
  timers.now = 10000;
  VectorPreviewRules rules([&timers] { return timers.now; });
  PerfLines log;
  EXPECT_TRUE(rules.acceptsBindingZoom(2.0, 1.0));  // the toolbar's zoom
  EXPECT_TRUE(log.has(u"updateNSView.scaleSync "));

  rules.magnifyStarted();
  rules.magnifyMoved(1.5);
  rules.magnifyEnded();
  rules.scalePushed(1.5);
  log.lines.clear();
  timers.advance(599);
  EXPECT_FALSE(rules.acceptsBindingZoom(2.0, 1.5));
  ASSERT_EQ(log.lines.size(), 1);
  EXPECT_TRUE(log.lines[0].contains(u"updateNSView.scaleSync SKI"));  // labels are cut at 26;
  EXPECT_TRUE(log.lines[0].endsWith(u"echo=false sinceZoom=599ms scaleFactor=2.000"));
  timers.advance(1);
  EXPECT_TRUE(rules.acceptsBindingZoom(2.0, 1.5));
  // The view's own value coming back, within 0.001, is no request.
  EXPECT_FALSE(rules.acceptsBindingZoom(1.5009, 1.0));
  EXPECT_TRUE(log.lines.last().contains(u"echo=true"));
  EXPECT_TRUE(rules.acceptsBindingZoom(1.502, 1.0));
}

TEST(VectorPreviewRules, AnotherPageFormatDropsTheFitLockAndHoldsTheRefit) {
  VectorPreviewRules rules([] { return 0.0; });
  PerfLines log;
  const QList<QSizeF> portrait{{595, 842}, {595, 842}}, landscape{{842, 595}};
  EXPECT_FALSE(rules.dropFitLockIfPageSizeChanged(portrait, true));  // the first document
  EXPECT_FALSE(rules.dropFitLockIfPageSizeChanged({{595.4, 842.5}}, true));
  EXPECT_FALSE(rules.refitSuppressed());
  EXPECT_TRUE(rules.dropFitLockIfPageSizeChanged(landscape, true));
  EXPECT_TRUE(rules.refitSuppressed());
  EXPECT_TRUE(log.has(u"dropFitLock.DEACTIVATE"));
  EXPECT_TRUE(
      log.lines.filter(u"dropFitLock.check").last().endsWith(u"last=595x842 new=842x595 changed=true locked=true"));
  // While suppressed, turning the lock on fits nothing; turning it off ends the suppression.
  EXPECT_FALSE(rules.fitLockChanged(false, true));
  EXPECT_TRUE(rules.refitSuppressed());
  EXPECT_FALSE(rules.fitLockChanged(true, false));
  EXPECT_FALSE(rules.refitSuppressed());
  EXPECT_TRUE(rules.fitLockChanged(false, true));
  // Unlocked, a new format changes nothing; no pages leave nothing to compare with.
  EXPECT_FALSE(rules.dropFitLockIfPageSizeChanged(portrait, false));
  EXPECT_FALSE(rules.dropFitLockIfPageSizeChanged({}, true));
  EXPECT_FALSE(rules.dropFitLockIfPageSizeChanged(landscape, true));
}
