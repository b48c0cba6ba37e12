// Composition: columns side by side, floats at the top or bottom of a column or region, footnote
// entries at the foot of their column, and the columns element.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../src/flow/flow_parts.h"
#include "document_fixture.h"
#include "runel/layout/flow.h"
#include "runel/library/engine/routines.h"
#include "runel/library/foundations/native_rule.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/columns.gen.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/model/footnote.gen.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/text/text_settings.h"
#include "runel/test_support/frame_dump.h"
#include "runel/timing/timing.h"

namespace runel::compose_test {

using test_support::DocumentRun;
using layout_test::text_position;

Size pt(double w, double h) { return Size(Abs::pt(w), Abs::pt(h)); }

// The first region's height is also its full height, and no height repeats after the backlog. The
// backlog is only referred to, so the caller's heights must live until the layout returns.
Regions regions_of(Size size, Axes<bool> expand = Axes<bool>(false, false), std::span<const Abs> backlog = {}) {
  return Regions{size, size.y, expand, backlog, std::nullopt};
}

// The markup's content laid out in columns into the regions, under `styles`.
SourceResult<Fragment> columns(DocumentRun& run, uint64_t count, Rel<Abs> gutter, Regions regions,
                               const Styles& styles = Styles()) {
  // The default styles are a temporary that lives until the caller's full expression ends, which
  // covers the use of the chain here.
  return flow::layout_fragment_impl(run.engine(), run.content(), Locator::root(), StyleChain(styles), regions, count,
                                    gutter);
}

// The page each text is on (0 when it is on none), in the order asked.
std::vector<size_t> pages_of(const PagedDocument& document, const std::vector<std::string>& texts) {
  std::vector<size_t> out;
  for (const std::string& text : texts) {
    size_t page = 0;
    // Stops at the first page that has the text, so a text on several pages reports the earliest.
    // Pages count from 1, which leaves 0 for a text that was not found.
    for (size_t i = 0; i < document.pages.size() && page == 0; i++) {
      if (text_position(document.pages[i].frame, text)) page = i + 1;
    }
    out.push_back(page);
  }
  return out;
}

TEST(Compose, RightToLeftColumnsStartAtTheRight) {
  DocumentRun run("/compose/rtl.rnl", "#set align(left)\nA\n#colbreak()\nB");
  Styles styles;
  styles.push(TextElem::set_dir(TextDir{Smart<Dir>::custom(Dir::RTL)}));
  // Two columns share 400pt - 20pt, so each is 190pt wide. Counted from the right, the first
  // starts at 190pt + 20pt = 210pt and the second at 0. The left alignment in the markup puts each
  // text at its column's left edge, so the x of the text is that of the column.
  SourceResult<Fragment> fragment = columns(run, 2, Rel<Abs>(Ratio(), Abs::pt(20)), regions_of(pt(400, 100)), styles);
  ASSERT_TRUE(fragment.is_ok()) << fragment.error()[0].message.str();
  const Frame& frame = fragment.value().frames()[0];
  EXPECT_TRUE(text_position(frame, "A")->x.approx_eq(Abs::pt(210)));
  EXPECT_TRUE(text_position(frame, "B")->x.approx_eq(Abs::zero()));
}

TEST(Compose, ARegionThatDoesNotExpandTakesTheTallestColumn) {
  DocumentRun run("/compose/tallest.rnl", "#block(height: 100pt)\n#colbreak()\n#block(height: 150pt)");
  // Nothing expands here, so the frame takes the larger of 100pt and 150pt and not the 300pt the
  // region offers.
  SourceResult<Fragment> fragment = columns(run, 2, Rel<Abs>(), regions_of(pt(200, 300)));
  ASSERT_TRUE(fragment.is_ok());
  EXPECT_EQ(fragment.value().frames()[0].height(), Abs::pt(150));
}

TEST(Compose, ColumnsRepeatEachRegionHeight) {
  // Four forced columns, each text at the foot of its column: two in the 700 pt region, two in
  // the 800 pt one.
  DocumentRun run("/compose/backlog.rnl",
                  "#set align(bottom)\nA\n#colbreak()\nB\n#colbreak()\nC\n#colbreak()\nD");
  std::vector<Abs> backlog = {Abs::pt(800)};
  SourceResult<Fragment> fragment =
      columns(run, 2, Rel<Abs>(), regions_of(pt(200, 700), Axes<bool>(false, true), backlog));
  ASSERT_TRUE(fragment.is_ok());
  const std::vector<Frame>& frames = fragment.value().frames();
  ASSERT_EQ(frames.size(), 2u);
  Abs a = text_position(frames[0], "A")->y;
  EXPECT_TRUE(text_position(frames[0], "B")->y.approx_eq(a));
  // The second region is 800pt - 700pt = 100pt taller, and its texts lie that much lower.
  EXPECT_TRUE(text_position(frames[1], "C")->y.approx_eq(a + Abs::pt(100)));
  EXPECT_TRUE(text_position(frames[1], "D")->y.approx_eq(a + Abs::pt(100)));
}

TEST(Compose, ATopFloatPushesTheFlowDownByItsHeightAndClearance) {
  DocumentRun plain("/compose/plain.rnl", "A");
  DocumentRun floated("/compose/float.rnl", "#place(top, float: true, clearance: 10pt, block(height: 50pt))\nA");
  Regions regions = regions_of(pt(200, 300));
  // The same text without the float serves as the reference, so the expected values do not depend
  // on the height of a line of text.
  Frame without = flow::layout_fragment(plain.engine(), plain.content(), Locator::root(), StyleChain(), regions)
                      .value()
                      .frames()[0];
  Frame with = flow::layout_fragment(floated.engine(), floated.content(), Locator::root(), StyleChain(), regions)
                   .value()
                   .frames()[0];
  // The float takes 50pt and its clearance 10pt, 60pt in all.
  EXPECT_TRUE(text_position(with, "A")->y.approx_eq(text_position(without, "A")->y + Abs::pt(60)));
  EXPECT_TRUE(with.height().approx_eq(without.height() + Abs::pt(60)));
}

TEST(Compose, AParentFloatInTheSecondColumnMovesBothColumnsDown) {
  // The float comes up only while the second column is laid out, yet it spans both. The first
  // column is finished by then and has to move down by 40pt as well, with the x of both texts
  // unchanged.
  DocumentRun run("/compose/parent.rnl",
                  "A\n#colbreak()\nB\n"
                  "#place(top, float: true, scope: \"parent\", clearance: 0pt, block(width: 100%, height: 40pt))\n");
  SourceResult<Fragment> fragment = columns(run, 2, Rel<Abs>(), regions_of(pt(200, 300)));
  ASSERT_TRUE(fragment.is_ok()) << fragment.error()[0].message.str();
  DocumentRun bare("/compose/parent-bare.rnl", "A\n#colbreak()\nB\n");
  SourceResult<Fragment> reference = columns(bare, 2, Rel<Abs>(), regions_of(pt(200, 300)));
  const Frame& frame = fragment.value().frames()[0];
  const Frame& plain = reference.value().frames()[0];
  for (const char* text : {"A", "B"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(text_position(frame, text)->y.approx_eq(text_position(plain, text)->y + Abs::pt(40)));
    EXPECT_TRUE(text_position(frame, text)->x.approx_eq(text_position(plain, text)->x));
  }
}

TEST(Floats, AutomaticAlignmentFollowsTheFloatsMiddle) {
  struct Case {
    double base, remaining, need;
    AxisAlignment expected;
  };
  // The ratio places the float's middle, had it been set right here: (base - remaining + need / 2)
  // / base. Up to one half it goes to the start. With 390pt remaining it is (310 + 50) / 700, just
  // above one half, so the end is chosen. A float as tall as the base has its middle at exactly
  // one half.
  const Case kCases[] = {
      {700, 400, 100, AxisAlignment::Start},  // (300 + 50) / 700 is exactly one half
      {700, 390, 100, AxisAlignment::End},
      {700, 700, 700, AxisAlignment::Start},
      {0, 0, 0, AxisAlignment::End},  // no base: the ratio is undefined
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.remaining);
    EXPECT_EQ(flow::float_auto_alignment(Abs::pt(c.base), Abs::pt(c.remaining), Abs::pt(c.need)), c.expected);
  }
}

// Pages are exactly 100pt high, without margins or block spacing, so the heights in the markup add
// up directly to what a page holds.
constexpr const char* kSmallPage = "#set page(width: 200pt, height: 100pt, margin: 0pt)\n#set block(spacing: 0pt)\n";

TEST(Floats, AQueuedFloatKeepsLaterFloatsBehindIt) {
  // The body leaves 40pt, too little for the 50pt float, which waits for the next page. The 10pt
  // float would fit but has to wait too, or the floats would appear out of order. Ordinary content
  // is not held back, so [After] still goes on the first page.
  DocumentRun run("/floats/queue.rnl",
                  std::string(kSmallPage) +
                      "#block(height: 60pt)[Body]\n"
                      "#place(top, float: true, clearance: 0pt, block(height: 50pt)[Big])\n"
                      "#place(top, float: true, clearance: 0pt, block(height: 10pt)[Small])\n"
                      "#block(height: 10pt)[After]\n");
  SourceResult<PagedDocument> document = run.create();
  ASSERT_TRUE(document.is_ok()) << document.error()[0].message.str();
  EXPECT_EQ(pages_of(document.value(), {"Body", "After", "Big", "Small"}), (std::vector<size_t>{1, 1, 2, 2}));
  const Frame& second = document.value().pages[1].frame;
  // Both are top floats of the same page, stacked in the order of the markup.
  EXPECT_LT(text_position(second, "Big")->y, text_position(second, "Small")->y);
}

TEST(Floats, ClearanceCountsInTheFitOnlyAfterContent) {
  // At the start of a column the 100 pt float fits a 100 pt page; after a line it does not.
  DocumentRun first("/floats/start.rnl", std::string(kSmallPage) +
                                             "#place(top, float: true, clearance: 10pt, block(height: 100pt)[F])\n"
                                             "#block(height: 10pt)[Next]");
  SourceResult<PagedDocument> at_start = first.create();
  ASSERT_TRUE(at_start.is_ok());
  // The clearance still takes room: what follows goes on.
  EXPECT_EQ(pages_of(at_start.value(), {"F", "Next"}), (std::vector<size_t>{1, 2}));

  // Without the clearance 1pt + 99pt would fill the page exactly. Counting its 10pt makes 110pt,
  // so the float moves to the next page.
  DocumentRun later("/floats/later.rnl", std::string(kSmallPage) +
                                             "#block(height: 1pt)[Before]\n"
                                             "#place(top, float: true, clearance: 10pt, block(height: 99pt)[F])\n");
  SourceResult<PagedDocument> after = later.create();
  ASSERT_TRUE(after.is_ok());
  EXPECT_EQ(pages_of(after.value(), {"Before", "F"}), (std::vector<size_t>{1, 2}));
}

TEST(Floats, AFloatIsPlacedOnceAcrossRelayouts) {
  // A float found on the way makes the column start over with less room. One that is already
  // placed must be recognized in the new pass, or it would show up twice.
  DocumentRun run("/floats/once.rnl", std::string(kSmallPage) +
                                          "#place(bottom, float: true, block(height: 20pt)[One])\n"
                                          "#place(top, float: true, block(height: 20pt)[Two])\nText");
  SourceResult<PagedDocument> document = run.create();
  ASSERT_TRUE(document.is_ok());
  ASSERT_EQ(document.value().pages.size(), 1u);
  EXPECT_EQ(layout_test::text_count(document.value().pages[0].frame, "One"), 1u);
  // The 20pt block at the foot of the 100pt page starts at 80pt, so its text has to lie below
  // 70pt.
  EXPECT_GT(text_position(document.value().pages[0].frame, "One")->y, Abs::pt(70));
}

TEST(Floats, FloatsThatNeverFitDrainTheQueue) {
  std::string markup(kSmallPage);
  // A float of 150pt fits no page of 100pt, so an empty page has to accept one anyway or the queue
  // would never drain. A layout that called itself once per queued float would be 10000 calls deep
  // here.
  for (int i = 0; i < 10000; i++) markup += "#place(top, float: true, clearance: 0pt, block(height: 150pt))\n";
  markup += "End";
  DocumentRun run("/floats/many.rnl", markup);
  SourceResult<PagedDocument> document = run.create();
  ASSERT_TRUE(document.is_ok());
  // Each float overflows a page of its own, and the text goes on after the last.
  EXPECT_EQ(document.value().pages.size(), 10001u);
  EXPECT_TRUE(text_position(document.value().pages.back().frame, "End"));
}

TEST(Columns, NoSettingsGiveTwoColumnsAndAFourPercentGutter) {
  DocumentRun run("/columns/default.rnl",
                  "#set page(width: 400pt, height: 200pt, margin: 0pt)\n#columns[A\n#colbreak()\nB]");
  SourceResult<PagedDocument> document = run.create();
  ASSERT_TRUE(document.is_ok()) << document.error()[0].message.str();
  ASSERT_EQ(document.value().pages.size(), 1u);
  const Frame& page = document.value().pages[0].frame;
  EXPECT_EQ(text_position(page, "A")->x, Abs::zero());
  // The gutter is 4% of 400pt = 16pt and each column (400pt - 16pt) / 2 = 192pt wide, so the
  // second starts at 208pt.
  EXPECT_TRUE(text_position(page, "B")->x.approx_eq(Abs::pt(208)));
}

// A single column must give the same result as the plain layout of its body, while still opening
// the timing scope of the columns element.
TEST(Columns, OneColumnIsTheFragmentLayout) {
  DocumentRun run("/columns/one.rnl", "Some words in a paragraph that breaks into lines.\n\nAnd another.");
  ColumnsElem elem;
  elem.count = *NonZero<uint64_t>::make(1);
  elem.body = run.content();
  Content columns = pack(std::move(elem));
  Regions regions = regions_of(pt(100, 300));
  // Drops events left by earlier tests, so the names collected below come from this call.
  timing_events_take();
  set_timing_enabled(true);
  SourceResult<Fragment> laid = layout_columns(columns, run.engine(), Locator::root(), StyleChain(), regions);
  // Switched off before the plain layout runs, which is there only for comparison.
  set_timing_enabled(false);
  std::set<std::string> names;
  for (const TimingEvent& event : timing_events_take()) names.insert(event.name);
  EXPECT_TRUE(names.count("layout_columns"));
  SourceResult<Fragment> plain = flow::layout_fragment(run.engine(), run.content(), Locator::root(), StyleChain(), regions);
  ASSERT_TRUE(laid.is_ok());
  ASSERT_TRUE(plain.is_ok());
  ASSERT_EQ(laid.value().frames().size(), plain.value().frames().size());
  // The dumps are compared as text, so the first frames have to agree in whatever the dump prints.
  EXPECT_EQ(test_support::dump_frame(laid.value().frames()[0]), test_support::dump_frame(plain.value().frames()[0]));
}

}  // namespace runel::compose_test

namespace runel::compose_test {

// Pages 200 pt wide without margins, and a separator that shows as text.
std::string footnote_page(double height) {
  return "#set page(width: 200pt, height: " + std::to_string(height) +
         "pt, margin: 0pt)\n#set footnote.entry(separator: [SEP])\n";
}

// Lays the text out alone and takes the frame's height, so the expected positions below need no
// font metrics written into the test.
Abs line_height(std::string_view text) {
  DocumentRun probe("/footnotes/probe-" + std::string(text) + ".rnl", std::string(text));
  return flow::layout_fragment(probe.engine(), probe.content(), Locator::root(), StyleChain(),
                               regions_of(pt(200, 200)))
      .value()
      .frames()[0]
      .height();
}

TEST(Footnotes, TwoInOneLineShareASeparatorAtTheFootOfThePage) {
  DocumentRun run("/footnotes/two.rnl", footnote_page(200) + "A#footnote[X] B#footnote[Y]");
  SourceResult<PagedDocument> document = run.create();
  ASSERT_TRUE(document.is_ok()) << document.error()[0].message.str();
  EXPECT_EQ(run.warnings(), "");
  ASSERT_EQ(document.value().pages.size(), 1u);
  const Frame& page = document.value().pages[0].frame;
  // Two entries on one page share a single separator.
  EXPECT_EQ(layout_test::text_count(page, "SEP"), 1u);
  // Entries are set smaller (0.85em, the entry's own show-set); their baseline ends their line.
  Abs line = line_height("X") * 0.85;
  Abs gap = Abs::pt(5.5);  // 0.5em of the page's 11 pt text
  Abs sep = text_position(page, "SEP")->y;
  Abs x = text_position(page, "X")->y;
  Abs y = text_position(page, "Y")->y;
  // Baselines sit at the bottom of their lines, so from one to the next it is one gap and one full
  // entry line. The same holds from the separator to the first entry.
  EXPECT_TRUE((y - x).approx_eq(gap + line));
  EXPECT_TRUE((x - sep).approx_eq(gap + line));
  // The last entry ends at the foot of the page, the separator is 1em below the content frame.
  EXPECT_TRUE(y.approx_eq(Abs::pt(200)));
  Abs separator_line = line_height("SEP");
  // Counted up from the foot of the page: two entries with a gap before each, the separator's
  // line, and 1em of clearance, which is 11pt.
  Abs content_bottom = Abs::pt(200) - (Abs::pt(11) + separator_line + (gap + line) * 2.0);
  // The separator's baseline less its line height is its top edge, which must lie that clearance
  // below the content.
  EXPECT_TRUE((sep - separator_line).approx_eq(content_bottom + Abs::pt(11)));
}

TEST(Footnotes, OnlyThePageFlowPlacesEntries) {
  const char* kCases[] = {
      "#block[A#footnote[X]]",                             // inside a block's own flow
      "A#footnote[X] <note>\n\nB#footnote(<note>)",  // a reference adds no entry
  };
  int index = 0;
  for (const char* markup : kCases) {
    SCOPED_TRACE(markup);
    DocumentRun run("/footnotes/once" + std::to_string(index++) + ".rnl", footnote_page(200) + markup);
    SourceResult<PagedDocument> document = run.create();
    ASSERT_TRUE(document.is_ok()) << document.error()[0].message.str();
    const Frame& page = document.value().pages[0].frame;
    // The block's own flow has to leave its footnote to the page. If both placed it, the entry and
    // its separator would be counted twice.
    EXPECT_EQ(layout_test::text_count(page, "X"), 1u);
    EXPECT_EQ(layout_test::text_count(page, "SEP"), 1u);
  }
}

TEST(Footnotes, ATallEntryGoesOnUnderItsOwnSeparator) {
  std::string entry;
  for (int i = 1; i <= 12; i++) entry += (i > 1 ? " \\ L" : "L") + std::to_string(i);
  DocumentRun run("/footnotes/tall.rnl", footnote_page(100) + "A#footnote[" + entry + "]");
  SourceResult<PagedDocument> document = run.create();
  ASSERT_TRUE(document.is_ok()) << document.error()[0].message.str();
  const PagedDocument& doc = document.value();
  ASSERT_GE(doc.pages.size(), 2u);
  // L12 is expected on the last page, however many there are, so no empty page may follow the end
  // of the entry.
  EXPECT_EQ(pages_of(doc, {"A", "L1", "L12"}), (std::vector<size_t>{1, 1, doc.pages.size()}));
  // Each page the entry goes on to repeats the separator exactly once.
  for (const Page& page : doc.pages) EXPECT_EQ(layout_test::text_count(page.frame, "SEP"), 1u);
}

TEST(Footnotes, AnEntryThatCannotStartTakesItsLineAlong) {
  // The block leaves 20pt, enough for the line but not for the separator and the first line of the
  // entry as well. The line moves along, so the reference and its entry stay on one page.
  DocumentRun run("/footnotes/move.rnl", footnote_page(100) + "#block(height: 80pt)\nA#footnote[X]");
  SourceResult<PagedDocument> document = run.create();
  ASSERT_TRUE(document.is_ok()) << document.error()[0].message.str();
  EXPECT_EQ(pages_of(document.value(), {"A", "X"}), (std::vector<size_t>{2, 2}));
}

TEST(Footnotes, AnEntryThatNeverFitsStillEnds) {
  // An unbreakable entry of 300pt fits no page of 100pt. Moving it on forever would never end, so
  // it has to be set once although it overflows. The text does not wait for it: both paragraphs
  // stay on the first page.
  DocumentRun run("/footnotes/never.rnl",
                  footnote_page(100) + "A#footnote[#block(height: 300pt, breakable: false)[Huge]]\n\nB");
  SourceResult<PagedDocument> document = run.create();
  ASSERT_TRUE(document.is_ok()) << document.error()[0].message.str();
  EXPECT_EQ(layout_test::text_count(document.value().pages.back().frame, "Huge"), 1u);
  EXPECT_EQ(pages_of(document.value(), {"A", "B"}), (std::vector<size_t>{1, 1}));
}

}  // namespace runel::compose_test

namespace runel::compose_test {

// The callback is a plain function and can hold no state of its own, so its calls are counted
// here. The test sets the count to 0 before it runs.
size_t& block_layouts() {
  static size_t count = 0;
  return count;
}

SourceResult<Frame> counted_body(const Content&, Engine&, Locator, StyleChain, LayoutRegion) {
  block_layouts()++;
  // A fixed size whatever the region is, so a relayout with less room has no reason to expect
  // another frame.
  return Frame::soft(pt(10, 10));
}

TEST(Compose, ARelayoutLaysNoCachedBlockOutAgain) {
  DocumentRun run("/compose/cached.rnl", "#place(top, float: true, block(height: 20pt)[F])\n");
  Content block =
      pack(BlockElem::with_body(BlockElem{}, BlockBody(BlockSingleCallback{Content::empty(), counted_body})));
  // The block stands before the float, so it is already laid out when the float turns up and the
  // column starts over.
  Content content = block + run.content();
  // An unbreakable block is laid out in the column's full size, which the float leaves alone.
  Styles styles;
  styles.push(BlockElem::set_breakable(false));
  block_layouts() = 0;
  SourceResult<Fragment> fragment =
      flow::layout_fragment(run.engine(), content, Locator::root(), StyleChain(styles), regions_of(pt(200, 200)));
  ASSERT_TRUE(fragment.is_ok()) << fragment.error()[0].message.str();
  // The float came after the block and made the column be laid out again.
  EXPECT_TRUE(text_position(fragment.value().frames()[0], "F"));
  // The column is laid out twice but the block once: the second pass has to reuse the frame of the
  // first.
  EXPECT_EQ(block_layouts(), 1u);
}

}  // namespace runel::compose_test
