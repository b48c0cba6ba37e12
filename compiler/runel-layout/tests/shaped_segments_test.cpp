// The segment memo's bound for a compile with no next one.
#include <gtest/gtest.h>

#include <hb.h>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "inline/glyphs_memo.h"
#include "runel/layout/font_lookup.h"
#include "runel/memo/eviction.h"
#include "runel/test_support/full_worlds.h"

namespace runel::shaped_segments_test {

using shaped_segments::Glyph;
using shaped_segments::Glyphs;
using shaped_segments::GlyphsMemo;
using shaped_segments::GlyphsRef;

GlyphsRef one_glyph(uint16_t id) {
  auto glyphs = std::make_shared<Glyphs>();
  glyphs->glyphs.push_back(Glyph{0, 500, 0, 0, id, 0});
  return glyphs;
}

// Switches dropping stale entries on for the test's scope, and off again.
struct DropsStale {
  DropsStale() { memo::set_drops_stale(true); }
  ~DropsStale() { memo::set_drops_stale(false); }
};

// While misses drop stale entries, a full window becomes the previous generation (still found, and
// kept over a second store of its text) and the generation before it goes; otherwise nothing goes
// before an eviction, which empties both.
TEST(ShapedSegments, BoundedMemoKeepsTwoWindowsOnlyWhileDroppingStale) {
  test_support::LayoutWorld world;
  std::optional<FontInstance> font =
      lookup_family_font(world.world(), FontFamily::with_coverage("Libertinus Serif", std::nullopt),
                         FontVariant{FontStyle::Normal, FontWeight{400}, FontStretch{}}, FontVariations{}, Abs::pt(11));
  ASSERT_TRUE(font);
  hb_segment_properties_t props = HB_SEGMENT_PROPERTIES_DEFAULT;
  props.direction = HB_DIRECTION_LTR;
  const std::vector<hb_feature_t> none;
  auto view = [&](std::string_view text) { return shaping_key::view_of(*font, props, none, text); };
  GlyphsMemo memo("bounded_segment_test", 2);
  {
    DropsStale bounded;
    memo.store(*font, view("a"), one_glyph(1));
    memo.store(*font, view("b"), one_glyph(2));
    ASSERT_TRUE(memo.find(view("a")));
    EXPECT_EQ(memo.store(*font, view("a"), one_glyph(9))->glyphs[0].id, 1);
    memo.store(*font, view("c"), one_glyph(3));
    EXPECT_EQ(memo.size(), 3u);
    memo.store(*font, view("d"), one_glyph(4));
    EXPECT_FALSE(memo.find(view("a")));
    EXPECT_FALSE(memo.find(view("b")));
    ASSERT_TRUE(memo.find(view("c")));
    EXPECT_EQ(memo.find(view("d"))->glyphs[0].id, 4);
    EXPECT_EQ(memo.size(), 2u);
    memo.evict(0);
    EXPECT_EQ(memo.size(), 0u);
    EXPECT_FALSE(memo.find(view("c")));
  }
  for (std::string_view text : {"a", "b", "c", "d", "e"}) memo.store(*font, view(text), one_glyph(1));
  EXPECT_EQ(memo.size(), 5u);
  EXPECT_TRUE(memo.find(view("a")));
  memo.evict(0);
}

}  // namespace runel::shaped_segments_test
