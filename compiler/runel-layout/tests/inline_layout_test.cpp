// A paragraph's settings from its styles and situation, and the width its line frames get.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "layout_world.h"
#include "runel/layout/inline_layout.h"
#include "runel/library/gen/layout/align.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/text/text_elem.h"
#include "runel/timing/timing.h"

namespace runel::inline_layout_test {

// Tests paragraph layout stage by stage and then as a whole. The configuration tests call
// resolve_inline_config with styles, a situation and a base such as the one built here. The
// finalisation test skips collecting and line breaking: it hands finalize_lines lines whose widths
// are set by hand. The last tests run layout_inline on real text, and the one for timing switches
// recording on and off around each run, since that state is shared by the process.
InlineBaseConfig indented(bool all) {
  InlineBaseConfig base;
  base.first_line_indent = FirstLineIndent{Length(Abs::pt(12)), all};
  base.hanging_indent = Abs::pt(5);
  return base;
}

// The first-line indent needs start alignment and either a consecutive paragraph or the `all`
// flag: a first paragraph gets 0 without the flag and 12pt with it, and a centred consecutive one
// gets 0.
TEST(InlineConfig, FirstLineIndentBySituationAndAlignment) {
  Styles plain;
  Styles centred = Styles::from(AlignElem::set_alignment(Alignment(HAlignment::Center)));
  struct Case {
    const char* name;
    const Styles* styles;
    std::optional<ParSituation> situation;
    bool all;
    double indent;
  };
  const Case cases[] = {
      {"first without all", &plain, ParSituation::First, false, 0},
      {"first with all", &plain, ParSituation::First, true, 12},
      {"consecutive", &plain, ParSituation::Consecutive, false, 12},
      {"other without all", &plain, ParSituation::Other, false, 0},
      {"centred consecutive", &centred, ParSituation::Consecutive, false, 0},
      {"no situation", &plain, std::nullopt, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InlineConfig config = resolve_inline_config({}, StyleChain(*c.styles), c.situation, indented(c.all));
    EXPECT_EQ(config.first_line_indent, Abs::pt(c.indent));
    // The hanging indent depends on neither alignment nor `all`: the centred case keeps its 5pt
    // while losing the first-line indent. Without a situation both indents are dropped, even
    // though `all` is set there.
    EXPECT_EQ(config.hanging_indent, c.situation ? Abs::pt(5) : Abs::zero());
  }
}

TEST(InlineConfig, AlignmentInRightToLeftText) {
  // The situation is always consecutive, so the first-line indent can only vary with the
  // alignment.
  auto align_of = [](HAlignment h) {
    Styles styles;
    styles.push(TextElem::set_dir(TextDir{Smart<Dir>::custom(Dir::RTL)}));
    styles.push(AlignElem::set_alignment(Alignment(h)));
    return resolve_inline_config({}, StyleChain(styles), ParSituation::Consecutive, indented(false));
  };
  // The resolved alignment is physical, with Start meaning left whatever the text direction. Left
  // therefore stays Start, while the logical start of right-to-left text is the right side and
  // becomes End.
  EXPECT_EQ(align_of(HAlignment::Left).align, FixedAlignment::Start);
  EXPECT_EQ(align_of(HAlignment::Start).align, FixedAlignment::End);
  // Only the start side takes the indent: flush right in right-to-left text.
  EXPECT_EQ(align_of(HAlignment::Start).first_line_indent, Abs::pt(12));
  EXPECT_EQ(align_of(HAlignment::Left).first_line_indent, Abs::zero());
}

TEST(InlineConfig, SharedLanguageAndHyphenation) {
  Styles english;
  Styles german = Styles::from(TextElem::set_lang(Lang::parse("de").release_value()));
  Content a = TextElem::packed(Str("a"));
  Content b = TextElem::packed(Str("b"));
  // Each pair points at its content, so a and b have to outlive both lists.
  std::vector<std::pair<const Content*, StyleChain>> mixed = {{&a, StyleChain(english)}, {&b, StyleChain(german)}};
  std::vector<std::pair<const Content*, StyleChain>> same = {{&a, StyleChain(english)}, {&b, StyleChain(english)}};

  InlineBaseConfig justified;
  justified.justify = true;
  InlineConfig config = resolve_inline_config(mixed, StyleChain(english), ParSituation::Other, justified);
  // One differing child is enough to leave the paragraph without a language, although the shared
  // styles are English.
  EXPECT_EQ(config.lang, std::nullopt);
  EXPECT_EQ(config.hyphenate, std::optional<bool>(true));  // auto follows justify
  // The styles set no line breaking, so it follows justification just as hyphenation does; the
  // ragged paragraph below gets Simple.
  EXPECT_EQ(config.linebreaks, Linebreaks::Optimized);

  InlineConfig ragged = resolve_inline_config(same, StyleChain(english), ParSituation::Other, InlineBaseConfig());
  EXPECT_EQ(ragged.lang, std::optional<Lang>(Lang::english()));
  EXPECT_EQ(ragged.hyphenate, std::optional<bool>(false));
  EXPECT_EQ(ragged.linebreaks, Linebreaks::Simple);
}

TEST(InlineFinalize, WidthOfTheLineFrames) {
  test_support::LayoutWorld world;
  InlineConfig config;
  config.hanging_indent = Abs::pt(10);
  // Prepared from nothing, so the frame widths can come only from the line widths, the hanging
  // indent and the region.
  PreparedParagraph prepared = prepare_paragraph(world.engine(), config, CollectedInline());
  auto lines_of = [](std::vector<double> widths) {
    std::vector<InlineLine> lines;
    for (double w : widths) {
      InlineLine line;
      line.width = Abs::pt(w);
      lines.push_back(std::move(line));
    }
    return lines;
  };
  SplitLocator locator(0, nullptr);
  auto widths = [&](const std::vector<InlineLine>& lines, Size region, bool expand) {
    std::vector<double> out;
    Fragment fragment = finalize_lines(world.engine(), prepared, lines, region, expand, locator).value();
    for (const Frame& frame : fragment.frames()) {
      out.push_back(frame.width().to_pt());
    }
    return out;
  };
  Size region(Abs::pt(400), Abs::pt(100));
  // The widest line sets the width for all frames: 150 plus the 10pt hanging indent is 160, also
  // for the 120pt line.
  EXPECT_EQ(widths(lines_of({120, 150}), region, false), (std::vector<double>{160, 160}));
  EXPECT_EQ(widths(lines_of({120, 150}), region, true), (std::vector<double>{400, 400}));
  // An infinite width can't be filled, so expanding falls back to the width of the content.
  EXPECT_EQ(widths(lines_of({120, 150}), Size(Abs::inf(), Abs::pt(100)), true), (std::vector<double>{160, 160}));
  // No lines give no frames, even when expanding.
  EXPECT_TRUE(widths({}, region, true).empty());

  // A line with fractional spacing takes the region's width.
  std::vector<InlineLine> fractional = lines_of({120});
  fractional[0].items.push_back(LineEntry::owned(1, InlineItem(InlineFractional{Fr(1.0), std::nullopt})));
  // By its own width this line would give 120 + 10 = 130; the fraction makes it 400 although
  // expand is off.
  EXPECT_EQ(widths(fractional, region, false), (std::vector<double>{400}));
}

TEST(InlineLayout, ParagraphBreaksIntoLinesWithinTheRegion) {
  test_support::LayoutWorld world;
  Styles styles = layout_test::text_styles({"libertinus serif"});
  std::string words;
  for (int i = 0; i < 40; ++i) words += i == 0 ? "word" : " word";
  Content body = test_support::text(words);
  std::vector<std::pair<const Content*, StyleChain>> children = {{&body, StyleChain(styles)}};
  SplitLocator locator(0, nullptr);
  Size region(Abs::pt(100), Abs::pt(500));
  auto laid_out = layout_inline(world.engine(), children, locator, StyleChain(styles), region, false);
  ASSERT_TRUE(laid_out.is_ok());
  const Fragment& fragment = laid_out.value();
  // Stops here if the text didn't break, as the checks below are meant for several lines.
  ASSERT_GT(fragment.frames().size(), 3u);
  size_t items = 0;
  for (const Frame& frame : fragment.frames()) {
    EXPECT_LE(frame.width(), region.x);
    EXPECT_GT(frame.height(), Abs::zero());
    items += frame.items().size();
  }
  EXPECT_GE(items, fragment.frames().size());

  // An empty paragraph still has its one line.
  std::vector<std::pair<const Content*, StyleChain>> none;
  auto empty = layout_inline(world.engine(), none, locator, StyleChain(styles), region, false);
  ASSERT_TRUE(empty.is_ok());
  // finalize_lines makes no frame out of an empty list, so this line has to come from the stages
  // before it.
  EXPECT_EQ(empty.value().frames().size(), 1u);
}

}  // namespace runel::inline_layout_test

namespace runel::inline_layout_test {

// Every stage opens its timing scope: first fit for a ragged paragraph, the three total-fit
// scopes for a justified one, and finalisation.
TEST(InlineLayout, StagesOpenTheirTimingScopes) {
  test_support::LayoutWorld world;
  auto scopes = [&](bool justify) {
    Styles styles = layout_test::text_styles({"Libertinus Serif"});
    styles.push(ParElem::set_justify(justify));
    Content body = test_support::text("Some words that break into a few lines of text.");
    std::vector<std::pair<const Content*, StyleChain>> children = {{&body, StyleChain(styles)}};
    SplitLocator locator(0, nullptr);
    set_timing_enabled(true);
    // Drops what was recorded earlier, including the events of the previous call, so that each set
    // of names belongs to one layout.
    timing_events_take();
    auto laid_out = layout_inline(world.engine(), children, locator, StyleChain(styles),
                                  Size(Abs::pt(80), Abs::pt(500)), false);
    set_timing_enabled(false);
    EXPECT_TRUE(laid_out.is_ok());
    // A set, because a scope may open several times in one layout and only its presence matters.
    std::set<std::string> names;
    for (const TimingEvent& event : timing_events_take()) names.insert(event.name);
    return names;
  };
  std::set<std::string> ragged = scopes(false);
  for (const char* name : {"collect", "prepare", "linebreak_simple", "finalize"}) EXPECT_TRUE(ragged.count(name)) << name;
  // The two ways of breaking lines exclude each other: a ragged paragraph must not enter total fit
  // at all.
  EXPECT_FALSE(ragged.count("linebreak_optimized"));
  std::set<std::string> justified = scopes(true);
  for (const char* name : {"linebreak_optimized", "linebreak_optimized_approximate", "linebreak_optimized_bounded"}) {
    EXPECT_TRUE(justified.count(name)) << name;
  }
}

}  // namespace runel::inline_layout_test
