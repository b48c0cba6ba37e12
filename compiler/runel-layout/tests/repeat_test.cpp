// The repeat layout: how many copies fit, how the rest of the width is spread or aligned, and the
// bounds on size and count.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "element_run.h"
#include "runel/layout/repeat.h"
#include "runel/library/gen/layout/align.gen.h"
#include "runel/library/layout/align.h"

namespace runel::repeat_test {

using layout_test::ElementRun;
using layout_test::near;
using layout_test::pt;

// The x of each item the frame holds, a group counting as one.
std::vector<double> item_xs(const Frame& frame) {
  std::vector<double> xs;
  for (const FrameEntry& entry : frame.items()) xs.push_back(entry.first.x.to_pt());
  return xs;
}

TEST(Repeat, FitsCopiesIntoTheWidth) {
  struct Case {
    const char* markup;
    std::optional<HAlignment> align;
    double width;
    std::vector<double> xs;
  };
  const Case kCases[] = {
      // 9 copies of 10pt leave 5pt, spread as 0.625pt over the 8 gaps.
      {"#repeat(rect(width: 10pt, height: 5pt))", std::nullopt, 95,
       {0, 10.625, 21.25, 31.875, 42.5, 53.125, 63.75, 74.375, 85}},
      {"#repeat(justify: false, rect(width: 10pt, height: 5pt))", HAlignment::Center, 95,
       {2.5, 12.5, 22.5, 32.5, 42.5, 52.5, 62.5, 72.5, 82.5}},
      {"#repeat(gap: 5pt, rect(width: 10pt, height: 5pt))", std::nullopt, 40, {0, 15, 30}},
      // A single copy follows the alignment even when justified.
      {"#repeat(rect(width: 10pt, height: 5pt))", HAlignment::Right, 15, {5}},
      {"#repeat(rect(width: 20pt, height: 5pt))", std::nullopt, 20, {0}},
      // Wider than the region: no copy, the frame still the region's width and the body's height.
      {"#repeat(rect(width: 30pt, height: 5pt))", std::nullopt, 20, {}},
      {"#repeat(box(width: 30pt, height: 5pt))", std::nullopt, 20, {}},
      {"#repeat(block(width: 30pt, height: 5pt))", std::nullopt, 20, {}},
  };
  for (const Case& c : kCases) {
    ElementRun run(c.markup);
    if (c.align) run.style(AlignElem::set_alignment(Alignment(*c.align)));
    SourceResult<Frame> frame = run.lay_out(layout_repeat, pt(c.width, 100));
    ASSERT_TRUE(frame.is_ok()) << c.markup << ": " << layout_test::message(frame);
    EXPECT_TRUE(near(frame.value().size(), pt(c.width, 5))) << c.markup;
    std::vector<double> xs = item_xs(frame.value());
    ASSERT_EQ(xs.size(), c.xs.size()) << c.markup;
    for (size_t i = 0; i < xs.size(); i++) EXPECT_NEAR(xs[i], c.xs[i], 1e-6) << c.markup << " #" << i;
  }
}

// The paragraph never grows past its region, so a word wider than the region hides in a piece
// exactly as wide; it still fits no copy, while text a little narrower fits one.
TEST(Repeat, PlacesNoCopyOfTextWiderThanTheRegion) {
  ElementRun run("#repeat[Wide]");
  SourceResult<Frame> narrow = run.lay_out(layout_repeat, pt(10, 100));
  ASSERT_TRUE(narrow.is_ok()) << layout_test::message(narrow);
  EXPECT_TRUE(narrow.value().items().empty());
  EXPECT_EQ(narrow.value().width(), Abs::pt(10));
  EXPECT_GT(narrow.value().height(), Abs::zero());

  SourceResult<Frame> wide = run.lay_out(layout_repeat, pt(30, 100));
  ASSERT_TRUE(wide.is_ok()) << layout_test::message(wide);
  EXPECT_EQ(wide.value().items().size(), 1u);
  EXPECT_EQ(wide.value().height(), narrow.value().height());
}

TEST(Repeat, PlacesAtMostAThousandCopiesOfOneBody) {
  ElementRun run("#repeat(rect(width: 0.1pt, height: 5pt))");
  SourceResult<Frame> frame = run.lay_out(layout_repeat, pt(500, 100));
  ASSERT_TRUE(frame.is_ok()) << layout_test::message(frame);
  EXPECT_EQ(frame.value().items().size(), 1000u);
}

TEST(Repeat, NeedsAFiniteWidthAndABodyOfWidth) {
  ElementRun run("#repeat(rect(width: 10pt, height: 5pt))");
  EXPECT_EQ(layout_test::message(run.lay_out(layout_repeat, Size(Abs::inf(), Abs::pt(100)))),
            "repeat with no size restrictions");
  ElementRun empty("#repeat(h(0pt))");
  SourceResult<Frame> frame = empty.lay_out(layout_repeat, pt(100, 100));
  ASSERT_TRUE(frame.is_ok()) << layout_test::message(frame);
  EXPECT_TRUE(frame.value().items().empty());
}

// A fill laid out again alike shares the items of the last; any other width, body or alignment
// makes its own.
TEST(Repeat, SharesTheItemsOfAFillLaidOutAlike) {
  ElementRun dots("#repeat(rect(width: 10pt, height: 5pt))");
  SourceResult<Frame> first = dots.lay_out(layout_repeat, pt(95, 100));
  SourceResult<Frame> again = dots.lay_out(layout_repeat, pt(95, 100));
  SourceResult<Frame> narrower = dots.lay_out(layout_repeat, pt(45, 100));
  ElementRun wider("#repeat(rect(width: 11pt, height: 5pt))");
  SourceResult<Frame> other_body = wider.lay_out(layout_repeat, pt(95, 100));
  ElementRun centred("#repeat(justify: false, rect(width: 10pt, height: 5pt))");
  SourceResult<Frame> left = centred.lay_out(layout_repeat, pt(95, 100));
  centred.style(AlignElem::set_alignment(Alignment(HAlignment::Center)));
  SourceResult<Frame> centre = centred.lay_out(layout_repeat, pt(95, 100));
  for (const SourceResult<Frame>* frame : {&first, &again, &narrower, &other_body, &left, &centre}) {
    ASSERT_TRUE(frame->is_ok()) << layout_test::message(*frame);
  }
  EXPECT_TRUE(again.value().shares_items_with(first.value()));
  EXPECT_FALSE(narrower.value().shares_items_with(first.value()));
  EXPECT_FALSE(other_body.value().shares_items_with(first.value()));
  EXPECT_FALSE(centre.value().shares_items_with(left.value()));
  ASSERT_EQ(item_xs(narrower.value()).size(), 4u);
  EXPECT_NEAR(item_xs(narrower.value()).back(), 35, 1e-9);
  EXPECT_EQ(item_xs(other_body.value()).size(), 8u);
  EXPECT_NEAR(item_xs(left.value()).front(), 0, 1e-9);
  EXPECT_NEAR(item_xs(centre.value()).front(), 2.5, 1e-9);
}

}  // namespace runel::repeat_test
