// The flow: the fragment entry's checks, collection of lines and spacing, distribution into
// regions, and the errors and warnings of children that have no place in a flow or no layout yet
// (with the README's list of them, and what inline boxes do not draw).
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../src/flow/flow_parts.h"
#include "../src/rules/not_laid_out.h"
#include "document_fixture.h"
#include "runel/layout/flow.h"
#include "runel/library/foundations/element.h"
#include "runel/library/gen/html/html.gen.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/text/text_item.h"

namespace runel::flow_test {

using test_support::DocumentRun;

// Text items with their absolute position, in drawing order.
struct Placed {
  std::string text;
  Point at;
};

void collect_texts(const Frame& frame, Point origin, std::vector<Placed>& out) {
  for (const FrameEntry& entry : frame.items()) {
    Point at(origin.x + entry.first.x, origin.y + entry.first.y);
    if (entry.second.kind() == FrameItem::Kind::Text) {
      out.push_back({entry.second.as_text()->text.str(), at});
    }
    if (const GroupItem* group = entry.second.as_group()) collect_texts(group->frame, at, out);
  }
}

std::vector<Placed> texts(const Frame& frame) {
  std::vector<Placed> out;
  collect_texts(frame, Point(), out);
  return out;
}

std::optional<Point> text_at(const Frame& frame, std::string_view text) {
  for (const Placed& placed : texts(frame)) {
    if (placed.text == text) return placed.at;
  }
  return std::nullopt;
}

// The markup evaluated and laid out as a fragment into the regions.
class FlowRun {
 public:
  FlowRun(std::string_view path, std::string markup) : m_run(path, std::move(markup)) {}

  SourceResult<Fragment> layout(Regions regions) {
    return flow::layout_fragment(m_run.engine(), m_run.content(), Locator::root(), StyleChain(m_styles), regions);
  }
  SourceResult<Fragment> layout(Size size, Axes<bool> expand = Axes<bool>(false, false)) {
    return layout(Regions{size, size.y, expand, {}, std::nullopt});
  }
  std::string error(Size size, Axes<bool> expand = Axes<bool>(false, false)) {
    SourceResult<Fragment> result = layout(size, expand);
    if (result.is_ok()) return "ok";
    std::string out = result.error()[0].message.str();
    for (const Hint& hint : result.error()[0].hints) out += " | " + hint.text.str();
    return out;
  }
  DocumentRun& run() { return m_run; }

 private:
  DocumentRun m_run;
  Styles m_styles;
};

Size pt(double w, double h) { return Size(Abs::pt(w), Abs::pt(h)); }

TEST(FlowFragment, InfiniteRegionsThatExpandFail) {
  struct Case {
    Size size;
    Axes<bool> expand;
    const char* message;
  };
  const Case kCases[] = {
      {Size(Abs::inf(), Abs::pt(100)), Axes<bool>(true, false), "cannot expand into infinite width"},
      {Size(Abs::inf(), Abs::inf()), Axes<bool>(true, true), "cannot expand into infinite width"},
      {Size(Abs::pt(100), Abs::inf()), Axes<bool>(true, true), "cannot expand into infinite height"},
      {Size(Abs::inf(), Abs::inf()), Axes<bool>(false, false), "ok"},
  };
  FlowRun run("/flow/infinite.rnl", "Text");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(run.error(c.size, c.expand), c.message);
  }
}

Content nested_blocks(size_t depth) {
  Content content = TextElem::packed(Str("deep"));
  for (size_t i = 0; i < depth; i++) content = BlockElem::packed(std::move(content));
  return content;
}

TEST(FlowFragment, NestingPastTheLayoutDepthLimitFails) {
  DocumentRun run("/flow/depth.rnl", "");
  Styles styles;
  Regions regions{pt(200, 200), Abs::pt(200), Axes<bool>(false, false), {}, std::nullopt};
  SourceResult<Fragment> shallow =
      flow::layout_fragment(run.engine(), nested_blocks(60), Locator::root(), StyleChain(styles), regions);
  EXPECT_TRUE(shallow.is_ok());
  SourceResult<Fragment> deep =
      flow::layout_fragment(run.engine(), nested_blocks(100), Locator::root(), StyleChain(styles), regions);
  ASSERT_FALSE(deep.is_ok());
  EXPECT_EQ(deep.error()[0].message.str(), "maximum layout depth exceeded");
  ASSERT_EQ(deep.error()[0].hints.size(), 1u);
  EXPECT_EQ(deep.error()[0].hints[0].text.str(), "try to reduce the amount of nesting in your layout");
}

TEST(FlowLayouter, EmptyContentGivesOneFrame) {
  FlowRun run("/flow/empty.rnl", "");
  SourceResult<Fragment> fragment = run.layout(pt(100, 100));
  ASSERT_TRUE(fragment.is_ok());
  EXPECT_EQ(fragment.value().frames().size(), 1u);
}

TEST(FlowLayouter, ARegionThatCannotMoveOnTakesWhatRemains) {
  FlowRun run("/flow/backlog.rnl",
              "#set block(spacing: 0pt)\n"
              "#block(height: 100pt)[1]\n#block(height: 100pt)[2]\n#block(height: 100pt)[3]\n"
              "#block(height: 100pt)[4]\n#block(height: 100pt)[5]\n");
  std::vector<Abs> backlog = {Abs::pt(100), Abs::pt(100)};
  SourceResult<Fragment> fragment =
      run.layout(Regions{pt(100, 100), Abs::pt(100), Axes<bool>(false, false), backlog, std::nullopt});
  ASSERT_TRUE(fragment.is_ok()) << fragment.error()[0].message.str();
  ASSERT_EQ(fragment.value().frames().size(), 3u);
  EXPECT_EQ(texts(fragment.value().frames()[2]).size(), 3u);
}

// Line frames of 10 pt with items, so that orphan and widow rules see content.
std::vector<Frame> lines(size_t n) {
  std::vector<Frame> out;
  for (size_t i = 0; i < n; i++) {
    Frame frame = Frame::soft(pt(50, 10));
    frame.push(Point(), FrameItem{LinkItem{nullptr, pt(1, 1)}});
    out.push_back(std::move(frame));
  }
  return out;
}

std::vector<double> needs(size_t n, const Styles& styles) {
  flow::FlowArena arena;
  std::vector<flow::FlowChild> out;
  flow::push_lines(out, arena, lines(n), StyleChain(styles), Abs::pt(5));
  std::vector<double> result;
  for (const flow::FlowChild& child : out) {
    if (child.kind == flow::FlowChild::Kind::Line) result.push_back(child.line->need.to_pt());
  }
  return result;
}

TEST(FlowCollect, LinesNeedRoomAgainstOrphansAndWidows) {
  Styles defaults;
  EXPECT_EQ(needs(1, defaults), (std::vector<double>{10}));
  EXPECT_EQ(needs(2, defaults), (std::vector<double>{25, 10}));
  EXPECT_EQ(needs(3, defaults), (std::vector<double>{40, 10, 10}));
  EXPECT_EQ(needs(4, defaults), (std::vector<double>{25, 10, 25, 10}));
  Styles no_orphans;
  Costs costs;
  costs.orphan = Ratio(0);
  no_orphans.push(TextElem::set_costs(costs));
  EXPECT_EQ(needs(3, no_orphans), (std::vector<double>{10, 10, 10}));
}

TEST(FlowCollect, ChildrenWithoutAPlaceInTheFlow) {
  struct Case {
    const char* markup;
    const char* result;
  };
  const Case kCases[] = {
      {"#block[#pagebreak()]",
       "pagebreaks are not allowed inside of containers | try using a `#colbreak()` instead"},
      {"#place(auto)[x]",
       "automatic positioning is only available for floating placement | you can enable floating placement "
       "with `place(float: true, ..)`"},
      {"#place(float: true, horizon)[x]", "vertical floating placement must be `auto`, `top`, or `bottom`"},
      {"#place(scope: \"parent\", top)[x]",
       "parent-scoped positioning is currently only available for floating placement | you can enable floating "
       "placement with `place(float: true, ..)`"},
      {"#place(top)[x]", "ok"},
      {"#place(float: true, auto)[x]", "ok"},
  };
  int index = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.markup);
    FlowRun run("/flow/children" + std::to_string(index++) + ".rnl", c.markup);
    EXPECT_EQ(run.error(pt(100, 100)), c.result);
  }
}

// A block's warnings reach the run's sink, and its frame sits between the paragraphs.
TEST(FlowCollect, ABlocksWarningReachesTheSink) {
  FlowRun run("/flow/ignored.rnl", "#show math.equation: set text(font: \"DejaVu Sans Mono\")\nText\n\n$ x $\n\nMore");
  SourceResult<Fragment> fragment = run.layout(pt(200, 200));
  ASSERT_TRUE(fragment.is_ok());
  EXPECT_EQ(run.run().warnings(), "current font is not designed for math\n");
  EXPECT_EQ(texts(fragment.value().frames()[0]).size(), 3u);
}

// The README's status list names exactly the elements of the table.
TEST(NotLaidOut, TheReadmeListsTheTable) {
  std::ifstream in(RUNEL_README);
  std::string line;
  while (std::getline(in, line) && line != "## Status") {
  }
  ASSERT_EQ(line, "## Status");
  // The first list of the section, its items continued on indented lines.
  std::string list;
  bool started = false;
  while (std::getline(in, line)) {
    bool item = line.starts_with("- ") || (started && line.starts_with("  "));
    if (started && !item) break;
    started = started || item;
    if (item) list += line + "\n";
  }
  std::set<std::string> listed;
  for (size_t open = list.find('`'); open != std::string::npos; open = list.find('`', open + 1)) {
    size_t close = list.find('`', open + 1);
    listed.insert(list.substr(open + 1, close - open - 1));
    open = close;
  }
  std::set<std::string> table;
  for (rules::ElementOf row : rules::not_laid_out()) table.insert(std::string(Element(row()).name()));
  EXPECT_EQ(listed, table);
}

// An element that paged output leaves out on purpose keeps the collectors' own wording: the
// flow's among blocks, the paragraph's inside an inline fragment.
TEST(FlowCollect, ElementsWithoutPagedOutputAreIgnored) {
  struct Case {
    bool blocks;
    const char* warnings;
  };
  const Case kCases[] = {
      {true, "elem was ignored during paged export\n"},
      {false, "elem may not occur inside of a paragraph and was ignored\n"},
  };
  int index = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.warnings);
    DocumentRun run("/flow/html" + std::to_string(index++) + ".rnl", "");
    HtmlElem div = HtmlElem::new_(HtmlTag::constant("div"));
    std::vector<Content> children{TextElem::packed(Str("a"))};
    if (c.blocks) children.push_back(ParbreakElem::shared());
    children.push_back(pack(std::move(div)));
    Styles styles;
    SourceResult<Fragment> fragment =
        flow::layout_fragment(run.engine(), Content::sequence(std::move(children)), Locator::root(),
                              StyleChain(styles), Regions{pt(200, 200), Abs::pt(200), Axes<bool>(false, false), {}, std::nullopt});
    ASSERT_TRUE(fragment.is_ok());
    EXPECT_EQ(run.warnings(), c.warnings);
  }
}

TEST(FlowCollect, TheLayoutFunctionGetsTheBaseSize) {
  FlowRun run("/flow/layout.rnl",
              "#layout(size => if size.width == 200pt and size.height == 700pt [base] else [#size])");
  SourceResult<Fragment> fragment =
      run.layout(Regions{pt(200, 50), Abs::pt(700), Axes<bool>(false, false), {}, std::nullopt});
  ASSERT_TRUE(fragment.is_ok()) << fragment.error()[0].message.str();
  std::vector<Placed> shown = texts(fragment.value().frames()[0]);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "base");
}

TEST(FlowDistribute, BlockSpacingReplacesParagraphSpacing) {
  FlowRun run("/flow/spacing.rnl", "#block(height: 10pt, below: 3pt)[]\nPar\n\n#block(above: 7pt)[B]");
  SourceResult<Fragment> fragment = run.layout(pt(200, 200));
  ASSERT_TRUE(fragment.is_ok());
  const Frame& frame = fragment.value().frames()[0];
  FlowRun alone("/flow/spacing-alone.rnl", "Par");
  const Frame par = alone.layout(pt(200, 200)).value().frames()[0];
  // The paragraph starts 3 pt below the 10 pt block, not 1.2em.
  EXPECT_TRUE(text_at(frame, "Par")->y.approx_eq(text_at(par, "Par")->y + Abs::pt(13)));
  FlowRun b("/flow/spacing-b.rnl", "B");
  const Frame b_alone = b.layout(pt(200, 200)).value().frames()[0];
  EXPECT_TRUE(text_at(frame, "B")->y.approx_eq(Abs::pt(13) + par.height() + Abs::pt(7) + text_at(b_alone, "B")->y));
}

TEST(FlowDistribute, WeakSpacingNeverStartsAColumnAndIsTrimmedAtItsEnd) {
  FlowRun weak("/flow/weak.rnl", "#v(10pt, weak: true)\nA\n#v(10pt, weak: true)");
  FlowRun plain("/flow/weak-plain.rnl", "A");
  const Frame with = weak.layout(pt(200, 200)).value().frames()[0];
  const Frame without = plain.layout(pt(200, 200)).value().frames()[0];
  EXPECT_EQ(with.size(), without.size());
  EXPECT_EQ(text_at(with, "A"), text_at(without, "A"));
  FlowRun hard("/flow/hard.rnl", "#v(10pt)\nA");
  EXPECT_TRUE(text_at(hard.layout(pt(200, 200)).value().frames()[0], "A")->y.approx_eq(
      text_at(without, "A")->y + Abs::pt(10)));
}

TEST(FlowDistribute, FractionsShareTheRemainingHeight) {
  FlowRun run("/flow/fractions.rnl",
              "#set block(spacing: 0pt)\n#block(height: 1fr)[A]\n#block(height: 3fr)[B]");
  SourceResult<Fragment> fragment = run.layout(pt(100, 200), Axes<bool>(false, true));
  ASSERT_TRUE(fragment.is_ok());
  const Frame& frame = fragment.value().frames()[0];
  EXPECT_EQ(frame.height(), Abs::pt(200));
  EXPECT_TRUE((text_at(frame, "B")->y - text_at(frame, "A")->y).approx_eq(Abs::pt(50)));
  FlowRun spacing("/flow/fr-spacing.rnl", "#set block(spacing: 0pt)\n#v(1fr)\n#block[A]\n#v(3fr)\n#block[B]");
  const Frame spaced = spacing.layout(pt(100, 200), Axes<bool>(false, true)).value().frames()[0];
  FlowRun a("/flow/fr-a.rnl", "A");
  const Frame a_alone = a.layout(pt(100, 200)).value().frames()[0];
  Abs free = Abs::pt(200) - 2.0 * a_alone.height();
  EXPECT_TRUE(text_at(spaced, "A")->y.approx_eq(free / 4.0 + text_at(a_alone, "A")->y));
  EXPECT_TRUE((text_at(spaced, "B")->y - text_at(spaced, "A")->y).approx_eq(free * 0.75 + a_alone.height()));
}

TEST(FlowDistribute, AStickyHeadingMovesOnWithWhatFollows) {
  FlowRun run("/flow/sticky.rnl", "#block(height: 60pt)[Filler]\n= Heading\nA paragraph.");
  std::vector<Abs> backlog = {Abs::pt(100)};
  SourceResult<Fragment> fragment =
      run.layout(Regions{pt(200, 100), Abs::pt(100), Axes<bool>(false, false), backlog, std::nullopt});
  ASSERT_TRUE(fragment.is_ok());
  ASSERT_EQ(fragment.value().frames().size(), 2u);
  EXPECT_FALSE(text_at(fragment.value().frames()[0], "Heading"));
  EXPECT_TRUE(text_at(fragment.value().frames()[1], "Heading"));
  EXPECT_TRUE(text_at(fragment.value().frames()[1], "A paragraph."));
}

TEST(FlowDistribute, ABottomAlignedFramePushesLaterFramesDown) {
  FlowRun run("/flow/ruler.rnl", "#align(bottom)[A]\n\nB");
  const Frame frame = run.layout(pt(100, 200), Axes<bool>(false, true)).value().frames()[0];
  FlowRun b("/flow/ruler-b.rnl", "B");
  const Frame b_alone = b.layout(pt(100, 200)).value().frames()[0];
  // B ends at the bottom of the region.
  EXPECT_TRUE(text_at(frame, "B")->y.approx_eq(Abs::pt(200) - b_alone.height() + text_at(b_alone, "B")->y));
  EXPECT_LT(text_at(frame, "A")->y, text_at(frame, "B")->y);
}

TEST(FlowLayouter, ColumnsStandSideBySideWithTheGutterBetween) {
  struct Case {
    const char* markup;
    double second_x;
  };
  const Case kCases[] = {
      {"#set page(width: 400pt, height: 200pt, margin: 0pt, columns: 2)\n#set columns(gutter: 20pt)\n", 210},
      {"#set page(width: 300pt, height: 200pt, margin: 0pt, columns: 3)\n#set columns(gutter: 10%)\n", 110},
  };
  int index = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.markup);
    DocumentRun run("/flow/columns" + std::to_string(index++) + ".rnl", std::string(c.markup) + "A\n#colbreak()\nB");
    SourceResult<PagedDocument> document = run.create();
    ASSERT_TRUE(document.is_ok()) << document.error()[0].message.str();
    ASSERT_EQ(document.value().pages.size(), 1u);
    const Frame& page = document.value().pages[0].frame;
    EXPECT_EQ(text_at(page, "A")->x, Abs::zero());
    EXPECT_TRUE(text_at(page, "B")->x.approx_eq(Abs::pt(c.second_x)));
  }
}

}  // namespace runel::flow_test
