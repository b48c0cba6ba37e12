// The texts that describe a font's weight and stretch to a reader.
#include <gtest/gtest.h>

#include "runel/library/text/font/font_variant.h"

namespace runel {
namespace font_settings_display_test {

TEST(FontSettingsDisplay, WeightIsItsNumberStretchAPercentage) {
  EXPECT_EQ(FontWeight{1}.display(), "1");
  EXPECT_EQ(FontWeight{700}.display(), "700");
  struct Row {
    uint16_t thousandths;
    const char* text;
  } rows[] = {{625, "62.5%"}, {1000, "100%"}, {500, "50%"}, {1125, "112.5%"}, {2000, "200%"}};
  for (const Row& row : rows) EXPECT_EQ(FontStretch{row.thousandths}.display(), row.text) << row.thousandths;
}

}  // namespace font_settings_display_test
}  // namespace runel
