// Describing faces (families, variants, flags, coverage) and selecting them from a font book.
#include "runel/library/text/font/font_book.h"

#include <gtest/gtest.h>

#include <thread>

#include "font_fixtures.h"
#include "text/font/exceptions.h"

namespace runel {
namespace font_book_test {

using test::font_file;

FontTag tag(const char (&text)[5]) { return FontTag{{text[0], text[1], text[2], text[3]}}; }

FontVariant variant(FontStyle style = FontStyle::Normal, uint16_t weight = 400, uint16_t stretch = 1000) {
  return FontVariant{style, FontWeight{weight}, FontStretch{stretch}};
}

FontInfo face(std::string family, FontVariant v = variant(), std::vector<FontAxis> axes = {}, uint32_t flags = 0,
              std::vector<uint32_t> covers = {'a'}) {
  FontInfo info;
  info.family = std::move(family);
  info.variant = v;
  info.axes = std::move(axes);
  info.flags.bits = flags;
  info.coverage = Coverage::from_vec(std::move(covers));
  return info;
}

TEST(FontFamily, StyleWordsAfterASeparatorAreCut) {
  struct Case {
    const char* name;
    const char* family;
  };
  const Case cases[] = {
      {"Foo Bold Italic", "Foo"},
      {"Bold", "Bold"},
      {"Foo  Bold", "Foo "},
      {".SF NS Display", "SF NS Display"},
      {"Roboto Condensed Bold", "Roboto"},
      {"Foo ExtraBold", "Foo"},
      {"Helvetica Neue UltraLight", "Helvetica Neue"},
      {"Noto Sans-SemiCondensed", "Noto Sans"},
      {"Bolt", "Bolt"},
      {"Foo Smith", "Foo Smith"},
      {"  ..Inter VF ", "Inter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(typographic_family(c.name), c.family);
  }
}

TEST(FontCoverage, RunsAlternateGapsAndCoveredCodePoints) {
  EXPECT_EQ(Coverage::from_vec({0, 1, 2}).runs(), (std::vector<uint32_t>{0, 3}));
  EXPECT_EQ(Coverage::from_vec({5, 5, 3}).runs(), (std::vector<uint32_t>{3, 1, 1, 1}));
  EXPECT_EQ(Coverage::from_vec({9, 2, 3, 3, 4, 8}).runs(), (std::vector<uint32_t>{2, 3, 3, 2}));
  Coverage coverage = Coverage::from_vec({70, 65, 67, 66});
  EXPECT_EQ(coverage.runs(), (std::vector<uint32_t>{65, 3, 2, 1}));
  for (uint32_t c : {65u, 67u, 70u, 66u}) EXPECT_TRUE(coverage.contains(c)) << c;
  for (uint32_t c : {0u, 64u, 68u, 69u, 71u, 0xFFFFFFFFu}) EXPECT_FALSE(coverage.contains(c)) << c;
  EXPECT_FALSE(Coverage::from_vec({}).contains(0));
}

TEST(FontInfoReading, FamilyVariantFlagsAndCoverageComeFromTheTables) {
  FontInfo regular = FontInfo::new_(font_file("regular.ttf"), 0).value();
  EXPECT_EQ(regular.family, "Test Serif");
  EXPECT_EQ(regular.variant, variant());
  EXPECT_EQ(regular.flags.bits, FontFlags::kSerif);
  EXPECT_TRUE(regular.coverage.contains('A'));
  EXPECT_TRUE(regular.coverage.contains(' '));
  EXPECT_FALSE(regular.coverage.contains('B'));
  EXPECT_TRUE(regular.axes.empty());

  EXPECT_EQ(FontInfo::new_(font_file("bold.ttf"), 0).value().variant.weight.value, 700);
  EXPECT_EQ(FontInfo::new_(font_file("os2-v1.ttf"), 0).value().flags.bits, FontFlags::kMonospace);
  EXPECT_EQ(FontInfo::new_(font_file("cambria-math.ttf"), 0).value().flags.bits, FontFlags::kMath);

  FontInfo vary = FontInfo::new_(font_file("variable.ttf"), 0).value();
  EXPECT_TRUE(vary.flags.has(FontFlags::kVariable));
  ASSERT_EQ(vary.axes.size(), 2u);
  EXPECT_EQ(vary.axes[0], (FontAxis{tag("wght"), 100, 900, 400}));
  EXPECT_EQ(vary.axes[1], (FontAxis{tag("wdth"), 75, 100, 100}));

  // Without an OS/2 table: weight 400, stretch 1000.
  FontInfo bare = FontInfo::new_(font_file("no-os2-post.ttf"), 0).value();
  EXPECT_EQ(bare.variant, variant());
  EXPECT_EQ(bare.flags.bits, 0u);
}

TEST(FontCoverage, AFaceIsReadOnceOnFirstQuestionAndHashesAlikeEitherWay) {
  // The book's hash may not depend on whether some question has read a face yet.
  FontBook unread;
  FontBook asked;
  unread.push(FontInfo::new_(font_file("regular.ttf"), 0).value());
  asked.push(FontInfo::new_(font_file("regular.ttf"), 0).value());
  EXPECT_TRUE(asked.info(0)->coverage.contains('A'));
  EXPECT_EQ(unread.hash128(), asked.hash128());

  // Copies share the one reading, whichever threads ask first.
  FontInfo info = FontInfo::new_(font_file("regular.ttf"), 0).value();
  std::vector<FontInfo> copies(4, info);
  std::vector<int> found(copies.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < copies.size(); i++) {
    threads.emplace_back([&, i] { found[i] = copies[i].coverage.contains('A') && !copies[i].coverage.contains('B'); });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(found, std::vector<int>(copies.size(), 1));
  EXPECT_EQ(&info.coverage.runs(), &copies[0].coverage.runs());
  EXPECT_EQ(info.coverage, Coverage::from_vec({' ', 'A'}));
}

TEST(FontInfoReading, NamesStyleAndWidthFollowTheirFallbacks) {
  // The family's first record is broken UTF-16 and is passed over for the Mac OS Roman one; the
  // full name says Slanted but the ITALIC bit wins; usWidthClass 10 is no width class.
  FontInfo slanted = FontInfo::new_(font_file("slanted.ttf"), 0).value();
  EXPECT_EQ(slanted.family, "Caf\xc3\xa9");
  EXPECT_EQ(slanted.variant.style, FontStyle::Italic);
  EXPECT_EQ(slanted.variant.stretch.thousandths, 1000);

  FontInfo book = FontInfo::new_(font_file("newcm-math-book.ttf"), 0).value();
  EXPECT_EQ(book.family, "New Computer Modern Math");
  EXPECT_EQ(book.variant.weight.value, 450);
}

TEST(FontInfoReading, ExceptionRowsOverrideEachPartOnItsOwn) {
  EXPECT_EQ(font_exception_count(), 131u);
  const FontException* cond = find_font_exception("LMMonoLtCond10-Oblique");
  ASSERT_NE(cond, nullptr);
  EXPECT_EQ(cond->family, "");
  EXPECT_EQ(cond->weight, 300);
  EXPECT_EQ(cond->stretch, 666);
  EXPECT_EQ(cond->style, ExceptionStyle::Oblique);
  const FontException* display = find_font_exception("NotoSans-DisplayExtraCondensedThinItalic");
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->family, "Noto Sans Display");
  EXPECT_EQ(find_font_exception("NotoSans-Display"), nullptr);
}

TEST(FontInfoReading, HostileBytesGiveNoInfo) {
  Bytes regular = font_file("regular.ttf");
  EXPECT_FALSE(FontInfo::new_(Bytes::from_string("not a font at all"), 0));
  EXPECT_FALSE(FontInfo::new_(Bytes(), 0));
  EXPECT_FALSE(FontInfo::new_(regular, 1));
  // Every cut of a real font parses to something or nothing, never past the bytes.
  std::span<const uint8_t> all = regular.deref();
  for (size_t len = 0; len < all.size(); len += 7) {
    (void)FontInfo::new_(Bytes(std::vector<uint8_t>(all.begin(), all.begin() + static_cast<ptrdiff_t>(len))), 0);
  }
}

TEST(FontSelection, PicksTheClosestVariantOfTheFamily) {
  FontBook book;
  book.push(face("Foo"));
  book.push(face("Foo", variant(FontStyle::Normal, 700)));
  book.push(face("Foo", variant(), {{tag("wght"), 100, 900, 400}}, FontFlags::kVariable));
  book.push(face("Foo", variant(FontStyle::Italic, 900)));
  book.push(face("Bar"));

  // The static bold and the variable face both have distance (0, 0, 0): the variable one wins.
  EXPECT_EQ(book.select("foo", variant(FontStyle::Normal, 700)), 2u);
  // Style counts before weight.
  EXPECT_EQ(book.select("foo", variant(FontStyle::Italic, 400)), 3u);
  EXPECT_EQ(book.select("bar", variant(FontStyle::Oblique, 100, 2000)), 4u);
  EXPECT_EQ(book.select("Foo", variant()), std::nullopt);
  EXPECT_EQ(book.select("baz", variant()), std::nullopt);
  EXPECT_EQ(book.family("foo").size(), 4u);
}

TEST(FontSelection, AxesNarrowTheDistance) {
  // An italic request against a face with only a slant axis has style distance 1, so it beats an
  // oblique face (also 1) of a worse weight; at distance 2 it would lose.
  FontBook book;
  book.push(face("Foo", variant(FontStyle::Oblique, 700)));
  book.push(face("Foo", variant(), {{tag("slnt"), -12, 0, 0}}));
  EXPECT_EQ(book.select("foo", variant(FontStyle::Italic)), 1u);
  // Against a static italic face of the same weight it loses: 0 beats 1.
  book.push(face("Foo", variant(FontStyle::Italic)));
  EXPECT_EQ(book.select("foo", variant(FontStyle::Italic)), 2u);

  // A width axis from 75 to 100 covers stretches from 750 up to (not including) 1000.
  FontBook widths;
  widths.push(face("W", variant(FontStyle::Normal, 400, 1000)));
  widths.push(face("W", variant(), {{tag("wdth"), 75, 100, 100}}));
  EXPECT_EQ(widths.select("w", variant(FontStyle::Normal, 400, 875)), 1u);
  EXPECT_EQ(widths.select("w", variant(FontStyle::Normal, 400, 1000)), 0u);
}

TEST(FontFallback, FindsACoveringFaceForTheFirstVisibleCharacter) {
  FontBook book;
  book.push(face("Noto Serif Devanagari", variant(), {}, 0, {0x915}));
  book.push(face("Noto Sans Devanagari", variant(), {}, 0, {0x915}));
  book.push(face("Noto Sans", variant(), {}, 0, {'a'}));
  book.push(face("Noto Sans Bold Thing", variant(FontStyle::Normal, 700), {}, 0, {0x915}));
  FontInfo like = face("Noto Sans");

  // Two shared words against one; between two faces sharing two, the variant decides.
  EXPECT_EQ(book.select_fallback(&like, variant(), "\xe0\xa4\x95"), 1u);
  // Without a like font the variant decides, then the earlier face.
  EXPECT_EQ(book.select_fallback(nullptr, variant(FontStyle::Normal, 700), "\xe0\xa4\x95"), 3u);
  EXPECT_EQ(book.select_fallback(nullptr, variant(), "\xe0\xa4\x95"), 0u);
  // White space and default-ignorables are skipped; nothing else counts.
  EXPECT_EQ(book.select_fallback(&like, variant(), " \xe2\x80\x8d a"), 2u);
  EXPECT_EQ(book.select_fallback(&like, variant(), "  \xe2\x80\x8d\xe2\x80\x8d "), std::nullopt);
  EXPECT_EQ(book.select_fallback(&like, variant(), "z"), std::nullopt);

  // Monospace and serif likeness come before the words.
  FontBook flags;
  flags.push(face("Noto Sans Mono", variant(), {}, FontFlags::kMonospace, {'a'}));
  flags.push(face("Other", variant(), {}, 0, {'a'}));
  EXPECT_EQ(flags.select_fallback(&like, variant(), "a"), 1u);
}

}  // namespace font_book_test
}  // namespace runel
