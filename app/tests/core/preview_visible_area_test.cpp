// The preview's visible area: clamped magnification, zoom around a fixed point, an origin kept
// inside the document, sizes that wait for the next scroll, and one signal per real change.
#include "core/preview/preview_visible_area.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace preview_visible_area_test {

struct Counted {
  PreviewVisibleArea area;
  int zooms = 0;
  int scrolls = 0;

  Counted(QSizeF viewport, QSizeF document) {
    area.setViewportSize(viewport);
    area.setDocumentSize(document);
    QObject::connect(&area, &PreviewVisibleArea::magnificationChanged, [this] { ++zooms; });
    QObject::connect(&area, &PreviewVisibleArea::originChanged, [this] { ++scrolls; });
  }
};

TEST(PreviewVisibleArea, ClampsTheMagnificationAndSignalsOnlyRealChanges) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double asked;
    double shown;
    bool changes;  // from 1
  } cases[] = {
      {2, 2, true},     {20, 10, true},  {10, 10, true}, {0.01, 0.1, true},
      {-3, 0.1, true},  {1, 1, false},   {nan, 1, false},
      {std::numeric_limits<double>::infinity(), 10, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    Counted counted({800, 600}, {1000, 3000});
    EXPECT_EQ(counted.area.setMagnification(c.asked), c.changes);
    EXPECT_EQ(counted.area.magnification(), c.shown);
    EXPECT_EQ(counted.zooms, c.changes ? 1 : 0);
    // The same value again, or one that clamps to it, changes nothing.
    EXPECT_FALSE(counted.area.setMagnification(c.shown));
    if (c.shown == 10) {
      EXPECT_FALSE(counted.area.setMagnification(50));
    }
    EXPECT_EQ(counted.zooms, c.changes ? 1 : 0);
    EXPECT_EQ(counted.scrolls, 0);
  }
}

TEST(PreviewVisibleArea, ZoomsAroundAFixedPointAndRejectsUnusableFactors) {
  Counted counted({800, 600}, {1000, 3000});
  PreviewVisibleArea& area = counted.area;
  ASSERT_TRUE(area.setOrigin({100, 500}));
  const QPointF under = area.documentPoint({400, 300});
  EXPECT_EQ(under, QPointF(500, 800));
  ASSERT_TRUE(area.magnifyBy(2, {400, 300}));
  EXPECT_EQ(area.magnification(), 2.0);
  EXPECT_EQ(area.documentPoint({400, 300}), under);
  EXPECT_EQ(area.origin(), QPointF(300, 650));
  EXPECT_EQ(area.rect(), QRectF(300, 650, 400, 300));
  // One signal for the zoom, though the origin moved with it (the scroll is the one above).
  EXPECT_EQ(counted.zooms, 1);
  EXPECT_EQ(counted.scrolls, 1);

  for (double factor : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(factor);
    EXPECT_FALSE(area.magnifyBy(factor, {400, 300}));
  }
  EXPECT_EQ(area.magnification(), 2.0);
  EXPECT_EQ(counted.zooms, 1);

  // Zooming out near the document's end keeps the visible rectangle inside it.
  ASSERT_TRUE(area.setOrigin({600, 2700}));
  ASSERT_TRUE(area.setMagnification(1, area.rect().bottomRight()));
  EXPECT_EQ(area.origin(), QPointF(200, 2400));
  // A zoom without a fixed point keeps the origin where the document allows.
  ASSERT_TRUE(area.setMagnification(4));
  EXPECT_EQ(area.origin(), QPointF(200, 2400));
}

TEST(PreviewVisibleArea, KeepsTheOriginInsideTheDocumentAndWaitsForTheNextScrollOnResize) {
  Counted counted({800, 600}, {1000, 3000});
  PreviewVisibleArea& area = counted.area;
  EXPECT_FALSE(area.setOrigin({0, 0}));
  EXPECT_FALSE(area.setOrigin({-50, -50}));  // held at the top left: no move
  EXPECT_EQ(counted.scrolls, 0);
  EXPECT_TRUE(area.setOrigin({5000, 5000}));
  EXPECT_EQ(area.origin(), QPointF(200, 2400));
  EXPECT_FALSE(area.setOrigin({5000, 5000}));
  EXPECT_EQ(counted.scrolls, 1);

  // A taller viewport moves nothing until the view scrolls again.
  area.setViewportSize({800, 1200});
  EXPECT_EQ(area.origin(), QPointF(200, 2400));
  EXPECT_EQ(counted.scrolls, 1);
  EXPECT_TRUE(area.setOrigin(area.origin()));
  EXPECT_EQ(area.origin(), QPointF(200, 1800));
  EXPECT_EQ(counted.scrolls, 2);

  // A document smaller than the viewport is centred.
  area.setDocumentSize({12, 6});
  EXPECT_TRUE(area.setOrigin(area.origin()));
  EXPECT_EQ(area.origin(), QPointF(-394, -597));
  EXPECT_EQ(counted.zooms, 0);
}

TEST(PreviewVisibleArea, GestureStepsAreAQuarterPerNotch) {
  EXPECT_DOUBLE_EQ(gestureZoomFactor(1), 1.25);
  EXPECT_DOUBLE_EQ(gestureZoomFactor(-1), 0.8);
  EXPECT_DOUBLE_EQ(gestureZoomFactor(2), 1.5625);
  EXPECT_DOUBLE_EQ(gestureZoomFactor(0), 1.0);
}

}  // namespace preview_visible_area_test
