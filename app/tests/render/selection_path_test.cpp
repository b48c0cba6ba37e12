// The selection's shapes: grouping of the line bands, lined-up edges and the rounded outline.
#include "render/editor/selection_path.h"

#include <gtest/gtest.h>

namespace selection_path_test {

using SelectionGeometry::Band;

TEST(SelectionPath, AStepFromALongerLineIsOneShape) {
  // From the middle of a long line to the middle of a shorter one.
  const QList<Band> bands{{50, 200, 0, 20}, {10, 120, 20, 40}};
  const QList<QList<Band>> groups = SelectionGeometry::groups(bands, 0, 1);
  ASSERT_EQ(groups.size(), 1);
  const QPainterPath path = roundedOutlinePath(groups[0]);
  const struct {
    QPointF probe;
    bool inside;
  } probes[] = {
      {{150, 10}, true},   // the long line's selected end
      {{150, 30}, false},  // right of the short line's end: the step
      {{30, 30}, true},    // the short line's start
      {{30, 10}, false},   // before the selection's start
      {{100, 20}, true},   // where the two meet
      {{50.3, 0.3}, false},  // a rounded corner
  };
  for (const auto& p : probes) EXPECT_EQ(path.contains(p.probe), p.inside) << p.probe.x() << "," << p.probe.y();
  EXPECT_EQ(SelectionGeometry::outlinePoints(groups[0]).size(), 8);
}

TEST(SelectionPath, BandsOverlappingUnderFourPointsAreTwoShapes) {
  const QList<Band> bands{{100, 200, 0, 20}, {10, 103, 20, 40}};
  EXPECT_EQ(SelectionGeometry::groups(bands, 0, 1).size(), 2);
  const QList<Band> touching{{100, 200, 0, 20}, {10, 104, 20, 40}};
  EXPECT_EQ(SelectionGeometry::groups(touching, 0, 1).size(), 1);
}

TEST(SelectionPath, NearlyEqualEdgesLineUpExceptAtTheSelectionsEnds) {
  const QList<Band> bands{{40, 195, 0, 20}, {35, 200, 20, 40}, {33, 192, 40, 60}};
  const QList<Band> group = SelectionGeometry::groups(bands, 0, 2).front();
  EXPECT_EQ(group[0].left, 40);  // where the selection starts
  EXPECT_EQ(group[1].left, 33);
  EXPECT_EQ(group[2].left, 33);
  EXPECT_EQ(group[0].right, 200);
  EXPECT_EQ(group[1].right, 200);
  EXPECT_EQ(group[2].right, 192);  // where it ends
  // One band: a rounded rectangle.
  const QPainterPath single = roundedOutlinePath({{0, 4, 0, 20}});
  EXPECT_TRUE(single.contains(QPointF(2, 10)));
  EXPECT_FALSE(single.contains(QPointF(0.2, 0.2)));
}

}  // namespace selection_path_test
