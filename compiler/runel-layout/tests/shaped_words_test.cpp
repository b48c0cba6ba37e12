// Shaping word by word against shaping the whole segment with HarfBuzz, over the built-in faces:
// the assembled records are the same where the rule allows words, and the rule refuses where
// words would differ.
#include <gtest/gtest.h>

#include <hb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "inline/shaped_segments.h"
#include "inline/shaped_words.h"
#include "inline/shaping_plan.h"
#include "runel/layout/font_lookup.h"
#include "runel/memo/cache_base.h"
#include "runel/memo/eviction.h"
#include "runel/test_support/full_worlds.h"

namespace runel::shaped_words_test {

using shaped_segments::Glyph;
using test_support::LayoutWorld;

FontInstance face(LayoutWorld& world, std::string_view family, FontWeight weight = FontWeight{400},
                  FontStyle style = FontStyle::Normal) {
  FontVariations none;
  std::optional<FontInstance> font = lookup_family_font(
      world.world(), FontFamily::with_coverage(family, std::nullopt), FontVariant{style, weight, FontStretch{}}, none,
      Abs::pt(11));
  EXPECT_TRUE(font);
  return *font;
}

hb_segment_properties_t properties(hb_direction_t direction = HB_DIRECTION_LTR, hb_script_t script = HB_SCRIPT_LATIN) {
  hb_segment_properties_t props = HB_SEGMENT_PROPERTIES_DEFAULT;
  props.direction = direction;
  props.script = script;
  props.language = hb_language_from_string("en", -1);
  return props;
}

// What HarfBuzz gives for the text shaped in one buffer, as the segment memo records it.
std::vector<Glyph> shaped_whole(const FontInstance& font, hb_shape_plan_t* plan, const hb_segment_properties_t& props,
                                const std::vector<hb_feature_t>& features, std::string_view text, uint32_t offset = 0) {
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
  hb_buffer_set_segment_properties(buffer, &props);
  hb_buffer_set_flags(buffer, HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
  hb_shape_plan_execute(plan, font.ttf(), buffer, features.data(), static_cast<unsigned>(features.size()));
  std::vector<Glyph> out;
  shaped_segments::append(out, buffer, offset);
  hb_buffer_destroy(buffer);
  return out;
}

// Each word and each run of spaces shaped alone, without asking whether that is exact.
std::vector<Glyph> naive_words(const FontInstance& font, hb_shape_plan_t* plan, const hb_segment_properties_t& props,
                               const std::vector<hb_feature_t>& features, std::string_view text) {
  std::vector<Glyph> out;
  for (size_t at = 0; at < text.size();) {
    size_t end = at + 1;
    while (end < text.size() && (text[end] == ' ') == (text[at] == ' ')) ++end;
    for (const Glyph& glyph : shaped_whole(font, plan, props, features, text.substr(at, end - at),
                                           static_cast<uint32_t>(at))) {
      out.push_back(glyph);
    }
    at = end;
  }
  return out;
}

std::string describe(const std::vector<Glyph>& glyphs) {
  std::string out;
  for (const Glyph& g : glyphs) {
    out += std::to_string(g.id) + "@" + std::to_string(g.cluster) + "+" + std::to_string(g.x_advance) + "(" +
           std::to_string(g.x_offset) + "," + std::to_string(g.y_offset) + ")" + (g.unsafe_to_break() ? "!" : "") +
           (g.missing() ? "?" : "") + " ";
  }
  return out;
}

struct Case {
  std::string_view family;
  FontWeight weight;
  FontStyle style;
  std::string_view text;
};

// Ligatures, kerning pairs next to spaces, punctuation, figures, runs of spaces, Greek and Cyrillic,
// in the faces that serve prose, headings and raw text.
TEST(ShapedWords, AssembledWordsMatchTheWholeSegment) {
  const Case cases[] = {
      {"Libertinus Serif", FontWeight{400}, FontStyle::Normal, "office affine fluff, the first flight of offices."},
      {"Libertinus Serif", FontWeight{400}, FontStyle::Normal, "AVATAR Wave To. \"Yo,\" he said\u2014'Av' L'Tour"},
      {"Libertinus Serif", FontWeight{400}, FontStyle::Normal, "  1,234.50 \u00BD km 12:30 (ok) [x] {y}  "},
      {"Libertinus Serif", FontWeight{400}, FontStyle::Normal, "\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 "
                                                               "\u03BA\u03CC\u03C3\u03BC\u03B5, \u041F\u0440\u0438"
                                                               "\u0432\u0435\u0442 \u043C\u0438\u0440 caf\u00E9"},
      {"Libertinus Serif", FontWeight{700}, FontStyle::Normal, "Office Waffle: T. Yates, V. Wallace"},
      {"Libertinus Serif", FontWeight{400}, FontStyle::Italic, "fjord ffl Th Qu AV To"},
      {"New Computer Modern", FontWeight{400}, FontStyle::Normal, "Office  waffle: T. Yates, V. Wallace -- ``quote''"},
      {"DejaVu Sans Mono", FontWeight{400}, FontStyle::Normal, "int main() { return 0; } // a == b"},
  };
  LayoutWorld world;
  const hb_segment_properties_t props = properties();
  for (const std::vector<hb_feature_t>& features :
       {std::vector<hb_feature_t>{},
        std::vector<hb_feature_t>{{HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
                                  {HB_TAG('s', 'm', 'c', 'p'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END}}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.family) + ": " + std::string(c.text));
      FontInstance font = face(world, c.family, c.weight, c.style);
      shaping_plans::PlanRef plan = shaping_plans::get(font, props, features);
      shaped_segments::GlyphsRef words = shaped_words::shape(font, plan.get(), props, features, c.text);
      ASSERT_TRUE(words);
      EXPECT_EQ(describe(words->glyphs), describe(shaped_whole(font, plan.get(), props, features, c.text)));
    }
  }
}

// Where words alone could differ, the segment is left to be shaped whole.
TEST(ShapedWords, RefusesWhereWordsCouldDiffer) {
  LayoutWorld world;
  FontInstance regular = face(world, "Libertinus Serif");
  const std::vector<hb_feature_t> none;
  struct Refused {
    std::string_view why;
    std::string_view text;
    hb_segment_properties_t props;
    std::vector<hb_feature_t> features;
  };
  const Refused cases[] = {
      {"one word", "office", properties(), none},
      {"right to left", "office hours", properties(HB_DIRECTION_RTL), none},
      {"a complex script", "office hours", properties(HB_DIRECTION_LTR, HB_SCRIPT_ARABIC), none},
      {"Arabic letters", "\u0645\u0631\u062D\u0628\u0627 \u0628\u0643", properties(), none},
      {"a combining mark after a space", "a \u0332b", properties(), none},
      {"a zero width joiner", "f\u200Di ok", properties(), none},
      {"a soft hyphen", "of\u00ADfice ok", properties(), none},
      {"a tab", "office\thours ok", properties(), none},
      {"a feature over a range", "office hours", properties(),
       std::vector<hb_feature_t>{{HB_TAG('l', 'i', 'g', 'a'), 0, 0, 3}}},
      {"a Han character", "office \u4E2D", properties(), none},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.why);
    shaping_plans::PlanRef plan = shaping_plans::get(regular, c.props, c.features);
    EXPECT_FALSE(shaped_words::shape(regular, plan.get(), c.props, c.features, c.text));
  }

  // The semibold face kerns pairs with the space: whole segments differ from their words there.
  FontInstance semibold = face(world, "Libertinus Serif", FontWeight{600});
  const hb_segment_properties_t props = properties();
  shaping_plans::PlanRef plan = shaping_plans::get(semibold, props, none);
  const std::string_view kerned = "A Tour, Yes We Vote";
  EXPECT_NE(describe(naive_words(semibold, plan.get(), props, none, kerned)),
            describe(shaped_whole(semibold, plan.get(), props, none, kerned)));
  EXPECT_FALSE(shaped_words::shape(semibold, plan.get(), props, none, kerned));
}

// Layout table bytes, big-endian words.
std::string table_bytes(const std::vector<uint16_t>& words) {
  std::string out;
  for (uint16_t w : words) {
    out += static_cast<char>(w >> 8);
    out += static_cast<char>(w & 0xFF);
  }
  return out;
}

// The hazards read from a face that holds only `bytes` as its `tag` table.
std::optional<std::vector<bool>> hazards_of(hb_tag_t tag, const std::string& bytes) {
  hb_face_t* face = hb_face_builder_create();
  hb_blob_t* blob = hb_blob_create(bytes.data(), static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_DUPLICATE,
                                   nullptr, nullptr);
  hb_face_builder_add_table(face, tag, blob);
  hb_blob_destroy(blob);
  std::optional<std::vector<bool>> out = shaped_words::detail::lookup_hazards(face, tag);
  hb_face_destroy(face);
  return out;
}

// One lookup of `type` and `flag` whose one subtable follows at byte 22.
std::string one_lookup(uint16_t type, uint16_t flag, const std::vector<uint16_t>& subtable) {
  return table_bytes({1, 0, 0, 0, 10, /* lookup list */ 1, 4, /* lookup */ type, flag, 1, 8}) + table_bytes(subtable);
}

// Lookups whose matches reach glyphs HarfBuzz's collection leaves out: class 0 of a class-based
// context or pair adjustment, or base glyphs skipped; a table cut short, or one whose scan would
// not end in reasonable time, gives nothing.
TEST(ShapedWords, LookupsThatMatchPastTheirCollectedGlyphsAreHazards) {
  // A chained context by classes: no backtrack, one input glyph, one lookahead glyph of `ahead`.
  auto chained = [](uint16_t ahead) {
    return std::vector<uint16_t>{2, 0, 0, 0, 0, 1, 14, /* set */ 1, 4, /* rule */ 0, 1, 1, ahead, 0};
  };
  // A context by classes over two glyphs, the second of `second`.
  auto context = [](uint16_t second) {
    return std::vector<uint16_t>{2, 0, 0, 1, 10, /* set */ 1, 4, /* rule */ 2, 0, second};
  };
  // Pair adjustments by classes, x advance on the first glyph: one first class, two second classes.
  auto pairs = [](uint16_t zero, uint16_t one) {
    return std::vector<uint16_t>{2, 0, 0x0004, 0, 0, 0, 1, 2, zero, one};
  };
  // A context by classes whose 30,000 rule sets are one set of 2,000 rules, all one rule: a scan
  // that followed every offset would take billions of steps.
  auto looping = [] {
    const uint16_t sets = 30000, rules = 2000;
    const uint16_t set_at = static_cast<uint16_t>(8 + 2 * sets);
    std::vector<uint16_t> words{2, 0, 0, sets};
    words.insert(words.end(), sets, set_at);
    words.push_back(rules);
    words.insert(words.end(), rules, static_cast<uint16_t>(2 + 2 * rules));
    words.insert(words.end(), {2, 0, 1});
    return words;
  };
  const hb_tag_t gsub = HB_TAG('G', 'S', 'U', 'B'), gpos = HB_TAG('G', 'P', 'O', 'S');
  struct Row {
    std::string_view what;
    hb_tag_t tag;
    std::string bytes;
    std::optional<bool> hazard;
  };
  const Row rows[] = {
      {"chained, lookahead of class 0", gsub, one_lookup(6, 0, chained(0)), true},
      {"chained, lookahead of class 1", gsub, one_lookup(6, 0, chained(1)), false},
      {"context, second glyph of class 0", gsub, one_lookup(5, 0, context(0)), true},
      {"context, second glyph of class 2", gsub, one_lookup(5, 0, context(2)), false},
      {"context in positioning", gpos, one_lookup(7, 0, context(0)), true},
      {"pairs, a value for class 0", gpos, one_lookup(2, 0, pairs(static_cast<uint16_t>(-40), 0)), true},
      {"pairs, values only for class 1", gpos, one_lookup(2, 0, pairs(0, static_cast<uint16_t>(-40))), false},
      {"pairs read as a substitution", gsub, one_lookup(2, 0, pairs(static_cast<uint16_t>(-40), 0)), false},
      {"skips base glyphs", gsub, one_lookup(1, 0x0002, {1, 0, 0}), true},
      {"chained inside an extension", gsub, one_lookup(7, 0, {1, 6, 0, 8, /* subtable */ 2, 0, 0, 0, 0, 1, 14, 1, 4,
                                                              0, 1, 1, 0, 0}),
       true},
      {"cut short", gsub, one_lookup(6, 0, {2, 0, 0, 0, 0, 1, 14, 1}), std::nullopt},
      {"rule sets that repeat one set", gsub, one_lookup(5, 0, looping()), std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::optional<std::vector<bool>> hazards = hazards_of(row.tag, row.bytes);
    ASSERT_EQ(hazards.has_value(), row.hazard.has_value());
    if (!hazards) continue;
    EXPECT_EQ(*hazards, std::vector<bool>{*row.hazard});
  }
  EXPECT_EQ(hazards_of(gsub, ""), std::vector<bool>{});
}

uint64_t word_count(bool hits) {
  std::pair<bool, uint64_t> out{hits, 0};
  memo::for_each_cache(
      [](const memo::CacheBase& cache, void* context) {
        auto* out = static_cast<std::pair<bool, uint64_t>*>(context);
        if (cache.name() == "shaped_word") out->second = out->first ? cache.hits() : cache.misses();
      },
      &out);
  return out.second;
}

// Segments made of the same words shape each word once; another face shapes them anew.
TEST(ShapedWords, SegmentsShareTheirWords) {
  LayoutWorld world;
  FontInstance regular = face(world, "Libertinus Serif");
  FontInstance bold = face(world, "Libertinus Serif", FontWeight{700});
  const hb_segment_properties_t props = properties();
  const std::vector<hb_feature_t> none;
  memo::evict(0);
  shaping_plans::PlanRef plan = shaping_plans::get(regular, props, none);
  uint64_t misses = word_count(false), hits = word_count(true);
  ASSERT_TRUE(shaped_words::shape(regular, plan.get(), props, none, "the office of words"));
  EXPECT_EQ(word_count(false) - misses, 5u);  // four words and one space
  shaped_segments::GlyphsRef moved = shaped_words::shape(regular, plan.get(), props, none, "words of the office");
  ASSERT_TRUE(moved);
  EXPECT_EQ(word_count(false) - misses, 5u);
  EXPECT_EQ(word_count(true) - hits, 5u);  // each segment asks for its space once: the four words and one space
  EXPECT_EQ(describe(moved->glyphs), describe(shaped_whole(regular, plan.get(), props, none, "words of the office")));

  shaping_plans::PlanRef bold_plan = shaping_plans::get(bold, props, none);
  ASSERT_TRUE(shaped_words::shape(bold, bold_plan.get(), props, none, "the office"));
  EXPECT_EQ(word_count(false) - misses, 8u);
}

}  // namespace runel::shaped_words_test
