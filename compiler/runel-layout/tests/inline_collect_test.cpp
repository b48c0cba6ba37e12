// Collecting a paragraph's children into one text with segments and spans, and preparing it:
// bidi levels, shaped items, the byte index and the spacing between CJK and Latin text.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "layout_world.h"
#include "runel/layout/inline_collect.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/introspection/tag.gen.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/layout/spacing.gen.h"
#include "runel/library/gen/text/smartquote.gen.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/layout/inline_callback.h"
#include "runel/library/model/heading.h"
#include "runel/library/text/case.h"
#include "runel/library/text/space.h"
#include "runel/library/text/text_elem.h"

namespace runel::inline_collect_test {

using test_support::LayoutWorld;
using layout_test::text_styles;

const Span kSpan = Span::from_raw(0x0001'0000'0000'0033);

// Children that own their content, as realization hands them over.
struct Children {
  std::vector<Content> contents;
  std::vector<StyleChain> chains;

  void add(Content content, StyleChain styles) {
    contents.push_back(std::move(content).spanned(kSpan));
    chains.push_back(styles);
  }
  std::vector<std::pair<const Content*, StyleChain>> pairs() const {
    std::vector<std::pair<const Content*, StyleChain>> out;
    for (size_t i = 0; i < contents.size(); ++i) out.emplace_back(&contents[i], chains[i]);
    return out;
  }
};

Content text(std::string_view s) { return TextElem::packed(Str(s)); }
Content h(double pt, bool weak) {
  return pack(HElem{Spacing(Rel<Length>(Length(Abs::pt(pt)))), std::optional<bool>(weak)});
}

SourceResult<CollectedInline> collect(LayoutWorld& world, const Children& children, const InlineConfig& config) {
  SplitLocator locator(0, nullptr);
  auto pairs = children.pairs();
  return collect_inline_items(pairs, world.engine(), locator, config, Size(Abs::pt(200), Abs::pt(100)));
}

TEST(InlineCollect, DirectionsSpacesAndIgnoredElements) {
  LayoutWorld world;
  Styles ltr = text_styles({"Libertinus Serif"});
  Styles rtl = text_styles({"Libertinus Serif"});
  rtl.push(TextElem::set_dir(TextDir{Smart<Dir>::custom(Dir::RTL)}));
  HeadingElem heading;
  heading.body = text("Title");

  Children children;
  children.add(text("ab"), StyleChain(ltr));
  children.add(text("cd"), StyleChain(rtl));
  children.add(h(2, true), StyleChain(ltr));
  children.add(h(5, true), StyleChain(ltr));
  children.add(h(0, false), StyleChain(ltr));  // no trace at all
  children.add(h(3, false), StyleChain(ltr));
  children.add(h(4, true), StyleChain(ltr));
  children.add(pack(std::move(heading)), StyleChain(ltr));
  children.add(SpaceElem::shared(), StyleChain(ltr));

  InlineConfig config;
  CollectedInline out = collect(world, children, config).value();
  EXPECT_EQ(out.text, "ab\u202B" "cd\u202C" "   " " ");
  // ab; cd; the two weak spaces as the larger; the strong one; the weak one after it; the space.
  ASSERT_EQ(out.segments.size(), 6u);
  EXPECT_EQ(std::get<InlineItem>(out.segments[2]).absolute()->amount, Abs::pt(5));
  EXPECT_EQ(std::get<InlineItem>(out.segments[3]).absolute()->amount, Abs::pt(3));
  EXPECT_EQ(std::get<InlineItem>(out.segments[4]).absolute()->amount, Abs::pt(4));
  // A piece per child that put bytes into the text; the merged spacing and the heading put none.
  EXPECT_EQ(out.spans.size(), 6u);
  EXPECT_EQ(out.spans.lookup(out.text.size() - 1).first, kSpan);

  ASSERT_EQ(world.sink().warnings().size(), 1u);
  EXPECT_EQ(world.sink().warnings()[0].message.view(), "heading may not occur inside of a paragraph and was ignored");
}

TEST(InlineCollect, IndentsComeFirst) {
  LayoutWorld world;
  Styles styles = text_styles({"Libertinus Serif"});
  Children children;
  children.add(text("x"), StyleChain(styles));
  InlineConfig config;
  config.first_line_indent = Abs::pt(10);
  config.hanging_indent = Abs::pt(4);
  CollectedInline out = collect(world, children, config).value();
  EXPECT_EQ(out.text, "  x");
  EXPECT_EQ(std::get<InlineItem>(out.segments[1]).absolute()->amount, Abs::pt(-4));
  EXPECT_EQ(out.spans.lookup(0).first, Span::detached());
  EXPECT_EQ(out.spans.lookup(2).first, kSpan);
}

// The letter case of `upper` and `lower` applies to the text as it is collected, with the full
// mapping; a box beside the text is laid out into a frame of its own.
TEST(InlineCollect, LetterCaseAndBoxes) {
  LayoutWorld world;
  Styles upper = text_styles({"Libertinus Serif"});
  upper.push(text_case::property(Case::Upper));
  Children children;
  children.add(text("Straße"), StyleChain(upper));
  InlineConfig config;
  EXPECT_EQ(collect(world, children, config).value().text, "STRASSE");

  children.add(pack(BoxElem{}), StyleChain(upper));
  CollectedInline boxed = collect(world, children, config).value();
  EXPECT_EQ(boxed.text.substr(0, 7), "STRASSE");
  ASSERT_EQ(boxed.segments.size(), 2u);
  const auto* box = std::get_if<InlineItem>(&boxed.segments[1]);
  ASSERT_NE(box, nullptr);
  EXPECT_NE(box->frame(), nullptr);
}

// An inline element whose pieces its captured text spells: "w" a weak 3pt space, "W" a weak 5pt
// one, "s" a strong 2pt one, "f" a 10pt square frame, "e" a failure.
SourceResult<std::vector<InlinePiece>> spelled_pieces(const Content& captured, Engine&, Locator, StyleChain, Size) {
  std::vector<InlinePiece> pieces;
  for (char c : unpack<TextElem>(captured).text.view()) {
    switch (c) {
      case 'w': pieces.emplace_back(InlineSpace{Abs::pt(3), true}); break;
      case 'W': pieces.emplace_back(InlineSpace{Abs::pt(5), true}); break;
      case 's': pieces.emplace_back(InlineSpace{Abs::pt(2), false}); break;
      case 'f': pieces.emplace_back(Frame::hard(Size(Abs::pt(10), Abs::pt(10)))); break;
      default: return Err(Diagnostics{CompilerDiagnostic::error_at_str(kSpan, "spelled a failure")});
    }
  }
  return pieces;
}

Content inline_elem(std::string_view spelling) {
  InlineElem elem;
  elem.body = InlineCallback{text(spelling), spelled_pieces};
  return pack(std::move(elem));
}

TEST(InlineCollect, InlineElementsSitBetweenIsolates) {
  LayoutWorld world;
  Styles styles = text_styles({"Libertinus Serif"});
  Children children;
  children.add(inline_elem("wWfsw"), StyleChain(styles));
  InlineConfig config;
  CollectedInline out = collect(world, children, config).value();
  EXPECT_EQ(out.text, "\u2066 \uFFFC  \u2069");
  // The isolates, the two weak spaces as the larger, the frame, the strong space and the weak one.
  ASSERT_EQ(out.segments.size(), 6u);
  const InlineItem& first = std::get<InlineItem>(out.segments[0]);
  ASSERT_NE(first.skip(), nullptr);
  EXPECT_EQ(std::get<InlineItem>(out.segments[1]).absolute()->amount, Abs::pt(5));
  EXPECT_TRUE(std::get<InlineItem>(out.segments[1]).absolute()->weak);
  EXPECT_NE(std::get<InlineItem>(out.segments[2]).frame(), nullptr);
  EXPECT_FALSE(std::get<InlineItem>(out.segments[3]).absolute()->weak);
  EXPECT_TRUE(std::get<InlineItem>(out.segments[4]).absolute()->weak);
  ASSERT_NE(std::get<InlineItem>(out.segments[5]).skip(), nullptr);
  EXPECT_EQ(std::get<InlineItem>(out.segments[5]).skip()->text, "\u2069");
  // One span piece for the whole element.
  EXPECT_EQ(out.spans.size(), 1u);

  Children failing;
  failing.add(inline_elem("fe"), StyleChain(styles));
  SourceResult<CollectedInline> failed = collect(world, failing, config);
  ASSERT_FALSE(failed.is_ok());
  EXPECT_EQ(failed.error()[0].message.view(), "spelled a failure");
}

// The isolates are default-ignorable: a quote after an inline element sees the element's last
// piece, a space opening a new quote and a frame closing the open one.
TEST(InlineCollect, AQuoteAfterAnInlineElementSeesItsLastPlaceholder) {
  LayoutWorld world;
  Styles styles = text_styles({"Libertinus Serif"});
  struct Case {
    const char* spelling;
    const char* text;
  };
  const Case kCases[] = {
      {"fw", "\u201Ca\u2066\uFFFC \u2069\u201C"},
      {"wf", "\u201Ca\u2066 \uFFFC\u2069\u201D"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.spelling);
    Children children;
    children.add(pack(SmartQuoteElem{}), StyleChain(styles));
    children.add(text("a"), StyleChain(styles));
    children.add(inline_elem(c.spelling), StyleChain(styles));
    children.add(pack(SmartQuoteElem{}), StyleChain(styles));
    InlineConfig config;
    EXPECT_EQ(collect(world, children, config).value().text, c.text);
  }
}

TEST(InlinePrepare, KeepsBidiOnlyWhenDirectionsMix) {
  LayoutWorld world;
  Styles styles = text_styles({"Libertinus Serif"});
  Children children;
  children.add(text("abc"), StyleChain(styles));
  InlineConfig config;
  PreparedParagraph one = prepare_paragraph(world.engine(), config, collect(world, children, config).value());
  EXPECT_TRUE(one.bidi_levels.empty());
  ASSERT_EQ(one.items.size(), 1u);
  EXPECT_EQ(one.indices, (std::vector<size_t>{0, 0, 0}));

  // Left-to-right text in a right-to-left paragraph: its levels are even, the base odd.
  config.dir = Dir::RTL;
  PreparedParagraph mixed = prepare_paragraph(world.engine(), config, collect(world, children, config).value());
  EXPECT_FALSE(mixed.bidi_levels.empty());

  PreparedParagraph empty = prepare_paragraph(world.engine(), config, CollectedInline());
  EXPECT_TRUE(empty.items.empty());
  EXPECT_TRUE(empty.indices.empty());
}

// In a left-to-right paragraph only right-to-left letters and overrides make levels odd:
// accents, quotes, digits of any script, controls and left-to-right text inside a right-to-left
// embedding leave them even and the paragraph unmixed.
TEST(InlinePrepare, LeftToRightParagraphsMixOnlyWithRightToLeftText) {
  struct Case {
    const char* text;
    bool mixed;
  };
  const Case cases[] = {
      {"abc 123, (x) 4.5% \u201Cq\u201D \u00E9e\u0301 \u2014 \u00A0\t#", false},
      {"\u6F22\u5B57 \u0410\u0431 \u200B\u00AD\uFFFC", false},
      {"ab \u05D0\u05D1", true},
      {"\u0627\u0644", true},
      {"x \u0661\u0662", false},
      {"\u05D0 12", true},
      {"a\u202Bb\u202Cc", false},
      {"a\u202Eb\u202Cc", true},
      {"a\u2067\u05D0\u2069", true},
      {"\u2068\u05D0\u2069 b", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LayoutWorld world;
    Styles styles = text_styles({"Libertinus Serif"});
    Children children;
    children.add(text(c.text), StyleChain(styles));
    InlineConfig config;
    PreparedParagraph prepared = prepare_paragraph(world.engine(), config, collect(world, children, config).value());
    EXPECT_EQ(!prepared.bidi_levels.empty(), c.mixed);
  }
}

TEST(InlinePrepare, CjkLatinSpacing) {
  LayoutWorld world;
  // No built-in face has Han glyphs: the missing glyphs keep their script.
  Styles styles = text_styles({"Libertinus Serif"});
  struct Case {
    const char* name;
    bool spacing_between;
    bool tag_between;
    bool expect;
  };
  for (Case c : {Case{"joined", false, false, true}, Case{"spacing stops it", true, false, false},
                 Case{"a tag does not", false, true, true}}) {
    SCOPED_TRACE(c.name);
    Children children;
    children.add(text("汉字"), StyleChain(styles));
    if (c.spacing_between) children.add(h(1, false), StyleChain(styles));
    if (c.tag_between) children.add(TagElem::packed(Tag::end(Location(u128{7}), 7)), StyleChain(styles));
    children.add(text("abc"), StyleChain(styles));
    InlineConfig config;
    PreparedParagraph plain;
    {
      InlineConfig off = config;
      off.cjk_latin_spacing = false;
      plain = prepare_paragraph(world.engine(), off, collect(world, children, off).value());
    }
    PreparedParagraph spaced = prepare_paragraph(world.engine(), config, collect(world, children, config).value());
    const ShapedGlyph& before = plain.items[0].second.text()->glyphs.as_slice()[1];
    const ShapedGlyph& after = spaced.items[0].second.text()->glyphs.as_slice()[1];
    EXPECT_NEAR(after.x_advance.get() - before.x_advance.get(), c.expect ? 0.25 : 0.0, 1e-9);
    EXPECT_NEAR(after.adjustability.shrinkability.second.get() - before.adjustability.shrinkability.second.get(),
                c.expect ? 0.125 : 0.0, 1e-9);
    // The first Han glyph follows no Latin letter.
    EXPECT_EQ(spaced.items[0].second.text()->glyphs.as_slice()[0].x_offset,
              plain.items[0].second.text()->glyphs.as_slice()[0].x_offset);
  }
}

}  // namespace runel::inline_collect_test
