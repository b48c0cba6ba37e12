// Line numbers: the numbers a page flow puts beside the marked lines of a composed column (which
// margin, how far out, aligned how, and which markers share a number), the default clearance of
// the page, and numbered paragraphs laid out from markup until their counter settles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../src/flow/flow_parts.h"
#include "document_fixture.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/page.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/text/text_item.h"
#include "runel/library/text/text_settings.h"
#include "runel/test_support/document_run.h"
#include "runel/test_support/frame_dump.h"
#include "runel/test_support/full_worlds.h"

namespace runel::line_numbers_test {

using test_support::DocumentRun;

// A text item with its baseline origin in the outermost frame's coordinates.
struct PlacedText {
  std::string text;
  Point at;
  // Added to at.x this gives the right edge, which is what the tests compare when numbers are
  // aligned to the right.
  Abs width;
};

// Goes down into groups and adds up their positions, so a text at (3, 4) in a group at (20, 50) is
// reported at (23, 54). The texts come out in item order, which need not be their order on the
// page.
void collect_texts(const Frame& frame, Point offset, std::vector<PlacedText>& out) {
  for (const FrameEntry& entry : frame.items()) {
    Point at(offset.x + entry.first.x, offset.y + entry.first.y);
    if (entry.second.kind() == FrameItem::Kind::Text) {
      const TextItem& item = *entry.second.as_text();
      out.push_back({item.text.str(), at, item.width()});
    }
    if (const GroupItem* group = entry.second.as_group()) collect_texts(group->frame, at, out);
  }
}

std::vector<PlacedText> texts_of(const Frame& frame) {
  std::vector<PlacedText> out;
  collect_texts(frame, Point::zero(), out);
  return out;
}

// The defaults ask for a plain "1" in the start margin and leave alignment and clearance to the
// code under test, so a case only sets what it is about.
struct MarkerSettings {
  const char* numbering = "1";
  Smart<HAlignment> align = Smart<HAlignment>::auto_();
  OuterHAlignment margin = OuterHAlignment::Start;
  Smart<Length> clearance = Smart<Length>::auto_();
};

Content marker(const MarkerSettings& s) {
  return pack(
      ParLineMarker{std::optional<Numbering>(Numbering::pattern(Str(s.numbering))), s.align, s.margin, s.clearance});
}

// A composed column 100pt wide that holds nothing but line markers at the heights given.
Frame column_of(const std::vector<std::pair<double, MarkerSettings>>& lines) {
  Frame frame = Frame::soft(Size(Abs::pt(100), Abs::pt(200)));
  // Markers are pushed in the order given and not sorted by height, which lets a case put a lower
  // line ahead of a higher one.
  for (const auto& [y, settings] : lines)
    frame.push(Point(Abs::zero(), Abs::pt(y)), FrameItem{Tag::start(marker(settings))});
  return frame;
}

// Handed to number_lines as the default clearance and used again when the tests work out the
// expected positions, so the two cannot drift apart.
constexpr double kClearance = 10;

// The column numbered as column `column` of `columns`, with a default clearance of 10pt.
class Numbered {
 public:
  // The index counts columns from zero. number_lines works on m_frame in place, so after
  // construction the frame holds the original markers together with the numbers and any counter
  // updates. The result is kept rather than checked here: a test should assert ok() before it
  // reads the numbers.
  Numbered(Frame column, size_t index = 0, uint64_t columns = 1,
           LineNumberingScope scope = LineNumberingScope::Document)
      : m_frame(std::move(column)) {
    flow::FlowConfig config;
    config.level = FlowLevel::Page;
    config.shared = StyleChain(m_styles);
    config.column_count = columns;
    flow::FlowLineNumberConfig numbering{scope, Abs::pt(kClearance)};
    m_result = flow::number_lines(m_world.engine(), config, numbering, Locator::root(), index, m_frame);
  }

  bool ok() const { return m_result.is_ok(); }
  const Frame& frame() const { return m_frame; }
  // The numbers, top to bottom.
  std::vector<PlacedText> numbers() const {
    std::vector<PlacedText> out = texts_of(m_frame);
    // Numbers may have been added in another order than that of their lines, so they are sorted by
    // baseline before a test goes through them by index.
    std::sort(out.begin(), out.end(), [](const PlacedText& a, const PlacedText& b) { return a.at.y < b.at.y; });
    return out;
  }

 private:
  test_support::LayoutWorld m_world;
  Styles m_styles;
  Frame m_frame;
  SourceResult<void> m_result = SourceResult<void>();
};

// Compares in points with an absolute tolerance, because the positions are sums of floating-point
// lengths.
bool near(Abs a, double pt) { return std::abs(a.to_pt() - pt) < 1e-6; }

TEST(LineNumbers, MarkersCloserThanANumberShareIt) {
  struct Case {
    const char* name;
    std::vector<double> ys;  // in item order
    std::vector<double> numbered;
  };
  // Heights are in points. With markers at 10 and 10.5 the second is closer than a number is tall
  // and gets none of its own, while the one at 40 is far enough away to be numbered again.
  const Case kCases[] = {
      {"half a point apart", {10, 10.5}, {10}},
      {"a line apart", {10, 10.5, 40}, {10, 40}},
      // Found in item order, numbered in height order.
      {"unsorted", {40, 10, 10.5}, {10, 40}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<double, MarkerSettings>> lines;
    for (double y : c.ys) lines.push_back({y, MarkerSettings{}});
    Numbered numbered(column_of(lines));
    ASSERT_TRUE(numbered.ok());
    std::vector<PlacedText> numbers = numbered.numbers();
    // Checked with ASSERT because the loop below indexes both lists with the same i.
    ASSERT_EQ(numbers.size(), c.numbered.size());
    for (size_t i = 0; i < numbers.size(); i++) {
      // The number's baseline sits on its line's.
      EXPECT_TRUE(near(numbers[i].at.y, c.numbered[i])) << numbers[i].at.y.to_pt();
    }
  }
}

TEST(LineNumbers, AMarkerInsideAGroupIsNumberedAtItsPlaceInTheColumn) {
  // A block's lines sit in a group of the column: the search adds the group's offset.
  Frame block = column_of({{10, MarkerSettings{}}});
  block.set_kind(FrameKind::Hard);
  Frame column = column_of({{5, MarkerSettings{}}});
  // The block's marker stands at 10pt inside a group placed at 50pt, so its number is expected at
  // 60pt. The 20pt the group is moved sideways must not show up in the number's x.
  column.push_frame(Point(Abs::pt(20), Abs::pt(50)), std::move(block));
  Numbered numbered(std::move(column));
  ASSERT_TRUE(numbered.ok());
  std::vector<PlacedText> numbers = numbered.numbers();
  ASSERT_EQ(numbers.size(), 2u);
  EXPECT_TRUE(near(numbers[0].at.y, 5));
  EXPECT_TRUE(near(numbers[1].at.y, 60));
  // Numbers go into the column's margin, not the block's.
  EXPECT_TRUE(numbers[0].at.x.approx_eq(numbers[1].at.x));
}

TEST(LineNumbers, NumbersAreAlignedAgainstEachOtherInTheirMargin) {
  // Two numbers of different widths, "(1)" wider than "1" whatever the counter's value.
  struct Case {
    const char* name;
    Smart<HAlignment> align;
    OuterHAlignment margin;
    Smart<Length> clearance;
    bool right_edges;  // whether the right edges line up, else the left ones
  };
  const Smart<HAlignment> kAuto = Smart<HAlignment>::auto_();
  const Smart<Length> kDefault = Smart<Length>::auto_();
  // With automatic alignment the numbers keep to the side nearest the text: right edges line up in
  // a start or left margin, left edges in an end or right one. An explicit alignment can turn that
  // around, as the two cases with a custom one show.
  const Case kCases[] = {
      {"start margin: away from the text", kAuto, OuterHAlignment::Start, kDefault, true},
      {"a clearance of its own", kAuto, OuterHAlignment::Start, Smart<Length>::custom(Length(Abs::pt(4))), true},
      {"start margin, aligned start", Smart<HAlignment>::custom(HAlignment::Start), OuterHAlignment::Start, kDefault,
       false},
      {"left margin", kAuto, OuterHAlignment::Left, kDefault, true},
      {"end margin: away from the text", kAuto, OuterHAlignment::End, kDefault, false},
      {"right margin", kAuto, OuterHAlignment::Right, kDefault, false},
      {"end margin, aligned end", Smart<HAlignment>::custom(HAlignment::End), OuterHAlignment::End, kDefault, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The two markers differ only in their pattern. At 20pt and 40pt they are too far apart to
    // share a number, and sorting by height puts the narrow one first.
    MarkerSettings narrow{"1", c.align, c.margin, c.clearance};
    MarkerSettings wide{"(1)", c.align, c.margin, c.clearance};
    Numbered numbered(column_of({{20, narrow}, {40, wide}}));
    ASSERT_TRUE(numbered.ok());
    std::vector<PlacedText> numbers = numbered.numbers();
    ASSERT_EQ(numbers.size(), 2u);
    Abs widest = numbers[1].width;
    // If both numbers were equally wide, left and right alignment would give the same positions
    // and the checks below could not tell them apart.
    ASSERT_LT(numbers[0].width, widest);
    // A clearance set on the marker replaces the default, so the 4pt case has its right edges at
    // -4pt instead of -10pt.
    Abs clearance = c.clearance.is_custom() ? c.clearance.custom_value().abs : Abs::pt(kClearance);
    bool start = c.margin == OuterHAlignment::Start || c.margin == OuterHAlignment::Left;
    // The left edge of the strip that holds the numbers, which is as wide as the widest of them.
    // The column runs from 0 to 100pt. In the start margin the strip ends one clearance left of 0,
    // so with 10pt it begins at -widest - 10. In the end margin it begins at 100 + 10 = 110pt.
    Abs column_edge = start ? -widest - clearance : Abs::pt(100) + clearance;
    for (const PlacedText& number : numbers) {
      SCOPED_TRACE(number.text);
      // Right-aligned numbers end at the strip's far side, column_edge + widest, which in the
      // start margin comes down to minus the clearance. Left-aligned ones begin at column_edge
      // whatever their width.
      if (c.right_edges) {
        EXPECT_TRUE((number.at.x + number.width).approx_eq(column_edge + widest)) << number.at.x.to_pt();
      } else {
        EXPECT_TRUE(number.at.x.approx_eq(column_edge)) << number.at.x.to_pt();
      }
    }
  }
}

TEST(LineNumbers, TheLastOfSeveralColumnsNumbersInTheEndMargin) {
  struct Case {
    size_t column;
    uint64_t columns;
    bool end;
  };
  // Columns count from zero, so {1, 2} is the last of two and {1, 3} the middle of three. The
  // middle one stays with the start margin, and so does a single column, although it is also the
  // last.
  const Case kCases[] = {{0, 2, false}, {1, 2, true}, {1, 3, false}, {2, 3, true}, {0, 1, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.column) + " of " + std::to_string(c.columns));
    Numbered numbered(column_of({{20, MarkerSettings{}}}), c.column, c.columns);
    ASSERT_TRUE(numbered.ok());
    std::vector<PlacedText> numbers = numbered.numbers();
    ASSERT_EQ(numbers.size(), 1u);
    const PlacedText& number = numbers[0];
    // Only one number is placed, so it is itself the widest: in the end margin it begins at 110pt,
    // in the start margin it ends at -10pt.
    if (c.end) {
      EXPECT_TRUE(near(number.at.x, 100 + kClearance)) << number.at.x.to_pt();
    } else {
      EXPECT_TRUE(near(number.at.x + number.width, -kClearance)) << number.at.x.to_pt();
    }
  }
}

TEST(LineNumbers, OnlyThePagesFirstColumnRestartsAPageScopedCount) {
  struct Case {
    size_t column;
    LineNumberingScope scope;
    size_t resets;
  };
  // The reset takes both conditions: a page scope and column 0. The other two cases drop one of
  // them each.
  const Case kCases[] = {
      {0, LineNumberingScope::Page, 1},
      {1, LineNumberingScope::Page, 0},
      {0, LineNumberingScope::Document, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.column);
    // A column without numbered lines: at most the reset, and no number.
    Numbered numbered(column_of({}), c.column, 2, c.scope);
    ASSERT_TRUE(numbered.ok());
    // No line is numbered in this column, so a counter update found in the frame can only be the
    // reset.
    EXPECT_EQ(layout_test::start_tags_of(numbered.frame(), "counter-update"), c.resets);
    EXPECT_TRUE(numbered.numbers().empty());
  }
}

TEST(LineNumbers, TheDefaultClearanceScalesWithThePageWithinEmBounds) {
  struct Case {
    const char* name;
    std::optional<Smart<Length>> width;
    std::optional<Smart<Length>> height;
    bool flipped;
    double text_size;
    double expected;
  };
  // A width or height of nullopt leaves the property unset, so the page's own default applies.
  // Smart auto is a value that is set but has no length to scale.
  auto length = [](double pt) { return Smart<Length>::custom(Length(Abs::pt(pt))); };
  const double a4_width = Abs::mm(210.0).to_pt();
  const double a4_height = Abs::mm(297.0).to_pt();
  // The clearance is 0.026 of the page width, held between 0.75 and 2.5 times the text size. At
  // 11pt the bounds are 8.25pt and 27.5pt. The default page gives about 15.48pt, which lies
  // between them; 100pt gives 2.6pt and is raised to 8.25pt; 2000pt gives 52pt and is cut to
  // 27.5pt. A flipped page is measured by its height. A negative text size ends at zero, not at a
  // negative clearance.
  const Case kCases[] = {
      {"default page", std::nullopt, std::nullopt, false, 11, 0.026 * a4_width},
      {"flipped page", std::nullopt, std::nullopt, true, 11, 0.026 * a4_height},
      {"auto width: the lower bound", Smart<Length>::auto_(), std::nullopt, false, 11, 0.75 * 11},
      {"flipped, auto height", std::nullopt, Smart<Length>::auto_(), true, 20, 0.75 * 20},
      {"narrow page", length(100), std::nullopt, false, 11, 0.75 * 11},
      {"wide page: the upper bound", length(2000), std::nullopt, false, 11, 2.5 * 11},
      {"negative text size", std::nullopt, std::nullopt, false, -11, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Styles styles;
    if (c.width) styles.push(PageElem::set_width(*c.width));
    if (c.height) styles.push(PageElem::set_height(*c.height));
    styles.push(PageElem::set_flipped(c.flipped));
    styles.push(TextElem::set_size(TextSize{Length(Abs::pt(c.text_size))}));
    std::optional<flow::FlowLineNumberConfig> config = flow::line_number_config(FlowLevel::Page, StyleChain(styles));
    ASSERT_TRUE(config.has_value());
    EXPECT_NEAR(config->default_clearance.to_pt(), c.expected, 1e-6);
  }
  // The other two levels have no line numbers to configure, even though the same styles could be
  // read there.
  EXPECT_FALSE(flow::line_number_config(FlowLevel::Block, StyleChain()).has_value());
  EXPECT_FALSE(flow::line_number_config(FlowLevel::Inline, StyleChain()).has_value());
}

TEST(LineNumbers, ScopeIsReadFromTheStyles) {
  Styles styles;
  styles.push(ParLine::set_numbering_scope(LineNumberingScope::Page));
  EXPECT_EQ(flow::line_number_config(FlowLevel::Page, StyleChain(styles))->scope, LineNumberingScope::Page);
  // An empty style chain falls back to numbering through the whole document.
  EXPECT_EQ(flow::line_number_config(FlowLevel::Page, StyleChain())->scope, LineNumberingScope::Document);
}

// --- Through markup

// Lays the run out until its pages stop changing, each layout reading the one before, as
// compilation does; the last document.
SourceResult<PagedDocument> settled(DocumentRun& run) {
  // The first layout runs with whatever introspector the engine already has; each of the up to
  // four that follow reads the document before it. An error ends the loop and is returned as the
  // result.
  SourceResult<PagedDocument> document = run.create();
  for (int i = 0; i < 4 && document.is_ok(); i++) {
    std::string dump = test_support::dump_pages(document.value());
    // The engine holds a plain pointer into the current document, so that document may be replaced
    // only after the next layout has been made.
    run.engine().introspector = document.value().introspector.get();
    SourceResult<PagedDocument> next = run.create();
    // Layouts are compared by their dumped pages: equal dumps mean that another round would not
    // change the numbers.
    bool same = next.is_ok() && test_support::dump_pages(next.value()) == dump;
    document = std::move(next);
    if (same) break;
  }
  return document;
}

// The page's numbers (texts left of the margin) and the baselines of its lines, top to bottom.
struct PageLines {
  std::vector<PlacedText> numbers;
  std::vector<Abs> baselines;
  Abs leftmost_text;
};

PageLines lines_of(const Frame& page, double margin) {
  PageLines out;
  // Starts at infinity so that the first body text sets it; on a page with numbers alone it stays
  // infinite.
  out.leftmost_text = Abs::inf();
  for (PlacedText& text : texts_of(page)) {
    // Body text begins at the margin or to the right of it, so anything that starts further left
    // is a number. This holds for numbers in the left margin only: those in the right one would be
    // taken for lines of text.
    if (text.at.x < Abs::pt(margin)) {
      out.numbers.push_back(std::move(text));
      continue;
    }
    out.leftmost_text = out.leftmost_text.min(text.at.x);
    // One line can consist of several text items, so a baseline is recorded only if none
    // approximately equal to it is there yet.
    if (std::none_of(out.baselines.begin(), out.baselines.end(), [&](Abs y) { return y.approx_eq(text.at.y); })) {
      out.baselines.push_back(text.at.y);
    }
  }
  std::sort(out.numbers.begin(), out.numbers.end(),
            [](const PlacedText& a, const PlacedText& b) { return a.at.y < b.at.y; });
  std::sort(out.baselines.begin(), out.baselines.end());
  return out;
}

constexpr const char* kTwoParagraphs =
    "The first paragraph runs over a few lines of this narrow page, so that it needs numbers.\n\n"
    "The second one follows it and goes on counting where the first stopped.\n";

TEST(LineNumbers, TwoNumberedParagraphsCountTheirLinesInTheLeftMargin) {
  DocumentRun run("/line-numbers/two.rnl", std::string("#set page(width: 200pt, height: 400pt, margin: 30pt)\n"
                                                       "#set par.line(numbering: \"1\")\n") +
                                               kTwoParagraphs);
  SourceResult<PagedDocument> document = settled(run);
  ASSERT_TRUE(document.is_ok()) << document.error()[0].message.str();
  EXPECT_EQ(run.warnings(), "");
  ASSERT_EQ(document.value().pages.size(), 1u);
  PageLines lines = lines_of(document.value().pages[0].frame, 30);
  ASSERT_GE(lines.baselines.size(), 4u);
  // Both lists are sorted by height, so equal sizes let the loop pair number i with line i.
  ASSERT_EQ(lines.numbers.size(), lines.baselines.size());
  // 200pt wide: 0.026 of it is below 0.75em of 11pt, so the clearance is 8.25pt.
  const Abs clearance = Abs::pt(8.25);
  for (size_t i = 0; i < lines.numbers.size(); i++) {
    const PlacedText& number = lines.numbers[i];
    SCOPED_TRACE(number.text);
    EXPECT_EQ(number.text, std::to_string(i + 1));
    EXPECT_TRUE(number.at.y.approx_eq(lines.baselines[i]));
    // Numbers in the left margin share their right edge, here 30 - 8.25 = 21.75pt.
    EXPECT_TRUE((number.at.x + number.width).approx_eq(Abs::pt(30) - clearance)) << number.at.x.to_pt();
  }
  EXPECT_TRUE(lines.leftmost_text.approx_eq(Abs::pt(30)));
}

TEST(LineNumbers, TheParagraphsSettingsTravelWithItsLines) {
  DocumentRun run("/line-numbers/settings.rnl",
                  std::string("#set page(width: 200pt, height: 400pt, margin: 30pt)\n"
                              "#set par.line(numbering: \"(1)\", number-margin: end, number-clearance: 5pt)\n") +
                      kTwoParagraphs);
  SourceResult<PagedDocument> document = settled(run);
  ASSERT_TRUE(document.is_ok()) << document.error()[0].message.str();
  std::vector<PlacedText> numbers;
  for (PlacedText& text : texts_of(document.value().pages[0].frame)) {
    // The page is 200pt wide with a 30pt margin, so the body ends at 170pt and a text that begins
    // beyond it is a number.
    if (text.at.x > Abs::pt(170)) numbers.push_back(std::move(text));
  }
  ASSERT_FALSE(numbers.empty());
  for (const PlacedText& number : numbers) {
    SCOPED_TRACE(number.text);
    // The opening parenthesis shows that the pattern "(1)" arrived along with the margin and the
    // clearance.
    EXPECT_EQ(number.text.front(), '(');
    // The end margin starts at 170pt; numbers there keep to their left edge.
    EXPECT_TRUE(number.at.x.approx_eq(Abs::pt(175)));
  }
}

TEST(LineNumbers, TwoColumnsOfAPageAreNumberedInBothMargins) {
  DocumentRun run("/line-numbers/columns.rnl",
                  std::string("#set page(width: 300pt, height: 100pt, margin: 30pt, columns: 2)\n"
                              "#set par.line(numbering: \"1\")\n") +
                      kTwoParagraphs);
  SourceResult<PagedDocument> document = settled(run);
  ASSERT_TRUE(document.is_ok()) << document.error()[0].message.str();
  std::vector<PlacedText> left;
  std::vector<PlacedText> right;
  for (PlacedText& text : texts_of(document.value().pages[0].frame)) {
    // The body reaches from 30pt to 270pt. Numbers left of it belong to the first column and those
    // right of it to the second, while body text falls in neither list.
    if (text.at.x < Abs::pt(30)) left.push_back(std::move(text));
    if (text.at.x > Abs::pt(270)) right.push_back(std::move(text));
  }
  ASSERT_FALSE(left.empty());
  ASSERT_FALSE(right.empty());
  // The second column ends at the body's right edge; 0.75em is the clearance on a 300pt page.
  for (const PlacedText& number : right) EXPECT_TRUE(number.at.x.approx_eq(Abs::pt(270 + 8.25))) << number.text;
  // The count runs on from the first column into the second.
  EXPECT_EQ(right.front().text, std::to_string(left.size() + 1));
}

TEST(LineNumbers, APageScopedCountRestartsOnEveryPage) {
  struct Case {
    const char* scope;
    bool restarts;
  };
  for (const Case& c : {Case{"page", true}, Case{"document", false}}) {
    SCOPED_TRACE(c.scope);
    // The scope goes into the file name as well as the markup, so the two runs have different main
    // files.
    DocumentRun run(std::string("/line-numbers/scope-") + c.scope + ".rnl",
                    std::string("#set page(width: 200pt, height: 100pt, margin: 30pt)\n"
                                "#set par.line(numbering: \"1\", numbering-scope: \"") +
                        c.scope + "\")\n" + kTwoParagraphs);
    SourceResult<PagedDocument> document = settled(run);
    ASSERT_TRUE(document.is_ok()) << document.error()[0].message.str();
    // The body is only 100 - 2 * 30 = 40pt high, which is too little for both paragraphs and
    // forces a second page.
    ASSERT_GE(document.value().pages.size(), 2u);
    PageLines first = lines_of(document.value().pages[0].frame, 30);
    PageLines second = lines_of(document.value().pages[1].frame, 30);
    ASSERT_FALSE(first.numbers.empty());
    ASSERT_FALSE(second.numbers.empty());
    EXPECT_EQ(first.numbers.front().text, "1");
    // If the first page has three numbers, the second opens with "1" under the page scope and with
    // "4" under the document scope.
    std::string expected = c.restarts ? "1" : std::to_string(first.numbers.size() + 1);
    EXPECT_EQ(second.numbers.front().text, expected);
  }
}

}  // namespace runel::line_numbers_test
