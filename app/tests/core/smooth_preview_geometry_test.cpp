// The smooth preview's geometry: render scales and their hysteresis, revealing pages and points, and the column of pages it lays out.
#include "core/preview/smooth_preview_geometry.h"

#include <gtest/gtest.h>

TEST(SmoothPreviewGeometry, RenderScaleFollowsTheDisplayUpToSixTimes) {
  EXPECT_EQ(smoothRenderScale(2, 1), 2);
  EXPECT_EQ(smoothRenderScale(2, 2), 4);
  EXPECT_EQ(smoothRenderScale(2, 7), 12);
  EXPECT_EQ(smoothRenderScale(1, 0.5), 0.5);
  // Zooming out from 2 to 1.5 keeps the bitmaps (4 ≤ 1.6 × 3); to 1 draws them again.
  EXPECT_FALSE(needsRenderAtScale(4, smoothRenderScale(2, 1.5), false));
  EXPECT_TRUE(needsRenderAtScale(4, smoothRenderScale(2, 1), false));
  EXPECT_TRUE(needsRenderAtScale(2, smoothRenderScale(2, 1.01), false));
  EXPECT_TRUE(needsRenderAtScale(2.5, 2, true));
  EXPECT_FALSE(needsRenderAtScale(2, 2.00001, true));
}

TEST(SmoothPreviewGeometry, PagesAndPointsComeIntoView) {
  const PreviewLayout two = layoutPreviewPages({QSizeF(595, 842), QSizeF(500, 842)});
  EXPECT_EQ(two.frames[0], QRectF(6, 6, 595, 842));
  EXPECT_EQ(two.frames[1], QRectF(53.5, 858, 500, 842));
  EXPECT_EQ(two.documentSize, QSizeF(607, 1706));
  EXPECT_EQ(layoutPreviewPages({}).documentSize, QSizeF(12, 6));

  EXPECT_EQ(revealPageTop(6, 600, 1706), 0);
  EXPECT_EQ(revealPageTop(858, 600, 1706), 852);
  EXPECT_EQ(revealPageTop(858, 1000, 1706), 706);  // as far as the document's end allows
  EXPECT_EQ(revealPageTop(858, 2000, 1706), 0);

  const QRectF visible(0, 100, 600, 400);
  EXPECT_FALSE(syncScrollOrigin(QRectF(), {300, 511}, visible, QSizeF(607, 5000)));
  EXPECT_EQ(syncScrollOrigin(QRectF(), {300, 513}, visible, QSizeF(607, 5000)), QPointF(0, 313));
  EXPECT_EQ(syncScrollOrigin(QRectF(), {300, 88}, visible, QSizeF(607, 5000)), std::nullopt);
  EXPECT_EQ(syncScrollOrigin(QRectF(), {300, 87.9}, visible, QSizeF(607, 5000)), QPointF(0, 0));  // clamped to 0
  EXPECT_EQ(syncScrollOrigin(QRectF(), {300, 4000}, visible, QSizeF(607, 600)), QPointF(0, 200));

  // The pages near a range: none before or after the column.
  EXPECT_EQ(pagesInRange(two.frames, QRectF(0, 0, 600, 100)), (PageRange{0, 0}));
  EXPECT_EQ(pagesInRange(two.frames, QRectF(0, 800, 600, 100)), (PageRange{0, 1}));
  EXPECT_TRUE(pagesInRange(two.frames, QRectF(0, 1800, 600, 100)).isEmpty());
}
