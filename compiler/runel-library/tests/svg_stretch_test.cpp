// The named width a face's width class counts as in SVG text: the nearest one, ties to the wider.
#include <gtest/gtest.h>

#include "visualize/svg/parse.h"

namespace runel::svg_stretch_test {

TEST(SvgStretch, FaceWidthsFallToTheNearestName) {
  using S = svg::Stretch;
  const std::pair<uint16_t, S> cases[] = {
      {500, S::UltraCondensed}, {562, S::UltraCondensed}, {563, S::ExtraCondensed}, {625, S::ExtraCondensed},
      {1000, S::Normal},        {1374, S::Expanded},      {1375, S::ExtraExpanded}, {1749, S::ExtraExpanded},
      {1750, S::UltraExpanded}, {2000, S::UltraExpanded},
  };
  for (auto [thousandths, want] : cases) EXPECT_EQ(svg::nearest_stretch(thousandths), want) << thousandths;
}

}  // namespace runel::svg_stretch_test
