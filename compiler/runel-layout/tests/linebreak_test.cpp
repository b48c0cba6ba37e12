// Break opportunities, first fit and total fit, and the costs that total fit weighs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "inline/linebreak_costs.h"
#include "layout_world.h"
#include "runel/layout/linebreak.h"
#include "runel/library/text/text_elem.h"

namespace runel::linebreak_test {

using test_support::LayoutWorld;
using layout_test::Paragraph;
using layout_test::shown_text;
using test_support::text;
using layout_test::text_styles;

using Kind = Breakpoint::Kind;

// Only the text and the settings: what the opportunities read when nothing hyphenates.
struct BareParagraph {
  InlineConfig config;
  PreparedParagraph prepared;

  explicit BareParagraph(std::string text, InlineConfig c = {}) : config(std::move(c)) {
    prepared.text = std::make_unique<const std::string>(std::move(text));
    // The prepared paragraph points at the config member of this same object, so a BareParagraph
    // must not be copied or moved while its prepared part is in use.
    prepared.config = &config;
  }
};

std::vector<std::pair<size_t, Kind>> opportunities(const PreparedParagraph& prepared) {
  std::vector<std::pair<size_t, Kind>> out;
  // An offset is the byte at which the next line would begin, so in "a b" the break comes at 2,
  // after the space.
  breakpoints(prepared, [&](size_t offset, Breakpoint bp) { out.emplace_back(offset, bp.kind); });
  return out;
}

std::vector<std::pair<size_t, Kind>> opportunities(std::string text, InlineConfig config = {}) {
  // Named rather than passed on directly, so that the text and the settings live until the breaks
  // have been collected.
  BareParagraph par(std::move(text), std::move(config));
  return opportunities(par.prepared);
}

std::optional<Lang> lang(std::string_view code) { return Lang::parse(code).release_value(); }

TEST(Breakpoints, Table) {
  using Row = std::pair<size_t, Kind>;
  std::vector<Row> long_link{{4, Kind::Normal}};
  for (size_t i = 5; i <= 24; ++i) long_link.emplace_back(i, Kind::Normal);
  long_link.emplace_back(25, Kind::Mandatory);
  struct Case {
    const char* text;
    std::vector<Row> expected;
  };
  // Each list ends with a mandatory break at the text's length, even for the empty text. Offsets
  // count bytes: U+0301 takes two and U+FFFC three, so "a ", the mark and the object end at 2 + 2
  // + 3 = 7, and at 8 with the letter x in front of the mark.
  std::vector<Case> cases = {
      {"", {{0, Kind::Mandatory}}},
      {"a b", {{2, Kind::Normal}, {3, Kind::Mandatory}}},
      {"a\nb", {{2, Kind::Mandatory}, {3, Kind::Mandatory}}},
      {"www.abc.de", {{4, Kind::Normal}, {8, Kind::Normal}, {10, Kind::Mandatory}}},
      {"www.abcdefghijklmnopqrst1", long_link},
      // The segmenter's break after the link's space stays; the one inside it goes.
      {"see http://a.b/c d", {{4, Kind::Normal}, {11, Kind::Normal}, {13, Kind::Normal}, {15, Kind::Normal},
                              {17, Kind::Normal}, {18, Kind::Mandatory}}},
      // A lone mark before an inline object stays with it; after a letter it does not.
      {"a \u0301\uFFFC", {{2, Kind::Normal}, {7, Kind::Mandatory}}},
      {"a x\u0301\uFFFC", {{2, Kind::Normal}, {5, Kind::Normal}, {8, Kind::Mandatory}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(opportunities(c.text), c.expected);
  }
}

TEST(Breakpoints, ChineseAndJapaneseRulesOnlyForAWholeParagraphInThoseLanguages) {
  // A small katakana may start a line under the Chinese and Japanese rules only.
  std::string text = "\u30A2\u30A1\u30A2";
  auto breaks_before_small_kana = [&](std::optional<Lang> language) {
    InlineConfig config;
    config.lang = language;
    for (auto [offset, kind] : opportunities(text, config)) {
      // Each katakana takes three bytes, so offset 3 lies between the first one and the small one.
      if (offset == 3) return true;
    }
    return false;
  };
  EXPECT_TRUE(breaks_before_small_kana(lang("ja")));
  EXPECT_TRUE(breaks_before_small_kana(lang("zh")));
  EXPECT_FALSE(breaks_before_small_kana(lang("ko")));
  EXPECT_FALSE(breaks_before_small_kana(std::nullopt));
}

// The hyphenation points of a text as (offset, characters before, characters after).
std::vector<std::tuple<size_t, int, int>> hyphens(const PreparedParagraph& prepared) {
  std::vector<std::tuple<size_t, int, int>> out;
  breakpoints(prepared, [&](size_t offset, Breakpoint bp) {
    if (bp.kind == Kind::Hyphen) out.emplace_back(offset, bp.hyphen_before, bp.hyphen_after);
  });
  return out;
}

TEST(Breakpoints, HyphenationByPatterns) {
  using Points = std::vector<std::tuple<size_t, int, int>>;
  struct Case {
    const char* text;
    const char* lang;
    Points expected;
  };
  // The two counts add up to the length of the word: "Silbentrennung" has 14 characters, split as
  // 3 + 11, 6 + 8 and 10 + 4.
  const Case cases[] = {
      {"Silbentrennung", "de", {{3, 3, 11}, {6, 6, 8}, {10, 10, 4}}},
      // Case does not matter.
      {"SILBENTRENNUNG", "de", {{3, 3, 11}, {6, 6, 8}, {10, 10, 4}}},
      {"hyphenation", "en", {{2, 2, 9}, {6, 6, 5}}},
      // Grö-ßen-über-gän-ge: offsets in bytes, counts in characters ("ö", "ß", "ü", "ä" take two
      // bytes and count once).
      {"Größenübergänge", "de", {{4, 3, 12}, {8, 6, 9}, {13, 10, 5}, {17, 13, 2}}},
      // Not purely alphabetic, or a language without patterns or with a three-letter code.
      {"hyphen2ation", "en", {}},
      {"don't hyphenate's", "en", {}},
      {"hyphenation", "fi", {}},
      {"hyphenation", "deu", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.lang);
    InlineConfig config;
    // A BareParagraph has no text items that could supply these settings, so both the switch and
    // the language have to come from the configuration.
    config.hyphenate = true;
    config.lang = lang(c.lang);
    BareParagraph par(c.text, config);
    EXPECT_EQ(hyphens(par.prepared), c.expected);
  }

  // Off when the paragraph says so.
  InlineConfig off;
  off.hyphenate = false;
  off.lang = lang("en");
  // The temporary paragraph lives until the end of the full expression, so the reference to its
  // prepared part is still good inside hyphens.
  EXPECT_TRUE(hyphens(BareParagraph("hyphenation", off).prepared).empty());
}

// Without a paragraph-wide setting each text item decides: its language, and `hyphenate` as set,
// else the paragraph's `justify`.
TEST(Breakpoints, HyphenationFollowsTheTextItems) {
  LayoutWorld world;
  auto hyphenated = [&](bool justify, std::optional<bool> item_hyphenate, std::string_view code) {
    Styles styles = text_styles({"Libertinus Serif"});
    styles.push(TextElem::set_lang(Lang::parse(code).release_value()));
    // With nullopt nothing is pushed and the item keeps its default, which leaves the decision to
    // justify.
    if (item_hyphenate) styles.push(TextElem::set_hyphenate(Smart<bool>::custom(*item_hyphenate)));
    InlineConfig config;
    config.justify = justify;
    Paragraph par(world, {text("extraordinary")}, std::move(styles), config);
    return !hyphens(par.prepared).empty();
  };
  // The first two calls differ only in justify. The next two show that a value set on the item
  // wins over it in either direction. In the last one hyphenation is on, but Finnish has no
  // patterns to find a point with.
  EXPECT_TRUE(hyphenated(true, std::nullopt, "en"));
  EXPECT_FALSE(hyphenated(false, std::nullopt, "en"));
  EXPECT_TRUE(hyphenated(false, true, "en"));
  EXPECT_FALSE(hyphenated(true, false, "en"));
  EXPECT_FALSE(hyphenated(true, std::nullopt, "fi"));
}

// Each line's shown text, trimmed at the end.
std::vector<std::string> line_texts(const std::vector<InlineLine>& lines) {
  std::vector<std::string> out;
  for (const InlineLine& line : lines) {
    // The runs keep the white space at which a line was broken, so it is cut off here to let the
    // expected lines be written without it. Spaces at the start of a line would stay visible.
    std::string shown = shown_text(line);
    while (!shown.empty() && (shown.back() == ' ' || shown.back() == '\n')) shown.pop_back();
    out.push_back(shown);
  }
  return out;
}

InlineConfig mode(Linebreaks linebreaks, bool justify = false) {
  InlineConfig config;
  config.linebreaks = linebreaks;
  config.justify = justify;
  return config;
}

// Each test below runs once for simple and once for optimized breaking, with a new world and new
// styles each time. The expected lines are the same for both.
class LinebreakModes : public testing::TestWithParam<Linebreaks> {
 protected:
  LayoutWorld world;
  Styles styles = text_styles({"Libertinus Serif"});
};

TEST_P(LinebreakModes, EmptyTextGivesOneEmptyLine) {
  // There are no children at all, yet the empty text still has its mandatory break at 0, and that
  // break makes the one line.
  Paragraph par(world, {}, styles, mode(GetParam()));
  std::vector<InlineLine> lines = linebreak(world.engine(), par.prepared, Abs::pt(100));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].width, Abs::zero());
}

TEST_P(LinebreakModes, OverfullWordTakesItsOwnLineAndTheTextGoesOn) {
  Paragraph par(world, {text("incomprehensibilities are long")}, styles, mode(GetParam()));
  // At 30pt the first word is too wide and offers no break inside, since neither justification nor
  // hyphenation is asked for. It must be set overfull rather than dropped, and the words after it
  // must still follow.
  std::vector<InlineLine> lines = linebreak(world.engine(), par.prepared, Abs::pt(30));
  ASSERT_EQ(line_texts(lines), (std::vector<std::string>{"incomprehensibilities", "are", "long"}));
  EXPECT_GT(lines[0].width, Abs::pt(30));
}

TEST_P(LinebreakModes, MandatoryBreaksEndLines) {
  Paragraph par(world, {text("one two\nthree four\n\nfive")}, styles, mode(GetParam()));
  // The width of 300pt is ample for these words, so only the newlines end lines. The two in a row
  // leave an empty line between them.
  std::vector<InlineLine> lines = linebreak(world.engine(), par.prepared, Abs::pt(300));
  EXPECT_EQ(line_texts(lines), (std::vector<std::string>{"one two", "three four", "", "five"}));
}

TEST_P(LinebreakModes, LinesFitAndCoverTheText) {
  std::string words;
  for (int i = 0; i < 40; ++i) words += i % 3 == 0 ? "paragraph " : i % 3 == 1 ? "of " : "words ";
  // Drops the space after the last word, so that the text ends in a word.
  words.pop_back();
  Paragraph par(world, {text(words)}, styles, mode(GetParam()));
  std::vector<InlineLine> lines = linebreak(world.engine(), par.prepared, Abs::pt(120));
  ASSERT_GT(lines.size(), 3u);
  std::string joined;
  for (const InlineLine& line : lines) {
    EXPECT_TRUE(Abs::pt(120).fits(line.width));
    // Joined without trimming: the comparison below then finds a space or word that is lost
    // between two lines as well as one that is set twice.
    joined += shown_text(line);
  }
  EXPECT_EQ(joined, words);
}

INSTANTIATE_TEST_SUITE_P(Modes, LinebreakModes, testing::Values(Linebreaks::Simple, Linebreaks::Optimized));

TEST(Linebreak, BoundsOfTheExactPass) {
  LayoutWorld world;
  Styles styles = text_styles({"Libertinus Serif"});
  Paragraph par(world, {text("a few words of a paragraph that takes some lines to set")}, styles,
                mode(Linebreaks::Optimized, true));
  CostMetrics metrics = CostMetrics::of(par.config);
  Abs width = Abs::pt(80);
  // The estimate gives the exact pass a cost above which it can give up on a layout. It must be
  // finite here because the text can be set at this width.
  double bound = linebreak_optimized_approximate(world.engine(), par.prepared, width, metrics);
  EXPECT_TRUE(std::isfinite(bound));
  // The run with an infinite bound rules nothing out, so its lines are the reference for the two
  // bounded runs.
  std::vector<std::string> unbounded = line_texts(
      linebreak_optimized_bounded(world.engine(), par.prepared, width, metrics, std::numeric_limits<double>::infinity()));
  EXPECT_EQ(line_texts(linebreak_optimized_bounded(world.engine(), par.prepared, width, metrics, bound)), unbounded);
  // A bound below every layout reruns without one.
  EXPECT_EQ(line_texts(linebreak_optimized_bounded(world.engine(), par.prepared, width, metrics, 0)), unbounded);

  // The word is wider than 20pt and cannot be broken, so the estimate finds no layout and reports
  // infinity, which as a bound excludes nothing. The metrics can be reused because both paragraphs
  // have the same mode.
  Paragraph overfull(world, {text("incomprehensibilities")}, styles, mode(Linebreaks::Optimized, true));
  EXPECT_EQ(linebreak_optimized_approximate(world.engine(), overfull.prepared, Abs::pt(20), metrics),
            std::numeric_limits<double>::infinity());
}

TEST(LineCost, Table) {
  InlineConfig config;
  // The three metrics are taken from one configuration as it changes, so the order of these
  // statements matters: ragged comes before justify is set, and custom has justify on as well as
  // its own costs.
  CostMetrics ragged = CostMetrics::of(config);
  config.justify = true;
  CostMetrics justified = CostMetrics::of(config);
  config.costs.runt = Ratio(0);
  config.costs.hyphenation = Ratio(2);
  CostMetrics custom = CostMetrics::of(config);
  // A cost is the square of 1 plus the line's badness and penalties. The badness is 100 times the
  // cube of the ratio's size: 0.5 gives 12.5 and a cost of 13.5 squared, 0.4 gives 6.4. An
  // overfull line has a badness of 1,000,000 instead.
  auto sq = [](double x) { return x * x; };
  struct Case {
    const char* name;
    const CostMetrics& metrics;
    Breakpoint bp;
    double ratio;
    // In the cases, unbreakable on a last line brings the runt penalty and dash the one for a
    // second dashed line in a row. With approx set, a ratio of -0.4 still counts as shrinking
    // while -0.6 is overfull.
    bool justify, unbreakable, dash, approx;
    double expected;
  };
  Breakpoint mandatory = Breakpoint::mandatory();
  Breakpoint normal = Breakpoint::normal();
  // A last line that is not justified and not shrunk costs just 1. A runt adds 100, or nothing at
  // 0%. A hyphen well inside a word adds 135, a dashed line before it another 135, and a setting
  // of 200% doubles the first to 270. Only two characters before the hyphen raise 135 by 45% to
  // 195.75.
  for (const Case& c : {
           Case{"last line", ragged, mandatory, 0.5, false, false, false, false, 1},
           Case{"last line justified", justified, mandatory, 0.5, true, false, false, false, sq(1 + 12.5)},
           Case{"inner line", ragged, normal, 0.5, false, false, false, false, sq(1 + 12.5)},
           Case{"shrunk last line", justified, mandatory, -0.5, false, false, false, false, sq(1 + 12.5)},
           Case{"overfull", ragged, normal, -0.1, false, false, false, false, sq(1'000'001)},
           Case{"overfull estimate", justified, normal, -0.6, true, false, false, true, sq(1'000'001)},
           Case{"shrink within the estimate", justified, normal, -0.4, true, false, false, true, sq(1 + 6.4)},
           Case{"runt", ragged, mandatory, 0, false, true, false, false, sq(1 + 100)},
           Case{"runt at 0%", custom, mandatory, 0, false, true, false, false, 1},
           Case{"hyphen near the start", ragged, Breakpoint::hyphen(2, 8), 0, false, false, false, false,
                sq(1 + 195.75)},
           Case{"hyphen inside", ragged, Breakpoint::hyphen(5, 5), 0, false, false, false, false, sq(1 + 135)},
           Case{"second dashed line", ragged, Breakpoint::hyphen(5, 5), 0, false, false, true, false,
                sq(1 + 135 + 135)},
           Case{"hyphenation at 200%", custom, Breakpoint::hyphen(5, 5), 0, false, false, false, false, sq(1 + 270)},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(line_cost(c.metrics, c.bp, c.ratio, c.justify, c.unbreakable, c.dash, c.approx), c.expected, 1e-6);
  }
}

TEST(RawRatio, Table) {
  BareParagraph par("", InlineConfig{});
  Abs w = Abs::pt(100);
  struct Case {
    const char* name;
    Abs width, stretch, shrink;
    size_t justifiables;
    double expected;
  };
  // The ratio is the missing width over the stretch, (100 - 90) / 20 = 0.5, or over the shrink,
  // (100 - 102) / 4 = -0.5. Beyond the stretch the rest is shared out: 10 - 5 leaves 5, which is
  // 2.5 for each of two justifiables, and 2.5 / 5.5 is added to 1. Without justifiables the rest
  // counts as for one. Results are held between -2 and 10.
  for (const Case& c : {
           Case{"within the tolerance", w + Abs::raw(0.00005), Abs::zero(), Abs::zero(), 0, 0},
           Case{"stretches", Abs::pt(90), Abs::pt(20), Abs::pt(5), 0, 0.5},
           Case{"shrinks", Abs::pt(102), Abs::pt(20), Abs::pt(4), 0, -0.5},
           Case{"beyond its stretch", Abs::pt(90), Abs::pt(5), Abs::zero(), 2, 1 + 2.5 / 5.5},
           Case{"nothing to stretch", Abs::pt(99), Abs::zero(), Abs::zero(), 0, 1 + 1 / 5.5},
           Case{"stretch clamped", Abs::pt(10), Abs::zero(), Abs::zero(), 0, 10},
           Case{"shrink clamped", Abs::pt(110), Abs::pt(1), Abs::zero(), 0, -2},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(raw_ratio(par.prepared, w, c.width, c.stretch, c.shrink, c.justifiables), c.expected, 1e-9);
  }
}

}  // namespace runel::linebreak_test

namespace runel::linebreak_test {

// Odd text collects, prepares, builds lines at any character boundaries and breaks in both modes
// without a failure: control and default-ignorable characters, a lone mark at the start, mixed
// scripts and directions, characters no font shows, and a word of 100,000 characters.
TEST(LinebreakBadInput, OddTextAndHugeWordsBreakWithoutErrors) {
  LayoutWorld world;
  Styles styles = text_styles({"Libertinus Serif"});
  std::string odd =
      "\u0301a\x01\x07 b\u200B\u2060\uFEFF c \u05D0\u05D1 \u0627\u0644 \u4E2D\u6587 \U0001F600\r\n\u2028 "
      "\u202E\u00AD-\u2014 www.example.com/path";
  Paragraph par(world, {text(odd)}, styles, mode(Linebreaks::Optimized, true));
  std::vector<size_t> boundaries;
  for (size_t i = 0; i <= odd.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so the offsets before them are left
    // out. The end of the text is added explicitly and tested first, because there is no byte to
    // look at there.
    if (i == odd.size() || (static_cast<uint8_t>(odd[i]) & 0xC0) != 0x80) boundaries.push_back(i);
  }
  for (size_t a : boundaries) {
    for (size_t b : boundaries) {
      // Only reversed ranges are skipped. Equal ends stay in, so empty lines are built at each
      // boundary too.
      if (a > b) continue;
      for (Breakpoint bp : {Breakpoint::normal(), Breakpoint::mandatory(), Breakpoint::hyphen(2, 3)}) {
        InlineLine line = build_line(world.engine(), par.prepared, {a, b}, bp, nullptr);
        EXPECT_TRUE(line.width.is_finite());
      }
    }
  }
  for (Linebreaks linebreaks : {Linebreaks::Simple, Linebreaks::Optimized}) {
    // The prepared paragraph reads its settings through a pointer to par.config, so changing the
    // mode here is enough and the text need not be prepared again.
    par.config.linebreaks = linebreaks;
    // The widths run from 1pt, where next to nothing fits, to 300pt. Overfull lines are fine, but
    // at least one line must come back.
    for (double width : {1.0, 20.0, 300.0}) EXPECT_FALSE(linebreak(world.engine(), par.prepared, Abs::pt(width)).empty());
  }
  EXPECT_TRUE(world.sink().warnings().empty());

  std::string huge(100'000, 'x');
  Paragraph word(world, {text("a " + huge + " b")}, styles, mode(Linebreaks::Simple));
  size_t size = word.text().size();
  // The long word begins at byte 2, after "a ". The ranges cover the whole text, the first 50,000
  // characters of the word, and a single character deep inside it, so runs are cut at the end, at
  // the start and on both sides.
  for (ByteRange range : {ByteRange{0, size}, ByteRange{2, 50'002}, ByteRange{70'000, 70'001}}) {
    EXPECT_TRUE(build_line(world.engine(), word.prepared, range, Breakpoint::normal(), nullptr).width.is_finite());
  }
  std::vector<InlineLine> lines = linebreak(world.engine(), word.prepared, Abs::pt(300));
  // The word has no break inside and stays in one piece on a line of its own, with its neighbours
  // on lines before and after it.
  ASSERT_EQ(line_texts(lines), (std::vector<std::string>{"a", huge, "b"}));
  EXPECT_GT(lines[1].width, Abs::pt(300));
}

}  // namespace runel::linebreak_test
