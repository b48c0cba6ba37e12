#include <gtest/gtest.h>

#include "render/sidebar/custom_rounded_rectangle.h"

namespace custom_rounded_rectangle_test {

TEST(CustomRoundedRectangle, RoundsTopAndBottomApartWithinHalfTheHeight) {
  const QPainterPath tall = CustomRoundedRectangle{7, 0}.path(QRectF(0, 0, 100, 24));
  EXPECT_EQ(tall.boundingRect(), QRectF(0, 0, 100, 24));
  // Round top corners of radius 7: the corner itself is out, a point just inside the arc is in.
  EXPECT_FALSE(tall.contains(QPointF(0.5, 0.5)));
  EXPECT_FALSE(tall.contains(QPointF(99.5, 0.5)));
  EXPECT_TRUE(tall.contains(QPointF(2.5, 2.5)));
  // Square bottom corners.
  EXPECT_TRUE(tall.contains(QPointF(0.3, 23.7)));
  EXPECT_TRUE(tall.contains(QPointF(99.7, 23.7)));

  // Ten points high, the top radius is 5: (1.6, 1.6) lies inside a radius 5 and outside a 7.
  const QPainterPath low = CustomRoundedRectangle{7, 0}.path(QRectF(10, 20, 100, 10));
  EXPECT_TRUE(low.contains(QPointF(11.6, 21.6)));
  EXPECT_FALSE(low.contains(QPointF(10.4, 20.4)));
  // The width never limits a radius; an empty rectangle gives an empty outline.
  const QPainterPath narrow = CustomRoundedRectangle{7, 7}.path(QRectF(0, 0, 8, 40));
  EXPECT_EQ(narrow.boundingRect().height(), 40);
  EXPECT_TRUE((CustomRoundedRectangle{7, 7}.path(QRectF(0, 0, 0, 0)).boundingRect().isEmpty()));
}

}  // namespace custom_rounded_rectangle_test
