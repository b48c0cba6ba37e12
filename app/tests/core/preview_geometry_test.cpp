// The preview's geometry on plain values, and a golden dump of a mixed document at three zooms
// (app/tests/core/data/preview-layout.frames; RUNEL_UPDATE_GOLDEN=1 rewrites it).
#include "core/preview/preview_geometry.h"

#include <gtest/gtest.h>

#include <QString>
#include <cmath>
#include <limits>

#include "runel/test_support/golden.h"

namespace preview_geometry_test {

const QSizeF a4(595, 842);

QList<QSizeF> pages(qsizetype count, QSizeF size = a4) { return QList<QSizeF>(count, size); }

// The numbers come from a margin of 6 and a gap of 10. Two pages of 842 start at 6 and at 6 + 842
// + 10 = 858, and the document ends at 858 + 842 + 6 = 1706. A narrower page is shifted by half
// the difference: 6 + (600 - 400) / 2 = 106. A side that is zero, negative or not finite counts as
// 1, and an empty document is 12 by 6.
TEST(PreviewGeometry, LaysPagesOutInOneCentredColumn) {
  const struct {
    const char* name;
    QList<QSizeF> sizes;
    QSizeF document;
    QList<QRectF> frames;
  } cases[] = {
      {"empty", {}, {12, 6}, {}},
      {"one", pages(1), {607, 854}, {{6, 6, 595, 842}}},
      {"two", pages(2), {607, 1706}, {{6, 6, 595, 842}, {6, 858, 595, 842}}},
      {"narrower centred", {{400, 100}, {600, 50}}, {612, 172}, {{106, 6, 400, 100}, {6, 116, 600, 50}}},
      {"no size is a minimal card",
       {{std::nan(""), 0}, {-3, std::numeric_limits<double>::infinity()}},
       {13, 24},
       {{6, 6, 1, 1}, {6, 17, 1, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PreviewLayout layout = layoutPreviewPages(c.sizes);
    EXPECT_EQ(layout.documentSize, c.document);
    EXPECT_EQ(layout.frames, c.frames);
  }
}

TEST(PreviewGeometry, FitsTheWidestPageAndClampsZoom) {
  const PreviewLayout mixed = layoutPreviewPages({{300, 400}, {595, 842}});
  EXPECT_EQ(mixed.widestPage, 595);
  // The margins on both sides count as part of the width to fit: 607 / (595 + 12) = 1.
  EXPECT_DOUBLE_EQ(*fitScale(607, mixed.widestPage), 1.0);
  EXPECT_DOUBLE_EQ(*fitScale(1214, mixed.widestPage), 2.0);
  // A viewport of one point or less gives no scale at all, not the smallest one.
  EXPECT_FALSE(fitScale(1, 595));
  EXPECT_FALSE(fitScale(0.5, 595));
  EXPECT_FALSE(fitScale(800, 0));       // no pages
  // 100000 / 607 is about 165, so the fit obeys the same upper bound as a typed zoom.
  EXPECT_EQ(*fitScale(100000, 595), 10);
  EXPECT_EQ(clampMagnification(25), 10);
  EXPECT_EQ(clampMagnification(0.01), 0.1);
  // NaN compares false with both bounds and would slip through a plain clamp, so it has a fallback
  // of 1.
  EXPECT_EQ(clampMagnification(std::nan("")), 1);
}

TEST(PreviewGeometry, FindsTheCurrentPageAndTheRangeOfViews) {
  const PreviewLayout layout = layoutPreviewPages(pages(6));
  const QList<QRectF>& f = layout.frames;
  // A viewport centred in the gap between pages 3 and 4 counts for page 4.
  const double gap = f[3].bottom() + 5;
  EXPECT_EQ(currentPageIndex(f, QRectF(0, gap - 300, 600, 600)), 4);
  // A centre exactly on a page's bottom edge still belongs to that page; just past it, the next
  // one counts.
  EXPECT_EQ(currentPageIndex(f, QRectF(0, f[3].bottom() - 300, 600, 600)), 3);
  // Scrolled past the end, the last page stays current. Only a document without pages gives -1.
  EXPECT_EQ(currentPageIndex(f, QRectF(0, layout.documentSize.height() + 500, 600, 600)), 5);
  EXPECT_EQ(currentPageIndex({}, QRectF(0, 0, 600, 600)), -1);
  // Below all the pages the answer is the page count, one past the last index, so it must be
  // checked before it is used as an index.
  EXPECT_EQ(firstPageIndex(f, 1e9), 6);

  // This rectangle lies wholly inside page 2. Page 1 ends 110 points above it and page 3 starts
  // 452 below it, so the widened range takes in page 1 but not page 3.
  const QRectF visible(0, f[2].top() + 100, 600, 300);
  EXPECT_EQ(pagesInRange(f, pageViewRange(visible)), (PageRange{1, 2}));
  EXPECT_EQ(pagesInRange(f, visible), (PageRange{2, 2}));
  EXPECT_TRUE(pagesInRange(f, QRectF(0, 1e6, 600, 300)).isEmpty());
  EXPECT_TRUE(pagesInRange(f, QRectF(700, 0, 100, 3000)).isEmpty());  // beside the column
}

TEST(PreviewGeometry, RenderScaleKeepsBitmapsWithinItsBand) {
  // The target is device scale x zoom x 1.5, here 2 x 2 x 1.5 = 6. At zoom 10 that would be 30, so
  // the cap of 12 applies.
  EXPECT_EQ(displayListRenderScale(2, 2), 6);
  EXPECT_EQ(displayListRenderScale(2, 1), 3);
  EXPECT_EQ(displayListRenderScale(2, 10), 12);  // capped at six per device pixel
  EXPECT_EQ(displayListRenderScale(kDefaultDeviceScale, 1), 3);  // a view without a window
  // An existing bitmap is kept while its scale is at least the target and at most 1.6 times it. A
  // new view ignores this band and renders unless its scale already equals the target.
  const struct {
    double current, target;
    bool isNew, renders;
  } cases[] = {
      {6, displayListRenderScale(2, 1.9), false, false},  // 5.7 x 1.6 > 6: kept
      {6, displayListRenderScale(2, 1.0), false, true},   // 3 x 1.6 < 6: re-rendered smaller
      {3, displayListRenderScale(2, 1.2), false, true},   // too coarse
      {3, 3.00001, false, false},                          // within the tolerance
      {2, 3, true, true},
      {3, 3, true, false},                                 // a new view already at the target
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.current << " for " << c.target);
    EXPECT_EQ(needsRenderAtScale(c.current, c.target, c.isNew), c.renders);
  }
}

TEST(PreviewGeometry, SyncScrollCentresFarPointsWithinTheDocument) {
  const PreviewLayout layout = layoutPreviewPages(pages(3));
  const QRectF visible(0, 1000, 607, 400);
  const QSizeF document = layout.documentSize;
  // A point is given relative to its page, so its place in the document is the page's top plus its
  // y. Subtracting 858 below turns document positions into page positions.
  const QRectF page1 = layout.frames[1];  // from 858 to 1700
  // 12 points outside the viewport is still in view.
  EXPECT_FALSE(syncScrollOrigin(page1, QPointF(100, 1000 - 858 - 12), visible, document));
  EXPECT_FALSE(syncScrollOrigin(page1, QPointF(100, 1400 - 858 + 12), visible, document));
  // Thirteen points out is too far, so y 1413 is put in the middle of the 400 high viewport, at
  // origin 1413 - 200.
  EXPECT_EQ(*syncScrollOrigin(page1, QPointF(100, 1400 - 858 + 13), visible, document), QPointF(0, 1413 - 200));
  // Centring y 16 would need an origin of -184, which is held at the top; the next check is held
  // at the bottom in the same way.
  EXPECT_EQ(*syncScrollOrigin(layout.frames[0], QPointF(10, 10), visible, document), QPointF(0, 0));
  EXPECT_EQ(*syncScrollOrigin(layout.frames[2], QPointF(10, 840), visible, document),
            QPointF(0, document.height() - 400));
}

TEST(PreviewGeometry, ScrollLockAndFractions) {
  const QRectF visible(0, 0, 600, 400);
  // The fraction names the viewport's centre, not its top: 0.5 x 2000 - 200 = 800.
  EXPECT_EQ(*scrollLockOriginY(0.5, 2000, visible), 800);
  EXPECT_EQ(*scrollLockOriginY(1.0, 2000, visible), 1600);  // not beyond the end
  EXPECT_FALSE(scrollLockOriginY(0.1, 2000, visible));      // 0 is within a point of 0
  EXPECT_FALSE(scrollLockOriginY(0.5, 300, visible));       // the whole document in view
  EXPECT_FALSE(scrollLockOriginY(0.5, 1, visible));
  // The inverse of the above, (800 + 200) / 2000 = 0.5, so two views that pass fractions to each
  // other agree on the position.
  EXPECT_DOUBLE_EQ(*centreFraction(QRectF(0, 800, 600, 400), 2000), 0.5);
  EXPECT_FALSE(centreFraction(visible, 1));
}

TEST(PreviewGeometry, ConstrainsAndCentresTheOrigin) {
  const QSizeF document(607, 1706);
  // Each axis is handled by itself. The largest origin is the document minus the viewport, 607 -
  // 300 = 307 and 1706 - 300 = 1406. Where the viewport is larger, the requested value is ignored
  // and the origin goes negative to centre the document: (607 - 807) / 2 = -100.
  EXPECT_EQ(constrainedOrigin({-50, -50}, {300, 300}, document), QPointF(0, 0));
  EXPECT_EQ(constrainedOrigin({900, 9000}, {300, 300}, document), QPointF(307, 1406));
  EXPECT_EQ(constrainedOrigin({40, 40}, {807, 300}, document), QPointF(-100, 40));
  // The fixed point is 100 and 200 points from the old origin. At twice the zoom the same pixels
  // cover 50 and 100 points, hence 200 - 50 and 300 - 100.
  const QPointF origin = originMagnifiedAround({100, 100}, {200, 300}, 1, 2);
  EXPECT_EQ(origin, QPointF(150, 200));  // (200, 300) stays 100 and 200 pixels in
}

TEST(PreviewGeometry, BitmapSizes) {
  EXPECT_EQ(pageBitmapSize(a4, 3), QSize(1785, 2526));
  // 100.2 x 2.5 = 250.5 becomes 251 whole pixels, and a side of 0.2 pixels still gets one. A page
  // without a size, or a scale that is NaN, gives an empty size instead.
  EXPECT_EQ(pageBitmapSize({100.2, 10}, 2.5), QSize(251, 25));
  EXPECT_EQ(pageBitmapSize({0.1, 0.1}, 2), QSize(1, 1));
  EXPECT_TRUE(pageBitmapSize({0, 10}, 2).isEmpty());
  EXPECT_TRUE(pageBitmapSize(a4, std::nan("")).isEmpty());
  // At scale 3 this would be 60000 x 60000 pixels, so both sides shrink by the same factor until
  // the area fits. The checks want it under the budget but within one percent of it.
  const QSize huge = pageBitmapSize({20000, 20000}, 3);
  EXPECT_LE(double(huge.width()) * huge.height(), kPageBitmapBudget);
  EXPECT_GT(double(huge.width()) * huge.height(), 0.99 * kPageBitmapBudget);
  EXPECT_EQ(huge.width(), huge.height());
}

TEST(PreviewGeometry, TenThousandPagesLayOutAndFindTheirRange) {
  QList<QSizeF> sizes;
  // Every third page is 842 wide, which makes the column 842 + 12 = 854 wide.
  for (int i = 0; i < 10000; ++i) sizes.append(i % 3 ? a4 : QSizeF(842, 595));
  const PreviewLayout layout = layoutPreviewPages(sizes);
  ASSERT_EQ(layout.frames.size(), 10000);
  // Exact comparison is fine here, as all the sums are whole numbers that a double holds exactly.
  for (qsizetype i = 1; i < layout.frames.size(); ++i)
    ASSERT_EQ(layout.frames[i].top(), layout.frames[i - 1].bottom() + kPreviewPageGap);
  const QRectF visible(0, layout.frames[7000].top() + 10, 854, 600);
  const PageRange range = pagesInRange(layout.frames, pageViewRange(visible));
  EXPECT_EQ(range.first, 6999);
  EXPECT_LE(range.last - range.first, 4);
}

// The golden dump: frames, then per zoom the visible rectangle, the views' range, the current
// page and the render scale of a viewport of 800 x 600 at the top of the document.
QString frameDump() {
  QList<QSizeF> sizes;
  const QSizeF kinds[] = {{595, 842}, {842, 595}, {420, 595}};
  for (int i = 0; i < 12; ++i) sizes.append(kinds[i % 3]);
  const PreviewLayout layout = layoutPreviewPages(sizes);
  QString out;
  // Two fixed decimals keep the dump the same from run to run, with no exponents or long tails.
  auto num = [](double v) { return QString::number(v, 'f', 2); };
  auto rect = [&](const QRectF& r) {
    return QStringLiteral("(%1, %2, %3, %4)").arg(num(r.x()), num(r.y()), num(r.width()), num(r.height()));
  };
  out += QStringLiteral("document %1 x %2\n").arg(num(layout.documentSize.width()), num(layout.documentSize.height()));
  for (qsizetype i = 0; i < layout.frames.size(); ++i) out += QStringLiteral("page %1 %2\n").arg(i).arg(rect(layout.frames[i]));
  for (double zoom : {0.5, 1.0, 3.0}) {
    // The viewport is fixed in pixels, so it shows 1600 x 1200 points at zoom 0.5. That is wider
    // than the 854 point column, and the origin's x becomes (854 - 1600) / 2 = -373.
    const QSizeF size = QSizeF(800, 600) / zoom;
    const QPointF origin = constrainedOrigin({0, 0}, size, layout.documentSize);
    const QRectF visible(origin, size);
    const PageRange range = pagesInRange(layout.frames, pageViewRange(visible));
    // Each arg call fills the lowest numbered places still open, so the calls must keep the order
    // of the numbers.
    out += QStringLiteral("zoom %1 visible %2 views %3-%4 current %5 scale %6\n")
               .arg(num(zoom), rect(visible))
               .arg(range.first)
               .arg(range.last)
               .arg(currentPageIndex(layout.frames, visible))
               .arg(num(displayListRenderScale(kDefaultDeviceScale, zoom)));
  }
  return out;
}

TEST(PreviewGeometry, GoldenFrames) {
  // The macro has to expand to a string literal, since it is joined to the file name at compile
  // time.
  const QString path = QStringLiteral(VOREL_CORE_TEST_DATA "/preview-layout.frames");
  const QString actual = frameDump();
  runel::test_support::expect_golden(path.toStdString(), actual.toStdString());
}

}  // namespace preview_geometry_test
