// The list and enumeration layouts: markers by depth, numbers, the marker column beside the
// bodies, marker placement, and inputs at the edges.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "element_run.h"
#include "runel/layout/lists.h"
#include "runel/layout/pages.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/model/enum.gen.h"
#include "runel/library/gen/model/list.gen.h"
#include "runel/library/gen/text/text.gen.h"
#include "runel/library/layout/frame.h"
#include "runel/library/text/text_item.h"
#include "runel/test_support/document_run.h"
#include "runel/timing/timing.h"

namespace runel::lists_test {

using layout_test::ElementRun;
using layout_test::near;
using layout_test::pt;

// One text item and its offset from the top left of the frame that was handed to `texts`, with the
// offsets of the enclosing groups added in.
struct Placed {
  std::string text;
  Point at;
};

// Walks the frame depth first and adds each entry's offset to the origin of its group. A group at
// (10, 5) holding text at (3, 8) gives (13, 13). Group transforms are not applied, so the
// positions only mean something for content that is neither rotated nor scaled. Shapes are passed
// over, which is why tests that draw rectangles count fewer texts than items.
void collect(const Frame& frame, Point origin, std::vector<Placed>& out) {
  for (const FrameEntry& entry : frame.items()) {
    Point at(origin.x + entry.first.x, origin.y + entry.first.y);
    if (entry.second.kind() == FrameItem::Kind::Text) {
      out.push_back({entry.second.as_text()->text.str(), at});
    }
    if (const GroupItem* group = entry.second.as_group()) collect(group->frame, at, out);
  }
}

// Text items with their position in the frame, in drawing order.
std::vector<Placed> texts(const Frame& frame) {
  std::vector<Placed> out;
  collect(frame, Point(), out);
  return out;
}

// Joins the texts of all frames, so a test that only cares about order reads the same whether or
// not the list broke across regions.
std::vector<std::string> texts_of(const Fragment& fragment) {
  std::vector<std::string> out;
  for (const Frame& frame : fragment.frames()) {
    for (const Placed& placed : texts(frame)) out.push_back(placed.text);
  }
  return out;
}

// Every frame's size is a finite, non-negative length.
void expect_sane(const Frame& frame) {
  EXPECT_TRUE(frame.width().is_finite() && frame.height().is_finite()) << frame.debug();
  EXPECT_GE(frame.width(), Abs::zero());
  EXPECT_GE(frame.height(), Abs::zero());
  for (const FrameEntry& entry : frame.items()) {
    // Positions may be negative, as a negative indent can produce, so only NaN is refused here,
    // while the sizes above must be finite and at least zero.
    EXPECT_FALSE(std::isnan(entry.first.x.to_raw()) || std::isnan(entry.first.y.to_raw()));
    if (const GroupItem* group = entry.second.as_group()) expect_sane(group->frame);
  }
}

TEST(ListLayout, MarkersFollowTheNestingDepth) {
  struct Case {
    const char* markup;
    uint64_t depth;
    std::vector<std::string> texts;
  };
  // A tuple of markers is indexed by the depth modulo its length: depth 5 with two markers gives 5
  // % 2 = 1, so "b", and depth 3 with the three defaults gives 0, so "•". A marker function
  // receives the depth itself, unwrapped.
  const Case cases[] = {
      {"#list[x]", 0, {"•", "x"}},
      {"#list[x]", 3, {"•", "x"}},  // the three default markers come round again
      {"#list[x]", 2, {"–", "x"}},
      {"#list(marker: ([a], [b]))[x]", 5, {"b", "x"}},
      {"#list(marker: d => str(d))[x]", 0, {"0", "x"}},
      {"#list(marker: d => str(d))[x]", 4, {"4", "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup + std::string(" at depth ") + std::to_string(c.depth));
    ElementRun run(c.markup);
    // Depth 0 is left unset, so those cases also check that a list without the style counts as
    // outermost.
    if (c.depth > 0) run.style(ListElem::set_depth(Depth{c.depth}));
    SourceResult<Fragment> fragment = run.lay_out(layout_list, pt(200, 200));
    ASSERT_TRUE(fragment.is_ok()) << layout_test::message(fragment);
    EXPECT_EQ(texts_of(fragment.value()), c.texts);
  }
}

// No depth is styled here: each list has to raise it for its own bodies. A marker is drawn before
// its body, and the body's own text before the list nested in it, which gives the alternating
// order expected below.
TEST(ListLayout, NestedListsReadTheirDepth) {
  ElementRun run("#list[a #list[b #list[c]]]");
  SourceResult<Fragment> fragment = run.lay_out(layout_list, pt(200, 200));
  ASSERT_TRUE(fragment.is_ok()) << layout_test::message(fragment);
  EXPECT_EQ(texts_of(fragment.value()), (std::vector<std::string>{"•", "a", "‣", "b", "–", "c"}));
}

TEST(ListLayout, EnumerationsNumberTheirItems) {
  struct Case {
    const char* markup;
    std::vector<std::string> numbers;
  };
  // Without a start, a reversed enumeration begins at its item count, here 3. With `start: 1` the
  // three items would run 1, 0, -1, but the numbers are unsigned, hence the second zero.
  const Case cases[] = {
      {"#enum[x][x][x]", {"1.", "2.", "3."}},
      {"#enum(reversed: true)[x][x][x]", {"3.", "2.", "1."}},
      // Reversed counts stop at zero.
      {"#enum(reversed: true, start: 1)[x][x][x]", {"1.", "0.", "0."}},
      // An explicit number restarts the count.
      {"#enum(enum.item(7)[x], [x], [x])", {"7.", "8.", "9."}},
      {"#enum(numbering: n => [(#n)])[x][x]", {"(1)", "(2)"}},
      // A full enumeration shows its parents' numbers, one that is not full only its own level.
      {"#enum(full: true, [x], [x #enum(full: true)[x][x]])", {"1.", "2.", "2.1.", "2.2."}},
      {"#enum(numbering: \"1.a.\", [x #enum(numbering: \"1.a.\")[x][x]])", {"1.", "a.", "b."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    ElementRun run(c.markup);
    SourceResult<Fragment> fragment = run.lay_out(layout_enum, pt(300, 300));
    ASSERT_TRUE(fragment.is_ok()) << layout_test::message(fragment);
    std::vector<std::string> numbers;
    for (const std::string& text : texts_of(fragment.value())) {
      // Numbers are told from bodies by text alone, so each item in the cases must have exactly
      // "x" as its body; other text would be taken for a number.
      if (text != "x") numbers.push_back(text);
    }
    EXPECT_EQ(numbers, c.numbers);
  }
}

TEST(ListLayout, TheLargestStartSaturates) {
  ElementRun run("#enum[x][x]");
  // The largest 64-bit value is 18446744073709551615. Adding one for the second item would wrap to
  // 0, so the count has to stay put and both items show the same number.
  run.style(EnumElem::set_start(Smart<uint64_t>::custom(UINT64_MAX)));
  SourceResult<Fragment> fragment = run.lay_out(layout_enum, pt(300, 300));
  ASSERT_TRUE(fragment.is_ok()) << layout_test::message(fragment);
  EXPECT_EQ(texts_of(fragment.value()),
            (std::vector<std::string>{"18446744073709551615.", "x", "18446744073709551615.", "x"}));
}

TEST(ListLayout, FailingMarkersAndNumberingsFailTheList) {
  const char* cases[] = {
      "#list(marker: d => panic(\"no marker\"))[x]",
      "#enum(numbering: n => panic(\"no number\"))[x]",
  };
  for (const char* markup : cases) {
    SCOPED_TRACE(markup);
    ElementRun run(markup);
    // The markup's prefix picks the layout function, so a new case must begin with "#list" or be
    // an enumeration.
    SourceResult<Fragment> fragment =
        run.lay_out(std::string(markup).starts_with("#list") ? layout_list : layout_enum, pt(200, 200));
    ASSERT_TRUE(fragment.is_err());
    // Matching the panic's wording shows that the error comes from the user's function and not
    // from some other failure on the way.
    EXPECT_NE(layout_test::message(fragment).find("panicked"), std::string::npos) << layout_test::message(fragment);
  }
}

TEST(ListLayout, MarkerColumnSitsBesideTheBodies) {
  // The bodies start after the indent, the 10pt marker column and the body indent.
  ElementRun run(
      "#list(indent: 3pt, body-indent: 5pt, marker: rect(width: 10pt, height: 2pt), [x], "
      "rect(width: 40pt, height: 5pt))");
  // With an infinite width and no expansion there is nothing to fill, so the frame's width comes
  // from its content alone.
  SourceResult<Fragment> unbounded = run.lay_out(layout_list, Size(Abs::inf(), Abs::pt(200)));
  ASSERT_TRUE(unbounded.is_ok()) << layout_test::message(unbounded);
  ASSERT_EQ(unbounded.value().frames().size(), 1u);
  // Shrink-wrapped: the items as wide as the widest body plus indent, marker column and body indent.
  EXPECT_TRUE(near(unbounded.value().frames()[0].width(), Abs::pt(40 + 3 + 10 + 5)));
  // The marker and the second body are rectangles, so "x" is the only text collected.
  std::vector<Placed> shown = texts(unbounded.value().frames()[0]);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(near(shown[0].at.x, Abs::pt(3 + 10 + 5)));

  // The same list expanded horizontally takes the region's full 200pt instead of the 58pt it
  // needs.
  SourceResult<Fragment> expanded = run.lay_out(layout_list, pt(200, 200), {}, Axes<bool>(true, false));
  ASSERT_TRUE(expanded.is_ok()) << layout_test::message(expanded);
  EXPECT_TRUE(near(expanded.value().frames()[0].width(), Abs::pt(200)));
}

TEST(ListLayout, RightToLeftListsPutTheMarkersOnTheRight) {
  ElementRun run("#list(indent: 4pt)[x]");
  run.style(TextElem::set_dir(TextDir{Smart<Dir>::custom(Dir::RTL)}));
  // Expansion matters here: a shrink-wrapped frame would be far narrower than the 180pt checked
  // below. The indent counts from the right, so the marker column ends at 200 - 4 = 196pt.
  SourceResult<Fragment> fragment = run.lay_out(layout_list, pt(200, 200), {}, Axes<bool>(true, false));
  ASSERT_TRUE(fragment.is_ok()) << layout_test::message(fragment);
  std::vector<Placed> shown = texts(fragment.value().frames()[0]);
  // The marker still comes first in drawing order, although it now lies to the right of the body.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "•");
  EXPECT_GT(shown[0].at.x, shown[1].at.x);
  EXPECT_GT(shown[0].at.x, Abs::pt(180));
}

TEST(ListLayout, MarkersGoWithTheBodysFirstContent) {
  struct Case {
    const char* markup;
    Size region;
    // Heights of the regions after the first. The list's backing array lives as long as `cases`
    // because the braces initialize an aggregate; giving `Case` a constructor would end that and
    // leave the member dangling.
    std::initializer_list<double> backlog;
    size_t marker_frame;
  };
  const Case cases[] = {
      // The body's block does not fit the first region: the marker moves on with it.
      {"#list(block(height: 50pt, breakable: false)[b])", pt(200, 20), {200}, 1},
      {"#list[b]", pt(200, 20), {200}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    ElementRun run(c.markup);
    SourceResult<Fragment> fragment = run.lay_out(layout_list, c.region, c.backlog);
    ASSERT_TRUE(fragment.is_ok()) << layout_test::message(fragment);
    const std::vector<Frame>& frames = fragment.value().frames();
    // Guards the indexing below. In the first case the 50pt block cannot go into 20pt, so the
    // marker is looked for in frame 1, the 200pt region.
    ASSERT_GT(frames.size(), c.marker_frame);
    std::vector<Placed> shown = texts(frames[c.marker_frame]);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0].text, "•");
  }
}

TEST(ListLayout, MarkersAlignWithTheBody) {
  // Without a vertical part the marker shares the first line's baseline.
  ElementRun plain("#list(marker: text(size: 30pt)[M])[b]");
  SourceResult<Fragment> fragment = plain.lay_out(layout_list, pt(200, 200));
  ASSERT_TRUE(fragment.is_ok()) << layout_test::message(fragment);
  std::vector<Placed> shown = texts(fragment.value().frames()[0]);
  ASSERT_EQ(shown.size(), 2u);
  // A text item's y is its baseline, so equal values mean a shared baseline even though the marker
  // is set at 30pt.
  EXPECT_TRUE(near(shown[0].at.y, shown[1].at.y)) << fragment.value().frames()[0].debug();

  // With one, the marker is aligned within the body's height.
  ElementRun bottom("#list(marker-align: right + bottom, rect(width: 10pt, height: 40pt))");
  fragment = bottom.lay_out(layout_list, pt(200, 200));
  ASSERT_TRUE(fragment.is_ok()) << layout_test::message(fragment);
  shown = texts(fragment.value().frames()[0]);
  ASSERT_EQ(shown.size(), 1u);
  // The body is 40pt high, so a baseline below 30pt puts the marker in its bottom quarter.
  EXPECT_GT(shown[0].at.y, Abs::pt(30));
}

TEST(ListLayout, OversizedInputsLeaveSaneFrames) {
  // The first three ask for more than the 100pt region: an indent of 500pt leaves 100 - 500 =
  // -400pt for the body, and no such width may reach a frame. The negative indent goes the other
  // way and leaves more room than the region has.
  const char* cases[] = {
      "#list(indent: 500pt)[x]",
      "#list(body-indent: 500pt)[x]",
      "#list(marker: rect(width: 500pt))[x]",
      "#enum(indent: -50pt)[x]",
      // An item that never fits is placed all the same.
      "#list(block(height: 500pt, breakable: false))",
  };
  for (const char* markup : cases) {
    SCOPED_TRACE(markup);
    ElementRun run(markup);
    SourceResult<Fragment> fragment =
        run.lay_out(std::string(markup).starts_with("#list") ? layout_list : layout_enum, pt(100, 100), {100});
    ASSERT_TRUE(fragment.is_ok()) << layout_test::message(fragment);
    for (const Frame& frame : fragment.value().frames()) expect_sane(frame);
  }
}

TEST(ListLayout, FirstParagraphsInListsGetNoFirstLineIndent) {
  // Where "x" starts, with and without a first-line indent that asks for every paragraph.
  auto x_of = [](const std::string& markup, bool indent) -> double {
    std::string source = indent ? "#set par(first-line-indent: (amount: 20pt, all: true))\n" + markup : markup;
    test_support::DocumentRun run("/lists/indent.rnl", source);
    SourceResult<PagedDocument> document = run.create();
    // NAN stands for a failed run or a missing "x". It compares false with everything, so the
    // EXPECT_NEAR below fails instead of matching two failures with each other.
    if (!document.is_ok()) return NAN;
    for (const Placed& placed : texts(document.value().pages[0].frame)) {
      if (placed.text == "x") return placed.at.x.to_pt();
    }
    return NAN;
  };
  // The control: an ordinary paragraph does move by 20pt. Without it, the list checks would also
  // pass if the set rule had no effect at all.
  EXPECT_NEAR(x_of("x", true) - x_of("x", false), 20.0, 0.01);
  for (const char* markup : {"- x", "+ x", "/ x: y", "- a\n  - x"}) {
    SCOPED_TRACE(markup);
    EXPECT_NEAR(x_of(markup, true), x_of(markup, false), 0.01);
  }
}

// Released from the outside in, so that dropping the chain costs no stack.
void release_nested(Content content) {
  std::vector<Content> chain;
  while (content.is<ListElem>() && !unpack<ListElem>(content).children.empty()) {
    Content inner = unpack<ListElem>(content).children[0].get().body;
    chain.push_back(std::move(content));
    content = std::move(inner);
  }
  while (!chain.empty()) chain.pop_back();
}

// Each level realizes the list's rule on top of the layout levels below it, so the rule depth
// limit, the lower of the two, is the one met.
TEST(ListLayout, DeepNestingStopsAtTheDepthLimit) {
  // The source stays empty because only the engine is used; the content is built by hand, so
  // neither parsing nor evaluation meets the nesting.
  test_support::DocumentRun run("/lists/deep.rnl", "");
  Content content = TextElem::packed(Str("deep"));
  // Built from the inside out in a loop, each pass wrapping the previous content as the single
  // item of a new list.
  for (int i = 0; i < 10000; i++) {
    ListElem list;
    list.children.push_back(*Packed<ListItem>::from(pack(ListItem{std::move(content)})));
    content = pack(std::move(list));
  }
  std::string message;
  {
    Content document = content;
    SourceResult<PagedDocument> result = runel::create(run.engine(), document, StyleChain());
    ASSERT_FALSE(result.is_ok());
    message = result.error()[0].message.str();
  }
  // The exact text matters, since the layout depth limit reports a different message.
  EXPECT_EQ(message, "maximum show rule depth exceeded");
  release_nested(std::move(content));
}

TEST(ListLayout, LayoutsOpenTheirTimingScopes) {
  test_support::DocumentRun run("/lists/timing.rnl", "- a\n- b\n\n+ c");
  // Discards events recorded earlier, so that only this run's scopes are counted.
  timing_events_take();
  set_timing_enabled(true);
  SourceResult<PagedDocument> document = run.create();
  // Switched off before the assertion, which returns from the test on failure and would otherwise
  // leave timing on for later tests.
  set_timing_enabled(false);
  ASSERT_TRUE(document.is_ok());
  // A set, because a scope opens once per list or item and only its presence is checked.
  std::set<std::string> names;
  for (const TimingEvent& event : timing_events_take()) names.insert(event.name);
  for (const char* name : {"layout_list", "layout_enum", "layout_items", "layout_item"}) EXPECT_TRUE(names.count(name)) << name;
}

}  // namespace runel::lists_test
