// Blocks: their size with insets, the regions a breakable block gives its body, the frames it
// returns, its background, clip and label.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "document_fixture.h"
#include "runel/layout/block.h"
#include "runel/layout/flow.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/visualize/curve.h"
#include "runel/library/visualize/shape.h"
#include "runel/test_support/frame_dump.h"
#include "runel/timing/timing.h"

namespace runel::block_test {

using test_support::DocumentRun;

Size pt(double w, double h) { return Size(Abs::pt(w), Abs::pt(h)); }
Length len(double v) { return Length(Abs::pt(v)); }

// The regions each call of the recording body was given.
struct Seen {
  Size size;
  // The height that ratios refer to, where the size holds what is left in the first region.
  Abs full;
  Axes<bool> expand;
  // An owned copy, since the regions only refer to their backlog and the test looks at it after
  // the layout has returned.
  std::vector<Abs> backlog;
};
// One list is shared by the whole test program, so a test clears it before it counts calls.
std::vector<Seen>& seen() {
  static std::vector<Seen> calls;
  return calls;
}

// Serves as the body of a block: it notes the regions it was given and answers with empty frames,
// so the test sees what the block computed without laying out any content.
SourceResult<Fragment> recording_body(const Content&, Engine&, Locator, StyleChain, Regions regions) {
  seen().push_back(Seen{regions.size, regions.full, regions.expand,
                        std::vector<Abs>(regions.backlog.begin(), regions.backlog.end())});
  std::vector<Frame> frames;
  // The first region is not part of the backlog, hence `<=`: a backlog of two heights gives three
  // frames.
  for (size_t i = 0; i <= regions.backlog.size(); i++) frames.push_back(Frame::soft(Size()));
  return Fragment(std::move(frames));
}

// An empty optional makes a block with no body at all, which differs from a body with empty
// content.
Content block_with(std::optional<BlockBody> body) { return pack(BlockElem::with_body(BlockElem{}, std::move(body))); }

// A block laid out directly under the styles, with `body_markup` as the content body.
class BlockRun {
 public:
  BlockRun(std::string_view path, std::string body_markup) : m_run(path, std::move(body_markup)) {}

  Styles& styles() { return m_styles; }
  Content content_block() { return block_with(BlockBody(m_run.content())); }

  SourceResult<Fragment> breakable(const Content& block, Regions regions) {
    // The chain is built anew at each call, so styles pushed between two calls count in the
    // second.
    return layout_breakable_block(block, m_run.engine(), Locator::root(), StyleChain(m_styles), regions);
  }
  SourceResult<Frame> unbreakable(const Content& block, SingleRegion region) {
    return layout_unbreakable_block(block, m_run.engine(), Locator::root(), StyleChain(m_styles), region);
  }

 private:
  DocumentRun m_run;
  Styles m_styles;
};

std::vector<double> heights(const Fragment& fragment) {
  std::vector<double> out;
  for (const Frame& frame : fragment.frames()) out.push_back(frame.height().to_pt());
  return out;
}

// A given width or height is the outer size, with the inset inside it. Without one the inset alone
// makes the size: 5pt on each side gives 10pt by 10pt.
TEST(Block, AnExplicitSizeIncludesTheInset) {
  struct Case {
    const char* name;
    // An empty width or height leaves the style unset, so the block falls back to its default
    // instead of a value given here.
    std::optional<Smart<Rel<Length>>> width;
    std::optional<Sizing> height;
    Sides<std::optional<Rel<Length>>> inset;
    Size expected;
  };
  const auto five = Sides<std::optional<Rel<Length>>>::splat(Rel<Length>(len(5)));
  const Case kCases[] = {
      {"no body and an inset", std::nullopt, std::nullopt, five, pt(10, 10)},
      {"a width and an inset", Smart<Rel<Length>>::custom(Rel<Length>(len(100))), std::nullopt, five, pt(100, 10)},
      {"half the region's height", std::nullopt, Sizing(Rel<Length>(Ratio(0.5))), {}, pt(0, 100)},
      {"a fraction takes the region", std::nullopt, Sizing(Fr(1)), {}, pt(0, 200)},
      // Ratios of 100% or more on an axis are dropped there; the block keeps its width.
      {"insets reaching 100%", Smart<Rel<Length>>::custom(Rel<Length>(len(100))), std::nullopt,
       Sides<std::optional<Rel<Length>>>(Rel<Length>(Ratio(0.6)), std::nullopt, Rel<Length>(Ratio(0.6), len(2)),
                                         std::nullopt),
       pt(100, 0)},
  };
  int index = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case gets a path of its own, so no two cases share a source.
    BlockRun run("/block/size" + std::to_string(index++) + ".rnl", "");
    if (c.width) run.styles().push(BlockElem::set_width(*c.width));
    if (c.height) run.styles().push(BlockElem::set_height(*c.height));
    run.styles().push(BlockElem::set_inset(c.inset));
    // The region does not expand, so its width of 300pt shows up in no expected size. Half the
    // height is 0.5 * 200pt = 100pt, while the fraction takes all 200pt.
    SourceResult<Frame> frame = run.unbreakable(block_with(std::nullopt), SingleRegion{pt(300, 200), Axes<bool>::splat(false)});
    // The streamed text is evaluated only when the check fails, so a successful result is not
    // asked for its error.
    ASSERT_TRUE(frame.is_ok()) << frame.error()[0].message.str();
    EXPECT_TRUE(frame.value().width().approx_eq(c.expected.x)) << frame.value().width().to_pt();
    EXPECT_TRUE(frame.value().height().approx_eq(c.expected.y)) << frame.value().height().to_pt();
    EXPECT_EQ(frame.value().kind(), FrameKind::Hard);
  }
}

TEST(Block, ARelativeInsetOfAnInfiniteWidthTakesOnlyItsAbsolutePart) {
  const auto inset = Sides<Rel<Abs>>::splat(Rel<Abs>(Ratio(0.1), Abs::pt(5)));
  // Each side takes 10% and 5pt. The height loses 2 * (10pt + 5pt) = 30pt and keeps 70pt, while
  // the width stays infinite.
  Size shrunk = shrink_by_inset(Size(Abs::inf(), Abs::pt(100)), inset);
  EXPECT_FALSE(shrunk.x.is_finite());
  EXPECT_TRUE(shrunk.y.approx_eq(Abs::pt(70)));
  // Laid out there, the body keeps its width and the block adds the absolute parts.
  BlockRun run("/block/infinite.rnl", "#block(width: 40pt, height: 10pt)");
  // The sides go left, top, right, bottom, so the width loses 10% and 10pt in total and the height
  // nothing.
  run.styles().push(BlockElem::set_inset(
      Sides<std::optional<Rel<Length>>>(Rel<Length>(Ratio(0.1), len(5)), std::nullopt, Rel<Length>(len(5)), std::nullopt)));
  SourceResult<Frame> frame = run.unbreakable(run.content_block(), SingleRegion{Size(Abs::inf(), Abs::pt(100)), Axes<bool>::splat(false)});
  ASSERT_TRUE(frame.is_ok()) << frame.error()[0].message.str();
  EXPECT_TRUE(frame.value().width().is_finite());
  // Growing back is the inverse of shrinking: (40 + 10) / 0.9.
  EXPECT_TRUE(frame.value().width().approx_eq(Abs::pt(50.0 / 0.9))) << frame.value().width().to_pt();
}

// A recording body shows the regions the block derives from its height. In these cases the width
// passes through unchanged and the body is told to expand vertically but not horizontally.
TEST(Block, ABreakableBlockGivesItsBodyTheRegionsOfItsHeight) {
  struct Case {
    const char* name;
    Sizing height;
    Regions regions;
    Seen expected;
  };
  // Has to outlive the cases, whose regions only refer to these heights.
  const std::vector<Abs> five_hundred = {Abs::pt(500)};
  // In the second case the first region takes 100pt of the 300pt and the next one the remaining
  // 200pt, while the full height stays 300pt. In the third no region follows, so the whole 300pt
  // go to the first although it has just 100pt. A height of -5pt is passed on as it is and leaves
  // no backlog.
  const Case kCases[] = {
      {"half of a full height of 200pt", Sizing(Rel<Length>(Ratio(0.5))),
       Regions{pt(100, 150), Abs::pt(200), Axes<bool>::splat(false), {}, std::nullopt},
       Seen{pt(100, 100), Abs::pt(100), Axes<bool>(false, true), {}}},
      {"300pt in 100pt before 500pt", Sizing(Rel<Length>(len(300))),
       Regions{pt(100, 100), Abs::pt(100), Axes<bool>::splat(false), five_hundred, Abs::pt(700)},
       Seen{pt(100, 100), Abs::pt(300), Axes<bool>(false, true), {Abs::pt(200)}}},
      {"300pt in 100pt that cannot break", Sizing(Rel<Length>(len(300))),
       Regions{pt(100, 100), Abs::pt(100), Axes<bool>::splat(false), {}, std::nullopt},
       Seen{pt(100, 300), Abs::pt(300), Axes<bool>(false, true), {}}},
      {"no height at all", Sizing(Rel<Length>(len(-5))),
       Regions{pt(100, 100), Abs::pt(100), Axes<bool>::splat(false), five_hundred, std::nullopt},
       Seen{pt(100, -5), Abs::pt(-5), Axes<bool>(false, true), {}}},
      {"a fraction takes the regions and expands", Sizing(Fr(1)),
       Regions{pt(100, 100), Abs::pt(100), Axes<bool>::splat(false), five_hundred, std::nullopt},
       Seen{pt(100, 100), Abs::pt(100), Axes<bool>(false, true), {Abs::pt(500)}}},
  };
  int index = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    BlockRun run("/block/regions" + std::to_string(index++) + ".rnl", "");
    run.styles().push(BlockElem::set_height(c.height));
    // Emptied for each case, so the count below covers this case's calls alone.
    seen().clear();
    SourceResult<Fragment> fragment =
        run.breakable(block_with(BlockBody(BlockMultiCallback{Content::empty(), recording_body})), c.regions);
    ASSERT_TRUE(fragment.is_ok()) << fragment.error()[0].message.str();
    // The recorded frames are all 0pt wide, so nothing asks for a second layout at a common width,
    // and one call is expected.
    ASSERT_EQ(seen().size(), 1u);
    const Seen& got = seen()[0];
    EXPECT_EQ(got.size, c.expected.size);
    EXPECT_EQ(got.full, c.expected.full);
    EXPECT_EQ(got.expand, c.expected.expand);
    EXPECT_EQ(got.backlog, c.expected.backlog);
  }
}

TEST(Block, AnEmptyBreakableBlockMakesOneFrameForEachPieceOfItsHeight) {
  std::vector<Abs> backlog = {Abs::pt(100), Abs::pt(100)};
  // Three regions of 100pt for a height of 250pt: two are filled and the last piece gets the
  // remaining 50pt.
  Regions regions{pt(100, 100), Abs::pt(100), Axes<bool>::splat(false), backlog, std::nullopt};
  BlockRun run("/block/pieces.rnl", "");
  run.styles().push(BlockElem::set_height(Sizing(Rel<Length>(len(250)))));
  SourceResult<Fragment> plain = run.breakable(block_with(std::nullopt), regions);
  ASSERT_TRUE(plain.is_ok());
  EXPECT_EQ(heights(plain.value()), (std::vector<double>{100, 100, 50}));
  for (const Frame& frame : plain.value().frames()) EXPECT_EQ(frame.kind(), FrameKind::Hard);
  // With an inset every piece keeps its share, the inset inside it.
  run.styles().push(BlockElem::set_inset(Sides<std::optional<Rel<Length>>>::splat(Rel<Length>(len(10)))));
  SourceResult<Fragment> inset = run.breakable(block_with(std::nullopt), regions);
  ASSERT_TRUE(inset.is_ok());
  EXPECT_EQ(heights(inset.value()), (std::vector<double>{100, 100, 50}));
}

// The 80pt block fills the first region and the 120pt block the second, so the body's frames start
// out with different widths. Both must end up 120pt wide, so that the pieces of one block line up.
// Without spacing, and with neither block breakable, each region holds exactly one of them.
TEST(Block, FramesOfDifferentWidthsAreLaidOutAgainAtTheWidest) {
  BlockRun run("/block/widest.rnl",
               "#set block(spacing: 0pt)\n#block(width: 80pt, height: 100pt, breakable: false)\n"
               "#block(width: 120pt, height: 100pt, breakable: false)");
  std::vector<Abs> backlog = {Abs::pt(100)};
  SourceResult<Fragment> fragment =
      run.breakable(run.content_block(), Regions{pt(200, 100), Abs::pt(100), Axes<bool>::splat(false), backlog, std::nullopt});
  ASSERT_TRUE(fragment.is_ok()) << fragment.error()[0].message.str();
  ASSERT_EQ(fragment.value().frames().size(), 2u);
  for (const Frame& frame : fragment.value().frames()) EXPECT_EQ(frame.width(), Abs::pt(120));
}

// The shapes of a frame (inside groups too), as "kind at x,y" with the line's end, the rectangle's
// size or the curve's largest coordinates.
Point curve_extent(const Curve& curve) {
  // Starting from (0, 0) means that negative coordinates do not show up in the result.
  Point extent;
  for (const CurveItem& item : curve.items) {
    // How many points an item uses depends on its kind, so the loop stops at its own count.
    for (size_t i = 0; i < item.point_count(); i++) extent = Point::max(extent, item.points[i]);
  }
  return extent;
}

// Walks the frame depth first and adds one line of text per shape, in the order the items are
// stored, so a test can compare kinds, places and paint order at once.
void collect_shapes(const Frame& frame, Point origin, std::vector<std::string>& out) {
  for (const FrameEntry& entry : frame.items()) {
    // Positions inside a group are relative to the group, so the origin adds up on the way down.
    Point at(origin.x + entry.first.x, origin.y + entry.first.y);
    if (const GroupItem* group = entry.second.as_group()) collect_shapes(group->frame, at, out);
    if (entry.second.kind() != FrameItem::Kind::Shape) continue;
    const Shape& shape = *entry.second.as_shape();
    static constexpr const char* kKinds[] = {"line", "rect", "curve"};
    // The names are looked up by the kind's number and must keep the order of its enumerators.
    std::string text = kKinds[static_cast<size_t>(shape.geometry.kind())];
    Point end;
    switch (shape.geometry.kind()) {
      case Geometry::Kind::Line: end = std::get<Point>(shape.geometry.value); break;
      case Geometry::Kind::Rect:
        end = Point(std::get<Size>(shape.geometry.value).x, std::get<Size>(shape.geometry.value).y);
        break;
      case Geometry::Kind::Curve:
        // The extent is relative to the curve's own position: "at -5,-5 to 110,60" reaches 105,55
        // in the page.
        end = curve_extent(*std::get<std::shared_ptr<const Curve>>(shape.geometry.value));
        break;
    }
    // The cast to int cuts off decimals, so 4.99 reads as 4; expected values should be whole
    // points.
    text += " at " + std::to_string(int(at.x.to_pt())) + "," + std::to_string(int(at.y.to_pt())) + " to " +
            std::to_string(int(end.x.to_pt())) + "," + std::to_string(int(end.y.to_pt()));
    if (shape.fill) text += " filled";
    if (shape.stroke) text += " stroked " + std::to_string(int(shape.stroke->thickness.to_pt()));
    // Shown so that an expected text without this word also checks that the shape carries a source
    // span.
    if (shape.span.is_detached()) text += " detached";
    out.push_back(text);
  }
}

std::vector<std::string> shapes(const Frame& frame) {
  std::vector<std::string> out;
  collect_shapes(frame, Point(), out);
  return out;
}

TEST(Block, TheBackgroundIsTheFillThenTheStrokedSidesOverTheOutset) {
  // The outset of 5pt on each side turns 100pt by 50pt into 110pt by 60pt, starting at (-5pt,
  // -5pt). The first of the two shapes is the fill, as it must lie beneath the strokes.
  DocumentRun run("/block/background.rnl",
                  "#set page(width: 200pt, height: 200pt, margin: 0pt)\n"
                  "#block(width: 100pt, height: 50pt, fill: red, outset: 5pt, stroke: (top: 2pt, left: 3pt))[x]");
  SourceResult<PagedDocument> document = run.create();
  ASSERT_TRUE(document.is_ok()) << document.error()[0].message.str();
  // The left and top strokes join at their corner and end unstroked on both sides: one run,
  // drawn as a filled outline.
  EXPECT_EQ(shapes(document.value().pages[0].frame), (std::vector<std::string>{
                                                          "curve at -5,-5 to 110,60 filled",
                                                          "curve at -5,-5 to 110,60 filled",
                                                      }));
}

TEST(Block, AFilledBlockWithAnEmptyStartIsFilledAndLabelledFromItsSecondFrame) {
  BlockRun run("/block/skip.rnl", "#block(height: 50pt, breakable: false)[x]");
  run.styles().push(BlockElem::set_fill(Paint(Color(ProcessColor::rgb(1, 0, 0)))));
  std::vector<Abs> backlog = {Abs::pt(100)};
  // The 50pt body does not fit into the 10pt that are left, so the first frame stays empty and the
  // body goes to the second region.
  Regions regions{pt(100, 10), Abs::pt(10), Axes<bool>::splat(false), backlog, std::nullopt};
  Content block = run.content_block();
  block.set_label(Label::from_name("boxed"));
  SourceResult<Fragment> fragment = run.breakable(block, regions);
  ASSERT_TRUE(fragment.is_ok()) << fragment.error()[0].message.str();
  ASSERT_EQ(fragment.value().frames().size(), 2u);
  EXPECT_TRUE(fragment.value().frames()[0].is_empty());
  const Frame& second = fragment.value().frames()[1];
  // The label wraps the whole frame in one group; the fill is the first item inside it, beneath
  // the text.
  ASSERT_EQ(second.items().size(), 1u);
  const GroupItem* group = second.items()[0].second.as_group();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->label, Label::from_name("boxed"));
  ASSERT_FALSE(group->frame.items().empty());
  EXPECT_EQ(group->frame.items()[0].second.kind(), FrameItem::Kind::Shape);
  // When every frame is empty, every frame is filled.
  run.styles().push(BlockElem::set_height(Sizing(Rel<Length>(len(60)))));
  SourceResult<Fragment> empty = run.breakable(block_with(std::nullopt), regions);
  ASSERT_TRUE(empty.is_ok());
  ASSERT_EQ(empty.value().frames().size(), 2u);
  for (const Frame& frame : empty.value().frames()) EXPECT_EQ(shapes(frame).size(), 1u);
}

// Tells a rounded background from a square one: rounded corners need cubic segments, while a
// rectangle has none, whether stored as such or as a curve of lines.
bool has_cubic(const Shape& shape) {
  if (shape.geometry.kind() != Geometry::Kind::Curve) return false;
  for (const CurveItem& item : std::get<std::shared_ptr<const Curve>>(shape.geometry.value)->items) {
    if (item.kind == CurveItem::Kind::Cubic) return true;
  }
  return false;
}

TEST(Block, ABreakableRoundedBlockIsRoundedInEachFrameAfterAnEmptyStart) {
  BlockRun run("/block/rounded.rnl",
               "#block(height: 50pt, breakable: false)[a]\n#block(height: 90pt, breakable: false)[b]");
  run.styles().push(BlockElem::set_fill(Paint(Color(ProcessColor::rgb(1, 0, 0)))));
  run.styles().push(BlockElem::set_radius(Corners<std::optional<Rel<Length>>>::splat(Rel<Length>(len(5)))));
  std::vector<Abs> backlog = {Abs::pt(100), Abs::pt(100)};
  // Neither block fits into the first 10pt, and 50pt and 90pt together exceed 100pt, so [a] lands
  // in the second region and [b] in the third.
  Regions regions{pt(100, 10), Abs::pt(10), Axes<bool>::splat(false), backlog, std::nullopt};
  SourceResult<Fragment> fragment = run.breakable(run.content_block(), regions);
  ASSERT_TRUE(fragment.is_ok()) << fragment.error()[0].message.str();
  ASSERT_EQ(fragment.value().frames().size(), 3u);
  EXPECT_TRUE(fragment.value().frames()[0].is_empty());
  // Starts at the second frame, since the empty first one has no background to look at.
  for (size_t i = 1; i < 3; i++) {
    const Frame& frame = fragment.value().frames()[i];
    ASSERT_FALSE(frame.items().empty()) << i;
    ASSERT_EQ(frame.items()[0].second.kind(), FrameItem::Kind::Shape) << i;
    EXPECT_TRUE(has_cubic(*frame.items()[0].second.as_shape())) << i;
  }
}

TEST(Block, TheClipUsesTheSizeAfterTheInsetInsideTheStroke) {
  // 1pt inside the 2pt stroke of the 100pt by 50pt frame that the inset grew back; the background
  // lies beneath the clipped group.
  const char* unbreakable =
      "#block(width: 100pt, height: 50pt, inset: 10pt, clip: true, stroke: 2pt, breakable: false)[x]";
  const char* breakable = "#block(width: 100pt, height: 50pt, inset: 10pt, clip: true, stroke: 2pt)[x]";
  // One block may break across regions and the other may not. Both have to clip alike.
  for (const char* markup : {unbreakable, breakable}) {
    SCOPED_TRACE(markup);
    DocumentRun run("/block/clip.rnl", std::string("#set page(width: 200pt, height: 200pt, margin: 0pt)\n") + markup);
    SourceResult<PagedDocument> document = run.create();
    ASSERT_TRUE(document.is_ok()) << document.error()[0].message.str();
    std::string dump = test_support::dump_frame(document.value().pages[0].frame);
    // Half of the 2pt stroke lies inside the edge, so the path runs from 1pt to 100pt - 1pt = 99pt
    // and to 50pt - 1pt = 49pt. Taken before the inset grew the frame back, the size would be 80pt
    // by 30pt and the path would end at 79pt and 29pt.
    EXPECT_NE(dump.find("clip [M 1.00,1.00 L 99.00,1.00 L 99.00,49.00 L 1.00,49.00 Z]"), std::string::npos) << dump;
    // A dump without a rectangle gives npos here, the largest value there is, so the comparison
    // below fails as it should.
    size_t shape = dump.find("rect");
    EXPECT_LT(shape, dump.find("clip [")) << dump;
  }
}

// Checks only that the layout succeeds, for combinations such as a radius on a single corner, a
// clip without a stroke, and a radius with neither fill nor stroke to show it.
TEST(Block, RoundedAndClippedBlocksCompile) {
  const char* const kMarkup[] = {
      "#block(fill: red, radius: 5pt)[x]",
      "#block(stroke: 1pt, radius: (top-left: 2pt))[x]",
      "#block(clip: true)[x]",
      "#block(height: 3000pt, clip: true)[x]",
      "#block(radius: 5pt)[x]",
  };
  int index = 0;
  for (const char* markup : kMarkup) {
    DocumentRun run("/block/rounded" + std::to_string(index++) + ".rnl", markup);
    SourceResult<PagedDocument> document = run.create();
    // A failed expectation does not end the test, so the remaining markup still runs.
    EXPECT_TRUE(document.is_ok()) << markup << ": " << document.error()[0].message.str();
  }
}

TEST(Block, LayoutOpensTheBlockTimingScope) {
  DocumentRun run("/block/timing.rnl", "#block[Text]");
  // Discards events recorded by earlier tests, so the count below covers this document alone.
  timing_events_take();
  set_timing_enabled(true);
  SourceResult<PagedDocument> document = run.create();
  // Switched off before the assertion, which can leave the test early, so later tests do not run
  // with timing on.
  set_timing_enabled(false);
  ASSERT_TRUE(document.is_ok());
  size_t blocks = 0;
  for (const TimingEvent& event : timing_events_take()) {
    if (std::string(event.name) == "block") blocks++;
  }
  // A lower bound, as the scope may open more than once for the same block.
  EXPECT_GE(blocks, 1u);
}

}  // namespace runel::block_test
