// What a glyph's cluster shows: the text the font's map gives the glyph.
#include <gtest/gtest.h>

#include <string>

#include "glyph_text.h"

namespace runel::pdf_writer {
namespace glyph_text_test {

TEST(GlyphText, ClustersLoseWhatNoGlyphDraws) {
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"a", "a"},
      {"fi", "fi"},
      // The outline's space and word joiner before its page number, in the space's cluster.
      {" \u2060", " "},
      {"x\u200D", "x"},
      {"\u200Bx ", "x"},
      {" x", "x"},
      {"\u00E9 ", "\u00E9"},
      // Nothing but spaces or nothing but ignorables: the glyph keeps what it has.
      {"  ", "  "},
      {"\u2060", "\u2060"},
      {"\u00AD", "\u00AD"},
      // Inside the cluster they stay.
      {"a\u200Db", "a\u200Db"},
      {"\U000E0041\U0001F600", "\U0001F600"},
  };
  for (const Case& c : cases) {
    std::string text = std::string("<") + c.text + ">";
    SCOPED_TRACE(text);
    auto [start, end] = shown_text(text, 1, static_cast<uint32_t>(text.size() - 1));
    EXPECT_EQ(text.substr(start, end - start), c.shown);
  }
  // A range past the text is left alone.
  EXPECT_EQ(shown_text("ab", 1, 5), (std::pair<uint32_t, uint32_t>{1, 5}));
}

TEST(GlyphText, DefaultIgnorables) {
  for (uint32_t cp : {0xADu, 0x200Bu, 0x2060u, 0xFE0Fu, 0xFEFFu, 0xE0001u}) EXPECT_TRUE(default_ignorable(cp)) << cp;
  for (uint32_t cp : {0x20u, 0x41u, 0xA0u, 0x2010u, 0x3000u}) EXPECT_FALSE(default_ignorable(cp)) << cp;
}

}  // namespace glyph_text_test
}  // namespace runel::pdf_writer
