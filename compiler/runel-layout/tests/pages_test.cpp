// Documents laid out into pages: the road from markup to one A4 page, page runs and their
// settings, parity pages, tags between breaks, finalisation and parallel runs.
#include <gtest/gtest.h>

#include <oneapi/tbb/global_control.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "document_fixture.h"
#include "runel/layout/pages.h"
#include "runel/library/text/text_item.h"
#include "runel/library/visualize/color.h"
#include "runel/memo/eviction.h"
#include "runel/test_support/frame_dump.h"
#include "runel/timing/timing.h"

namespace runel::pages_test {

using test_support::DocumentRun;

// The shortest full road from markup to pages: no warnings, and a page frame that includes the
// margins, so its size is that of the whole sheet.
TEST(Pages, HeadingAndTwoParagraphsMakeOneA4Page) {
  DocumentRun run("/pages/road.rnl", "= Heading\n\nFirst paragraph.\n\nSecond paragraph.\n");
  SourceResult<PagedDocument> document = run.create();
  ASSERT_TRUE(document.is_ok()) << document.error()[0].message.str();
  EXPECT_EQ(run.warnings(), "");
  ASSERT_EQ(document.value().pages.size(), 1u);
  const Page& page = document.value().pages[0];
  EXPECT_EQ(page.frame.size(), Size(Abs::raw(75600), Abs::raw(106920)));
}

// The name describes the rule under test and is printed with a failure; it plays no part in the
// layout.
struct PageCountCase {
  const char* name;
  const char* markup;
  size_t pages;
};

// For the parity cases, count the page the next content would land on. After A, B and C that is
// page 4, so a break to an odd page inserts a blank fourth and D goes on page 5. After two pages
// the next is already the odd page 3 and nothing is inserted. In the last case 80pt of height
// remain per page, and 500 / 80 = 6.25 needs 7 pages.
TEST(Pages, BreaksAndParityDecideThePageCount) {
  const PageCountCase kCases[] = {
      {"empty content makes one blank page", "", 1},
      {"a trailing strong break adds a blank page", "A\n#pagebreak()", 2},
      {"a strong break at the start makes a blank first page", "#pagebreak()\nA", 2},
      {"two strong breaks in a row leave a blank page between", "A\n#pagebreak()\n#pagebreak()\nB", 3},
      {"a weak break at the start adds none", "#pagebreak(weak: true)\nA", 1},
      {"a weak break after a break adds none", "A\n#pagebreak()\n#pagebreak(weak: true)\nB", 2},
      {"odd after three pages adds a blank fourth",
       "A\n#pagebreak()\nB\n#pagebreak()\nC\n#pagebreak(to: \"odd\")\nD", 5},
      {"odd after two pages adds none", "A\n#pagebreak()\nB\n#pagebreak(to: \"odd\")\nC", 3},
      {"even after one page adds none", "A\n#pagebreak(to: \"even\")\nB", 2},
      {"even after two pages adds a blank third", "A\n#pagebreak()\nB\n#pagebreak(to: \"even\")\nC", 4},
      {"an auto width takes the content's", "#set page(width: auto)\n= Heading\n\nSome text.", 1},
      {"an auto height never breaks", "#set page(height: auto)\n#block(height: 2000pt)\nText", 1},
      {"an unbreakable block taller than the page overflows it",
       "#set page(height: 100pt)\n#block(height: 500pt, breakable: false)", 1},
      {"a breakable block taller than the page breaks across pages",
       "#set page(height: 100pt, margin: 10pt)\n#block(height: 500pt)", 7},
  };
  int index = 0;
  for (const PageCountCase& c : kCases) {
    // The cases share the same assertion lines, so the trace is what tells which of them failed.
    SCOPED_TRACE(c.name);
    DocumentRun run("/pages/count" + std::to_string(index++) + ".rnl", c.markup);
    SourceResult<PagedDocument> document = run.create();
    ASSERT_TRUE(document.is_ok()) << document.error()[0].message.str();
    EXPECT_EQ(document.value().pages.size(), c.pages);
  }
}

// An element without visible output still leaves its start and end tag, two in total. They have to
// land on a page, as there is no other content to carry them.
TEST(Pages, TagsAloneStillMakeAPageThatHoldsThem) {
  DocumentRun run("/pages/tags.rnl", "#metadata(1) <only>");
  SourceResult<PagedDocument> document = run.create();
  ASSERT_TRUE(document.is_ok()) << document.error()[0].message.str();
  ASSERT_EQ(document.value().pages.size(), 1u);
  EXPECT_EQ(layout_test::tags_in(document.value().pages[0].frame).size(), 2u);
}

TEST(Pages, TagsBetweenBreaksStartTheNextPage) {
  DocumentRun run("/pages/tags-between.rnl", "A\n#pagebreak()\n#metadata(1)\n#pagebreak()\nB");
  SourceResult<PagedDocument> document = run.create();
  ASSERT_TRUE(document.is_ok()) << document.error()[0].message.str();
  // The second break stages a blank page, which the tags start.
  ASSERT_EQ(document.value().pages.size(), 3u);
  std::span<const FrameEntry> items = document.value().pages[1].frame.items();
  // The tags come first in the frame and sit at its origin, ahead of whatever else the page holds.
  ASSERT_GE(items.size(), 2u);
  EXPECT_EQ(items[0].second.kind(), FrameItem::Kind::Tag);
  EXPECT_EQ(items[0].first, Point());
  EXPECT_EQ(items[1].second.kind(), FrameItem::Kind::Tag);
}

// The show rule puts a break before the heading, so the heading's start tag is met before the
// break. It has to move along with the heading: if it stayed behind, the element would be located
// on page 1 although it appears on page 2.
TEST(Pages, AnElementAfterARuleMadeBreakStartsOnTheNewPage) {
  DocumentRun run("/pages/moved-tag.rnl", "#show heading: it => pagebreak() + it\nA\n= H\nB");
  SourceResult<PagedDocument> document = run.create();
  ASSERT_TRUE(document.is_ok()) << document.error()[0].message.str();
  ASSERT_EQ(document.value().pages.size(), 2u);
  EXPECT_EQ(layout_test::start_tags_of(document.value().pages[0].frame, "heading"), 0u);
  EXPECT_EQ(layout_test::start_tags_of(document.value().pages[1].frame, "heading"), 1u);
}

// Both runs contain a faulty placement with its own message, and each warns about the math font
// before that. The error returned must be the one of the first run in document order, while the
// warnings of both runs are kept, which gives the same line twice.
TEST(Pages, TheEarlierOfTwoFailingRunsReturnsWithBothRunsWarnings) {
  DocumentRun run("/pages/failing.rnl",
                  "#show math.equation: set text(font: \"DejaVu Sans Mono\")\n$a$\n\n#place(auto)[x]\n#pagebreak()\n$b$\n\n#place(float: true, horizon)[y]");
  SourceResult<PagedDocument> document = run.create();
  ASSERT_FALSE(document.is_ok());
  EXPECT_EQ(document.error()[0].message.str(), "automatic positioning is only available for floating placement");
  EXPECT_EQ(run.warnings(), "current font is not designed for math\ncurrent font is not designed for math\n");
}

// The x position of the first text item, searched depth first, relative to the outer frame.
std::optional<Abs> first_text_x(const Frame& frame, Abs dx = Abs::zero()) {
  // Positions inside a group are relative to that group, so the offset grows by the group's x on
  // the way down. With a group at 20pt and text at 5pt in it, the result is 25pt.
  for (const FrameEntry& entry : frame.items()) {
    if (entry.second.kind() == FrameItem::Kind::Text) return dx + entry.first.x;
    if (const GroupItem* group = entry.second.as_group()) {
      // A group without text yields nothing, and the search then goes on with the next sibling
      // instead of ending there.
      if (std::optional<Abs> x = first_text_x(group->frame, dx + entry.first.x)) return x;
    }
  }
  return std::nullopt;
}

// The margin is read off the position of each page's letter. On odd pages the inside margin is on
// the left, 10mm, and on even pages the outside one, 30mm.
TEST(Pages, TwoSidedMarginsWithLeftBindingSwapOnEvenPages) {
  DocumentRun run("/pages/two-sided.rnl",
                  "#set page(margin: (inside: 10mm, outside: 30mm))\n"
                  "A\n#pagebreak()\nB\n#pagebreak()\nC\n#pagebreak()\nD");
  SourceResult<PagedDocument> document = run.create();
  ASSERT_TRUE(document.is_ok()) << document.error()[0].message.str();
  ASSERT_EQ(document.value().pages.size(), 4u);
  std::vector<double> left;
  // The optional is dereferenced unchecked, which relies on each page having a text item. Rounding
  // to whole millimetres keeps tiny conversion differences out of the comparison.
  for (const Page& page : document.value().pages) left.push_back(std::round(first_text_x(page.frame)->to_mm()));
  EXPECT_EQ(left, (std::vector<double>{10, 30, 10, 30}));
}

std::string laid_out_at(size_t threads, const std::string& markup) {
  // The limit on parallelism holds as long as this object lives, so it has to be created before
  // the layout and stay in scope until the layout is done.
  tbb::global_control control(tbb::global_control::max_allowed_parallelism, threads);
  DocumentRun run("/pages/threads" + std::to_string(threads) + ".rnl", markup);
  SourceResult<PagedDocument> document = run.create();
  // An error is turned into text as well, so the two runs can be compared as strings whether or
  // not they succeed.
  if (!document.is_ok()) return "error: " + document.error()[0].message.str();
  return test_support::dump_pages(document.value()) + run.warnings();
}

// The markup makes 24 page runs that each issue a warning, enough for threads to finish out of
// order. Pages and warnings are compared as one string, so a change in the order of either shows
// up.
TEST(Pages, PagesAndWarningsMatchAtOneAndEightThreads) {
  std::string markup = "#show math.equation: set text(font: \"DejaVu Sans Mono\")\n";
  for (int i = 0; i < 24; i++) {
    markup += "= Part " + std::to_string(i) + "\n\nSome text of part " + std::to_string(i) + ".\n\n$x_" +
              std::to_string(i) + "$\n\n#pagebreak()\n";
  }
  std::string one = laid_out_at(1, markup);
  // This checks that warnings are present at all; without them the comparison below would say
  // nothing about their order.
  EXPECT_NE(one.find("current font is not designed for math"), std::string::npos);
  EXPECT_EQ(one, laid_out_at(8, markup));
}

// Every start tag's element location, depth first: what the flow's locators gave its children.
void tag_locations(const Frame& frame, std::vector<u128>& out) {
  // The order of the output matters to the caller, which compares two lists element by element.
  // Start tags without a location are skipped.
  for (const FrameEntry& entry : frame.items()) {
    if (const Tag* tag = entry.second.as_tag()) {
      if (const Tag::Start* start = tag->as_start(); start && start->elem.header().location)
        out.push_back(start->elem.header().location->raw());
    } else if (const GroupItem* group = entry.second.as_group()) {
      tag_locations(group->frame, out);
    }
  }
}

TEST(Pages, ChildrenPreparedAheadAreLocatedAsInOrder) {
  // Long enough for the flow to prepare its children ahead and collect them in parts, which take
  // the locators made ahead: one block placed again and again (one span, told apart by how many
  // came before), paragraphs, column breaks, placed and fractional blocks.
  std::string markup = "#set page(columns: 2)\n#let blk = block[Same block $x$]\n";
  // Each round adds 100 paragraphs and 100 placements of the same block, so six rounds give 1200
  // elements before equations, breaks and placed content. The lower bound on the locations further
  // down rests on this number.
  for (int i = 0; i < 6; i++) {
    markup += "#for k in range(100) [Same words $x$ again.\n\n]\n#for k in range(100) { blk }\n";
    markup += "#colbreak()\nBroken off $y$.\n\n#place(top + right)[#circle(radius: 2pt)]\n\n";
    markup += "#block(height: 1fr)[Spread $z$]\n\n";
  }
  auto located_at = [&](size_t threads) {
    // One path for both, as a span names its file; nothing cached from the other.
    memo::evict(0);
    // The limit stays in force until the lambda returns, so both the layout and the dump fall
    // under it.
    tbb::global_control control(tbb::global_control::max_allowed_parallelism, threads);
    DocumentRun run("/pages/located.rnl", markup);
    SourceResult<PagedDocument> document = run.create();
    std::vector<u128> locations;
    if (!document.is_ok()) {
      // The lambda returns a value, which rules out a fatal assertion. It records the failure and
      // returns an empty list, and the size check on the first result then ends the test.
      ADD_FAILURE() << document.error()[0].message.str();
      return std::pair{locations, std::string()};
    }
    for (const Page& page : document.value().pages) tag_locations(page.frame, locations);
    return std::pair{locations, test_support::dump_pages(document.value())};
  };
  const auto one = located_at(1);
  ASSERT_GT(one.first.size(), 1200u);
  const auto eight = located_at(8);
  // Comparing outside the macro keeps two lists of over a thousand numbers out of the failure
  // message.
  EXPECT_TRUE(eight.first == one.first) << "the elements' locations differ";
  EXPECT_EQ(eight.second, one.second);
}

// The numbering pattern must reach the footer in the very first layout, without delayed errors.
// The search includes the quotes that the dump puts around text, so it matches a complete text
// item.
TEST(Pages, ANumberedPageShowsItsNumberInTheFooter) {
  DocumentRun run("/pages/numbered.rnl", "#set page(numbering: \"(1)\")\nText");
  SourceResult<PagedDocument> document = run.create();
  ASSERT_TRUE(document.is_ok()) << document.error()[0].message.str();
  EXPECT_TRUE(run.sink().delayed().empty());
  std::string dump = test_support::dump_pages(document.value());
  EXPECT_NE(dump.find("\"(1)\""), std::string::npos) << dump;
}

// The last text item of the frame and its groups, depth first.
std::string last_text(const Frame& frame) {
  std::string out;
  // Later items overwrite earlier ones, so what remains is the last text in drawing order. A group
  // that holds no text leaves the previous find in place.
  for (const FrameEntry& entry : frame.items()) {
    if (entry.second.kind() == FrameItem::Kind::Text) {
      out = entry.second.as_text()->text.str();
    }
    if (const GroupItem* group = entry.second.as_group()) {
      if (std::string inner = last_text(group->frame); !inner.empty()) out = inner;
    }
  }
  return out;
}

// The footer's texts of every page, in order.
std::vector<std::string> footer_numbers(const PagedDocument& document) {
  // This relies on the footer's text coming after the body's in the frame. On a page without a
  // footer the last text of the body would be taken instead.
  std::vector<std::string> out;
  for (const Page& page : document.pages) out.push_back(last_text(page.frame));
  return out;
}

TEST(Pages, NumberedPagesShowTheirNumberOnceTheyAreKnown) {
  DocumentRun run("/pages/numbered-two.rnl", "#set page(numbering: \"1\")\nA\n#pagebreak()\nB");
  SourceResult<PagedDocument> first = run.create();
  // The first document must stay alive through the second layout, because the engine is handed a
  // plain pointer to the introspector that document owns.
  ASSERT_TRUE(first.is_ok()) << first.error()[0].message.str();
  EXPECT_TRUE(run.sink().delayed().empty());
  // The second iteration reads the page numbers from the first one's pages.
  run.engine().introspector = first.value().introspector.get();
  SourceResult<PagedDocument> second = run.create();
  ASSERT_TRUE(second.is_ok()) << second.error()[0].message.str();
  // The last text of each page is its number and not the letter A or B, which shows that the
  // footer was laid out with the page it belongs to.
  EXPECT_EQ(footer_numbers(second.value()), (std::vector<std::string>{"1", "2"}));
}

// Scope names are gathered in a set, as a scope may be entered more than once and its presence is
// what counts. Events from earlier tests are drained before recording starts.
TEST(Pages, LayoutOpensItsTimingScopes) {
  DocumentRun run("/pages/timing.rnl", "Text");
  timing_events_take();
  set_timing_enabled(true);
  SourceResult<PagedDocument> document = run.create();
  set_timing_enabled(false);
  ASSERT_TRUE(document.is_ok());
  std::set<std::string> names;
  for (const TimingEvent& event : timing_events_take()) names.insert(event.name);
  for (const char* name : {"layout document", "page run", "collect"}) EXPECT_TRUE(names.count(name)) << name;
}

// A new page has an automatic fill, which reads as opaque white through one accessor and as no
// fill through the other. The choice between the two belongs to the caller.
TEST(Pages, FillsResolveAutoToWhiteOrTransparent) {
  Page page;
  std::optional<Paint> white = page.fill_or_white();
  ASSERT_TRUE(white.has_value());
  EXPECT_EQ(*white, Paint(Color(ProcessColor::luma(1.0f, 1.0f))));
  EXPECT_FALSE(page.fill_or_transparent().has_value());
  // An explicit setting without a paint is not the same as automatic: it means no fill, and the
  // white default must not replace it.
  page.fill = Smart<std::optional<Paint>>::custom(std::nullopt);
  EXPECT_FALSE(page.fill_or_white().has_value());
  EXPECT_FALSE(page.fill_or_transparent().has_value());
}

}  // namespace runel::pages_test
