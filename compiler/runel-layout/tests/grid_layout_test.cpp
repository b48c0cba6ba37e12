// The grid layouter on grids that synthesis resolved: column sizing, rows and regions, fills,
// right-to-left grids, cells spanning rows, the cell layout's tags and the cell rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../src/grid/lines.h"
#include "../src/rules/rules.h"
#include "document_fixture.h"
#include "element_run.h"
#include "runel/layout/flow.h"
#include "runel/layout/grid_layout.h"
#include "runel/layout/measure.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/layout/grid.gen.h"
#include "runel/library/gen/layout/pad.gen.h"
#include "runel/library/gen/model/table.gen.h"
#include "runel/library/introspection/locator.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/visualize/shape.h"

namespace runel::grid_layout_test {

using layout_test::ElementRun;
using layout_test::message;
using layout_test::near;
using layout_test::pt;

// The element laid out as its block's body would be, after the synthesis that resolves its grid.
SourceResult<Fragment> lay_out_grid(const Content& content, Engine& engine, Locator locator, StyleChain styles,
                                    Regions regions) {
  Content copy = content;
  if (copy.is<GridElem>()) {
    RUNEL_TRY(GridElem::synthesize(copy, engine, styles));
    return layout_grid(copy, engine, locator, styles, regions);
  }
  RUNEL_TRY(TableElem::synthesize(copy, engine, styles));
  return layout_table(copy, engine, locator, styles, regions);
}

// Small cell rectangles, spliced into markup.
#define R1 "rect(width: 1pt, height: 1pt)"
#define R5 "rect(width: 1pt, height: 5pt)"

Point at(double x, double y) { return Point(Abs::pt(x), Abs::pt(y)); }

// The rectangles of a region in its coordinates, each by its top left corner and size: the cells'
// stroked ones, and the fills.
struct Placed {
  std::vector<Point> rects;
  std::vector<Size> sizes;
  std::vector<std::pair<Point, Size>> fills;
};

void collect(const Frame& frame, Point offset, Placed& out) {
  for (const FrameEntry& entry : frame.items()) {
    Point pos(offset.x + entry.first.x, offset.y + entry.first.y);
    if (const GroupItem* group = entry.second.as_group()) {
      collect(group->frame, pos, out);
    } else if (entry.second.kind() == FrameItem::Kind::Shape) {
      const Shape& shape = *entry.second.as_shape();
      const Size* size = std::get_if<Size>(&shape.geometry.value);
      if (!size) continue;
      // Cells here are stroked rectangles; fills have no stroke.
      if (!shape.stroke) {
        out.fills.emplace_back(pos, *size);
      } else {
        out.rects.push_back(pos);
        out.sizes.push_back(*size);
      }
    }
  }
}

Placed placed(const Frame& region) {
  Placed out;
  collect(region, Point(), out);
  return out;
}

// Where the cell rectangle of this height starts vertically.
std::optional<double> rect_y(const Frame& frame, double height) {
  Placed got = placed(frame);
  for (size_t i = 0; i < got.rects.size(); i++) {
    if (near(got.sizes[i].y, Abs::pt(height))) return got.rects[i].y.to_pt();
  }
  return std::nullopt;
}

std::vector<double> heights(const Fragment& fragment) {
  std::vector<double> out;
  for (const Frame& frame : fragment.frames()) out.push_back(frame.height().to_pt());
  return out;
}

void expect_points(const std::vector<Point>& got, const std::vector<Point>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); i++) {
    EXPECT_TRUE(near(got[i], want[i])) << "#" << i << ": " << got[i].x.to_pt() << ", " << got[i].y.to_pt();
  }
}

void expect_heights(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); i++) EXPECT_NEAR(got[i], want[i], 0.001) << "#" << i;
}

TEST(GridLayout, ColumnsAreSizedOnce) {
  struct Case {
    const char* markup;
    double width;  // of the region; 0 for unbounded
    double frame_width;
    std::vector<Point> cells;
  };
  const Case kCases[] = {
      // Too wide automatic columns: the narrow one keeps its width, the others share the rest.
      {"#grid(columns: 3, rect(width: 10pt, height: 5pt), rect(width: 80pt, height: 5pt), "
       "rect(width: 80pt, height: 5pt))",
       100, 100, {at(0, 0), at(10, 0), at(55, 0)}},
      // Relative columns alone wider than the region: the others get nothing, the rows overflow.
      {"#grid(columns: (80pt, 80pt, auto, 1fr), " R5 ", " R5 ", " R5 ", " R5 ")", 100, 100,
       {at(0, 0), at(80, 0), at(160, 0), at(160, 0)}},
      // A colspan widens only its last automatic column.
      {"#grid(columns: (auto, auto), grid.cell(colspan: 2, rect(width: 50pt, height: 5pt)), "
       "rect(width: 10pt, height: 5pt), rect(width: 10pt, height: 5pt))",
       200, 50, {at(0, 0), at(0, 5), at(10, 5)}},
      // Spanning every fractional column, it leaves the automatic one alone.
      {"#grid(columns: (auto, 1fr), grid.cell(colspan: 2, rect(width: 80pt, height: 5pt)), "
       "rect(width: 10pt, height: 5pt), rect(width: 1pt, height: 5pt))",
       100, 100, {at(0, 0), at(0, 5), at(10, 5)}},
      // Unbounded: fractions get nothing, a relative column only its absolute part.
      {"#grid(columns: (50% + 10pt, 1fr, auto), " R5 ", " R5 ", rect(width: 20pt, height: 5pt))",
       0, 30, {at(0, 0), at(10, 0), at(10, 0)}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.markup);
    ElementRun run(c.markup);
    Size region = c.width == 0 ? Size(Abs::inf(), Abs::pt(100)) : pt(c.width, 100);
    SourceResult<Fragment> fragment = run.lay_out(lay_out_grid, region);
    ASSERT_TRUE(fragment.is_ok()) << message(fragment);
    ASSERT_EQ(fragment.value().frames().size(), 1u);
    const Frame& frame = fragment.value().frames()[0];
    EXPECT_NEAR(frame.width().to_pt(), c.frame_width, 0.001);
    expect_points(placed(frame).rects, c.cells);
  }
}

TEST(GridLayout, InfiniteSizesFail) {
  struct Case {
    const char* markup;
    std::initializer_list<double> backlog;
    const char* outcome;
  };
  const Case kCases[] = {
      {"#grid(columns: (1e308pt, 1e308pt), [a], [b])", {}, "cannot create grid with infinite width"},
      // A row over two regions fails the same way.
      {"#grid(columns: (1e308pt, 1e308pt), rect(height: 80pt) + rect(height: 80pt))", {100},
       "cannot create grid with infinite width"},
      {"#grid(rows: (1e308pt + 1e308pt,), [a])", {}, "cannot create grid with infinite height"},
      {"#grid(columns: (1e300pt, 1e300pt), rows: 1e300pt, gutter: 1e300pt, [a], [b], [c])", {}, "ok"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.markup);
    ElementRun run(c.markup);
    SourceResult<Fragment> fragment = run.lay_out(lay_out_grid, pt(100, 100), c.backlog);
    EXPECT_EQ(message(fragment), c.outcome);
  }
}

TEST(GridLayout, RowsFillRegions) {
  struct Case {
    const char* markup;
    double height;  // of the first region; 0 for unbounded
    std::initializer_list<double> backlog;
    std::vector<double> frames;
    std::vector<double> first_rows;  // row offsets in the first region
  };
  const Case kCases[] = {
      // Fractions share the full height less the used one, and the region takes all of it.
      {"#grid(rows: (10pt, 1fr, 2fr), " R1 ", " R1 ", " R1 ")", 100, {}, {100}, {0, 10, 40}},
      {"#grid(rows: (10pt, 1fr, 2fr), " R1 ", " R1 ", " R1 ")", 0, {}, {10}, {0, 10, 10}},
      // A gutter row never starts a region, and one that would end it goes.
      {"#grid(rows: 40pt, row-gutter: 20pt, " R1 ", " R1 ", " R1 ")", 50, {50, 50},
       {40, 40, 40}, {0}},
      {"#grid(rows: 40pt, row-gutter: 20pt, " R1 ", " R1 ")", 70, {70}, {40, 40}, {0}},
      // A row broken over regions fills each but its last.
      {"#grid(rect(height: 60pt) + rect(height: 60pt) + rect(height: 60pt))", 100, {100, 100}, {100, 100, 60}, {0}},
      // Its cell's first frame would hold only tags: the row moves whole.
      {"#grid(rect(height: 30pt), [#metadata(1)<m> #rect(height: 80pt)])", 100, {100}, {30, 80}, {0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.markup);
    ElementRun run(c.markup);
    Size region = c.height == 0 ? Size(Abs::pt(100), Abs::inf()) : pt(100, c.height);
    SourceResult<Fragment> fragment = run.lay_out(lay_out_grid, region, c.backlog);
    ASSERT_TRUE(fragment.is_ok()) << message(fragment);
    expect_heights(heights(fragment.value()), c.frames);
    std::vector<double> first;
    for (Point p : placed(fragment.value().frames()[0]).rects) first.push_back(p.y.to_pt());
    expect_heights(first, c.first_rows);
    for (size_t i = 1; i < fragment.value().frames().size(); i++) {
      std::vector<Point> rects = placed(fragment.value().frames()[i]).rects;
      ASSERT_FALSE(rects.empty());
      EXPECT_EQ(rects[0].y.to_pt(), 0.0);
    }
  }
}

TEST(GridLayout, RightToLeftGridsAreMirrored) {
  ElementRun run(
      "#grid(columns: (10pt, 20pt, 30pt), fill: red, grid.cell(colspan: 2, rect(width: 1pt, height: 1pt)), "
      "rect(width: 1pt, height: 1pt))");
  run.style(TextElem::set_dir(TextDir{Smart<Dir>::custom(Dir::RTL)}));
  SourceResult<Fragment> fragment = run.lay_out(lay_out_grid, pt(100, 100));
  ASSERT_TRUE(fragment.is_ok()) << message(fragment);
  Placed got = placed(fragment.value().frames()[0]);
  // The colspan's fill starts at its visual left edge, its content within it.
  ASSERT_EQ(got.fills.size(), 2u);
  EXPECT_TRUE(near(got.fills[0].first, at(30, 0)));
  EXPECT_NEAR(got.fills[0].second.x.to_pt(), 30, 0.001);
  EXPECT_TRUE(near(got.fills[1].first, at(0, 0)));
  EXPECT_NEAR(got.fills[1].second.x.to_pt(), 30, 0.001);
  ASSERT_EQ(got.rects.size(), 2u);
  EXPECT_GE(got.rects[0].x.to_pt(), 30);
  EXPECT_LT(got.rects[1].x.to_pt(), 30);
}

// The heights of the shapes of exactly this height, in the frame and the groups inside it.
size_t shapes_of_height(const Frame& frame, double height) {
  size_t count = 0;
  for (const FrameEntry& entry : frame.items()) {
    if (const GroupItem* group = entry.second.as_group()) {
      count += shapes_of_height(group->frame, height);
    } else if (entry.second.kind() == FrameItem::Kind::Shape) {
      const Shape& shape = *entry.second.as_shape();
      if (const Size* size = std::get_if<Size>(&shape.geometry.value); size && near(size->y, Abs::pt(height))) count++;
    }
  }
  return count;
}

TEST(GridLayout, SpanningCellsGrowTheirLastAutomaticRow) {
  struct Case {
    const char* markup;
    std::initializer_list<double> backlog;
    std::vector<double> frames;
    // In the first region: where the cell rectangle of each height starts.
    std::vector<std::pair<double, double>> rects_at;
  };
  const Case kCases[] = {
      // Over two automatic rows: the second grows by what the first lacks.
      {"#grid(columns: 2, grid.cell(rowspan: 2, rect(height: 50pt)), rect(height: 10pt), rect(height: 15pt))",
       {}, {50}, {{15, 10}}},
      // Over an automatic row and two fixed ones: the fixed heights count.
      {"#grid(columns: 2, rows: (auto, 10pt, 10pt), grid.cell(rowspan: 3, rect(height: 50pt)), "
       "rect(height: 5pt), rect(height: 1pt), rect(height: 2pt))",
       {}, {50}, {{5, 0}, {1, 30}, {2, 40}}},
      // An unbreakable spanning cell takes its rows to the next region, where they fit.
      {"#grid(columns: 2, rect(height: 70pt), [], grid.cell(rowspan: 2, breakable: false, rect(height: 50pt)), "
       "rect(height: 10pt), rect(height: 12pt))",
       {100}, {70, 50}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.markup);
    ElementRun run(c.markup);
    SourceResult<Fragment> fragment = run.lay_out(lay_out_grid, pt(100, 100), c.backlog);
    ASSERT_TRUE(fragment.is_ok()) << message(fragment);
    expect_heights(heights(fragment.value()), c.frames);
    for (auto [height, y] : c.rects_at) EXPECT_EQ(rect_y(fragment.value().frames()[0], height), y) << height;
  }
  // The moved rows start the second region.
  ElementRun moved(kCases[2].markup);
  SourceResult<Fragment> fragment = moved.lay_out(lay_out_grid, pt(100, 100), {100});
  ASSERT_TRUE(fragment.is_ok());
  ASSERT_EQ(fragment.value().frames().size(), 2u);
  const Frame& second = fragment.value().frames()[1];
  EXPECT_EQ(rect_y(second, 50), 0.0);
  EXPECT_EQ(rect_y(second, 10), 0.0);
  EXPECT_EQ(rect_y(second, 12), 10.0);
}

TEST(GridLayout, ACellSpanningThreeRegionsIsPlacedOnEach) {
  ElementRun run(
      "#grid(columns: 2, grid.cell(rowspan: 3, rect(height: 80pt) + rect(height: 80pt) + rect(height: 80pt)), "
      "rect(height: 90pt), rect(height: 90pt), rect(height: 90pt))");
  SourceResult<Fragment> fragment = run.lay_out(lay_out_grid, pt(100, 100), {100, 100});
  ASSERT_TRUE(fragment.is_ok()) << message(fragment);
  expect_heights(heights(fragment.value()), {90, 90, 90});
  for (const Frame& frame : fragment.value().frames()) EXPECT_EQ(shapes_of_height(frame, 80), 1u);
}

TEST(GridLayout, TrimEndSizes) {
  struct Case {
    std::vector<double> sizes;
    double amount;
    std::vector<double> left;
  };
  const Case kCases[] = {
      {{10, 20, 30}, 0, {10, 20, 30}},   {{10, 20, 30}, 30, {10, 20}},  {{10, 20, 30}, 40, {10, 10}},
      {{10, 20, 30}, 60, {}},            {{10, 20, 30}, 100, {}},       {{}, 5, {}},
      {{10, 20, 30}, -5, {10, 20, 30}},  {{10}, 4, {6}},
  };
  for (const Case& c : kCases) {
    std::vector<Abs> sizes;
    for (double s : c.sizes) sizes.push_back(Abs::pt(s));
    trim_end_sizes(sizes, Abs::pt(c.amount));
    std::vector<double> left;
    for (Abs s : sizes) left.push_back(s.to_pt());
    SCOPED_TRACE(c.amount);
    expect_heights(left, c.left);
  }
}

// The cell layout with its flag off or on.
SourceResult<Fragment> cell_first(const Content& content, Engine& engine, Locator locator, StyleChain styles,
                                  Regions regions) {
  return layout_grid_cell(content, engine, locator, styles, regions, false);
}
SourceResult<Fragment> cell_repeated(const Content& content, Engine& engine, Locator locator, StyleChain styles,
                                     Regions regions) {
  return layout_grid_cell(content, engine, locator, styles, regions, true);
}

std::optional<Location> first_tag_location(const Fragment& fragment) {
  for (const FrameEntry& entry : fragment.frames().at(0).items()) {
    if (const Tag* tag = entry.second.as_tag()) return tag->location();
  }
  return std::nullopt;
}

TEST(GridCellLayout, LocationsFollowTheCellAndTheFlag) {
  ElementRun run("#table.cell[x]");
  SourceResult<Fragment> a = run.lay_out(cell_first, pt(100, 100));
  SourceResult<Fragment> b = run.lay_out(cell_first, pt(100, 100));
  SourceResult<Fragment> repeated = run.lay_out(cell_repeated, pt(100, 100));
  ASSERT_TRUE(a.is_ok() && b.is_ok() && repeated.is_ok());
  ASSERT_TRUE(first_tag_location(a.value()));
  EXPECT_EQ(first_tag_location(a.value()), first_tag_location(b.value()));
  EXPECT_NE(first_tag_location(a.value()), first_tag_location(repeated.value()));

  // Plain content gets no tags.
  ElementRun plain("#rect(height: 5pt)");
  SourceResult<Fragment> untagged = plain.lay_out(cell_first, pt(100, 100));
  ASSERT_TRUE(untagged.is_ok());
  EXPECT_FALSE(first_tag_location(untagged.value()));
}

TEST(GridCellLayout, ABrokenCellNamesItsLocationAsParent) {
  ElementRun run("#grid.cell(rect(height: 60pt) + rect(height: 60pt))");
  SourceResult<Fragment> fragment = run.lay_out(cell_first, pt(100, 100), {100});
  ASSERT_TRUE(fragment.is_ok()) << message(fragment);
  const std::vector<Frame>& frames = fragment.value().frames();
  ASSERT_EQ(frames.size(), 2u);
  std::optional<Location> location = first_tag_location(fragment.value());
  ASSERT_TRUE(location);
  const auto& first = frames[0].items();
  ASSERT_GE(first.size(), 2u);
  EXPECT_EQ(first[0].second.as_tag()->kind(), Tag::Kind::Start);
  EXPECT_EQ(first[1].second.as_tag()->kind(), Tag::Kind::End);
  for (const Frame& frame : frames) {
    ASSERT_EQ(frame.items().size(), frame.shares_items_with(frames[0]) ? first.size() : frame.items().size());
    const GroupItem* group = nullptr;
    for (const FrameEntry& entry : frame.items()) {
      if (entry.second.as_group()) group = entry.second.as_group();
    }
    ASSERT_TRUE(group);
    ASSERT_TRUE(group->parent);
    EXPECT_EQ(group->parent->location, *location);
  }
}

TEST(GridCellRules, InsetAndAlignmentApplyOnlyWhenGiven) {
  Content body = TextElem::packed(Str("x"));
  using Inset = Smart<Sides<std::optional<Rel<Length>>>>;
  Content plain = rules::pad_and_align_cell(body, Inset::auto_(), Smart<Alignment>::auto_());
  EXPECT_TRUE(plain.ptr_eq(body));
  Sides<std::optional<Rel<Length>>> left;
  left.left = Rel<Length>(Length(Abs::pt(5)));
  Content padded = rules::pad_and_align_cell(body, Inset::custom(left), Smart<Alignment>::auto_());
  ASSERT_TRUE(padded.is<PadElem>());
  const PadElem& pad = unpack<PadElem>(padded);
  EXPECT_EQ(pad.left, Rel<Length>(Length(Abs::pt(5))));
  EXPECT_EQ(pad.top, Rel<Length>());
  EXPECT_EQ(pad.right, Rel<Length>());
  EXPECT_EQ(pad.bottom, Rel<Length>());
}

TEST(GridCellRules, ATablesBlockLeavesBreakableUnset) {
  ElementRun run("#table[a]");
  test_support::DocumentRun unused("/rules/table.rnl", "");
  SourceResult<Content> shown = rules::show_table(run.element(), unused.engine(), StyleChain());
  ASSERT_TRUE(shown.is_ok());
  ASSERT_TRUE(shown.value().is<BlockElem>());
  const BlockElem& block = unpack<BlockElem>(shown.value());
  EXPECT_FALSE(block.breakable.has_value());
  ASSERT_TRUE(block.body && *block.body && (*block.body)->multi());
}


// The line shapes of a region frame, in drawing order.
struct DrawnLine {
  Point at;
  Point to;
  double thickness;
};

std::vector<DrawnLine> lines_of(const Frame& region) {
  std::vector<DrawnLine> out;
  for (const FrameEntry& entry : region.items()) {
    if (entry.second.kind() != FrameItem::Kind::Shape) continue;
    const Shape& shape = *entry.second.as_shape();
    if (const Point* to = std::get_if<Point>(&shape.geometry.value); to && shape.stroke) {
      out.push_back({entry.first, *to, shape.stroke->thickness.to_pt()});
    }
  }
  return out;
}

// The vertical lines standing at x, or the horizontal ones at y.
std::vector<DrawnLine> vertical_at(const std::vector<DrawnLine>& lines, double x) {
  std::vector<DrawnLine> out;
  for (const DrawnLine& line : lines) {
    if (line.to.x.is_zero() && near(line.at.x, Abs::pt(x))) out.push_back(line);
  }
  return out;
}
std::vector<DrawnLine> horizontal_at(const std::vector<DrawnLine>& lines, double y) {
  std::vector<DrawnLine> out;
  for (const DrawnLine& line : lines) {
    if (line.to.y.is_zero() && near(line.at.y, Abs::pt(y))) out.push_back(line);
  }
  return out;
}

ResolvedStroke stroke_of(std::optional<Paint> paint, std::optional<double> thickness) {
  BasicStroke<Abs> stroke;
  if (paint) stroke.paint = Smart<Paint>::custom(*paint);
  if (thickness) stroke.thickness = Smart<Abs>::custom(Abs::pt(*thickness));
  return ResolvedStroke::make(std::move(stroke));
}

Line user_line(size_t start, std::optional<uint64_t> end, std::optional<ResolvedStroke> stroke) {
  Line line;
  line.start = start;
  if (end) line.end = *NonZero<uint64_t>::make(*end);
  line.stroke = std::move(stroke);
  return line;
}

TEST(GridLines, UserLinesCoverTracksAndFoldInOrder) {
  Paint red = Paint(Color(ProcessColor::rgb(1, 0, 0)));
  Paint blue = Paint(Color(ProcessColor::rgb(0, 0, 1)));
  Line one_to_three = user_line(1, 3, stroke_of(red, 1));
  const Line* alone[] = {&one_to_three};
  struct Coverage {
    bool gutter;
    size_t track;
    bool covered;
  };
  const Coverage kCoverage[] = {
      {false, 0, false}, {false, 1, true}, {false, 2, true}, {false, 3, false},
      {true, 1, false},  {true, 2, true},  {true, 3, true},  {true, 4, true},   {true, 5, false},
  };
  for (const Coverage& c : kCoverage) {
    SCOPED_TRACE(std::to_string(c.track) + (c.gutter ? " with gutter" : ""));
    EXPECT_EQ(grid::line_stroke(alone, c.track, c.gutter).has_value(), c.covered);
  }
  Line open = user_line(2, std::nullopt, stroke_of(red, 1));
  const Line* open_only[] = {&open};
  EXPECT_FALSE(grid::line_stroke(open_only, 1, false));
  EXPECT_TRUE(grid::line_stroke(open_only, 1000, false));

  // A later line's set settings win, the rest comes from before it.
  Line red_1pt = user_line(0, std::nullopt, stroke_of(red, 1));
  Line blue_only = user_line(0, std::nullopt, stroke_of(blue, std::nullopt));
  const Line* red_then_blue[] = {&red_1pt, &blue_only};
  const Line* blue_then_red[] = {&blue_only, &red_1pt};
  grid::LineStroke folded = grid::line_stroke(red_then_blue, 0, false);
  ASSERT_TRUE(folded && *folded);
  EXPECT_EQ((**folded)->paint.custom_value(), blue);
  EXPECT_EQ((**folded)->thickness.custom_value(), Abs::pt(1));
  folded = grid::line_stroke(blue_then_red, 0, false);
  ASSERT_TRUE(folded && *folded);
  EXPECT_EQ((**folded)->paint.custom_value(), red);

  // An erasing line drops what came before; a stroke after it starts afresh.
  Line erase = user_line(0, std::nullopt, std::nullopt);
  const Line* erased[] = {&red_1pt, &erase};
  folded = grid::line_stroke(erased, 0, false);
  ASSERT_TRUE(folded);
  EXPECT_FALSE(*folded);
  const Line* afresh[] = {&red_1pt, &erase, &blue_only};
  folded = grid::line_stroke(afresh, 0, false);
  ASSERT_TRUE(folded && *folded);
  EXPECT_TRUE((**folded)->thickness.is_auto());
}

TEST(GridLines, SegmentsJoinEqualNeighbours) {
  ResolvedStroke thin = stroke_of(std::nullopt, 1);
  ResolvedStroke same = stroke_of(std::nullopt, 1);
  std::vector<std::pair<size_t, Abs>> tracks = {{0, Abs::pt(10)}, {1, Abs::pt(20)}, {2, Abs::pt(30)}, {3, Abs::pt(5)}};
  auto run = [&](auto answer) {
    return grid::line_segments(tracks, {}, false, [&](size_t t, const grid::LineStroke&) { return answer(t); });
  };
  // Equal by value is enough.
  std::vector<grid::LineSegment> one = run([&](size_t t) {
    return std::optional<grid::TrackStroke>(grid::TrackStroke{t % 2 ? thin : same, grid::StrokePriority::GridStroke});
  });
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].length, Abs::pt(65));
  // A track without a line cuts; a priority change alone starts a new segment.
  std::vector<grid::LineSegment> cut = run([&](size_t t) -> std::optional<grid::TrackStroke> {
    if (t == 1) return std::nullopt;
    return grid::TrackStroke{thin, t == 3 ? grid::StrokePriority::CellStroke : grid::StrokePriority::GridStroke};
  });
  ASSERT_EQ(cut.size(), 3u);
  EXPECT_EQ(cut[0].offset, Abs::zero());
  EXPECT_EQ(cut[1].offset, Abs::pt(30));
  EXPECT_EQ(cut[1].length, Abs::pt(30));
  EXPECT_EQ(cut[2].offset, Abs::pt(60));
}

TEST(GridLines, LinesAreCutAndWeighed) {
  struct Case {
    const char* markup;
    double x;  // the vertical line looked at
    std::vector<std::pair<double, double>> segments;  // its start and length
    double thickness;
  };
  const Case kCases[] = {
      // One stroke over every row: one line, half a thickness longer at both ends.
      {"#table(columns: 2, " R5 ", " R5 ", " R5 ", " R5 ")", 0, {{-0.5, 31}}, 1},
      // A colspan cuts the line between its columns.
      {"#table(columns: 2, table.cell(colspan: 2, " R5 "), " R5 ", " R5 ")", 11, {{14.5, 16}}, 1},
      // A cell's own stroke beats its neighbour's from the table.
      {"#table(columns: 2, table.cell(stroke: 3pt, " R5 "), " R5 ")", 11, {{-1.5, 18}}, 3},
      // Both their own: the cell after the line wins.
      {"#table(columns: 2, table.cell(stroke: (right: 3pt), " R5 "), table.cell(stroke: (left: 2pt), " R5 "))", 11,
       {{-1, 17}}, 2},
      // A user line beats both; one of none erases.
      {"#table(columns: 2, table.vline(x: 1, stroke: 4pt), table.cell(stroke: 3pt, " R5 "), " R5 ")", 11,
       {{-2, 19}}, 4},
      {"#table(columns: 2, table.vline(x: 1, stroke: none), table.cell(stroke: 3pt, " R5 "), " R5 ")", 11, {}, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.markup);
    ElementRun run(c.markup);
    SourceResult<Fragment> fragment = run.lay_out(lay_out_grid, pt(200, 200));
    ASSERT_TRUE(fragment.is_ok()) << message(fragment);
    std::vector<DrawnLine> lines = vertical_at(lines_of(fragment.value().frames()[0]), c.x);
    ASSERT_EQ(lines.size(), c.segments.size());
    for (size_t i = 0; i < lines.size(); i++) {
      EXPECT_NEAR(lines[i].at.y.to_pt(), c.segments[i].first, 0.001);
      EXPECT_NEAR(lines[i].to.y.to_pt(), c.segments[i].second, 0.001);
      EXPECT_NEAR(lines[i].thickness, c.thickness, 0.001);
    }
  }
}

TEST(GridLines, RegionBordersAndOrder) {
  // The top border's stroke heads a continuation region, the bottom border's ends the one before.
  ElementRun run(
      "#table(stroke: (x, y) => (top: if y == 0 { 3pt } else { 1pt }, bottom: if y == 2 { 2pt } else { 1pt }), "
      "rect(height: 40pt), rect(height: 40pt), rect(height: 40pt))");
  SourceResult<Fragment> fragment = run.lay_out(lay_out_grid, pt(100, 110), {110});
  ASSERT_TRUE(fragment.is_ok()) << message(fragment);
  ASSERT_EQ(fragment.value().frames().size(), 2u);
  const Frame& first = fragment.value().frames()[0];
  std::vector<DrawnLine> foot = horizontal_at(lines_of(first), first.height().to_pt());
  ASSERT_EQ(foot.size(), 1u);
  EXPECT_NEAR(foot[0].thickness, 2, 0.001);
  std::vector<DrawnLine> top = horizontal_at(lines_of(fragment.value().frames()[1]), 0);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_NEAR(top[0].thickness, 3, 0.001);
  // Thicker lines come later.
  std::vector<DrawnLine> all = lines_of(first);
  for (size_t i = 1; i < all.size(); i++) EXPECT_LE(all[i - 1].thickness, all[i].thickness);

  // At equal thickness a cell's own stroke comes after the table's; at equal keys vertical lines
  // come first.
  ElementRun plain("#table(columns: 2, table.cell(stroke: (bottom: 1pt + red))[a], [b], [c], [d])");
  SourceResult<Fragment> ordered = plain.lay_out(lay_out_grid, pt(100, 100));
  ASSERT_TRUE(ordered.is_ok()) << message(ordered);
  std::vector<DrawnLine> drawn = lines_of(ordered.value().frames()[0]);
  ASSERT_FALSE(drawn.empty());
  size_t first_horizontal = drawn.size();
  for (size_t i = 0; i < drawn.size(); i++) {
    if (drawn[i].to.x.is_zero()) {
      EXPECT_LT(i, first_horizontal) << "a vertical line after a horizontal one";
    } else if (first_horizontal == drawn.size()) {
      first_horizontal = i;
    }
  }
  EXPECT_TRUE(drawn.back().to.y.is_zero());
  // The overriding red stroke between a and c is the last one drawn.
  const Shape* last = nullptr;
  for (const FrameEntry& entry : ordered.value().frames()[0].items()) {
    if (entry.second.kind() == FrameItem::Kind::Shape) last = entry.second.as_shape();
  }
  ASSERT_TRUE(last && last->stroke);
  EXPECT_NE(last->stroke->paint, FixedStroke::default_().paint);

  // Right to left, a horizontal segment over the first column lies at the right edge.
  ElementRun rtl("#table(columns: (10pt, 20pt), stroke: none, table.hline(y: 1, end: 1, stroke: 1pt), "
                 "[a], [b], [c], [d])");
  rtl.style(TextElem::set_dir(TextDir{Smart<Dir>::custom(Dir::RTL)}));
  SourceResult<Fragment> mirrored = rtl.lay_out(lay_out_grid, pt(100, 100));
  ASSERT_TRUE(mirrored.is_ok()) << message(mirrored);
  std::vector<DrawnLine> lines = lines_of(mirrored.value().frames()[0]);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NEAR(lines[0].at.x.to_pt(), 19.5, 0.001);
  EXPECT_NEAR(lines[0].to.x.to_pt(), 11, 0.001);
}

// How many cell rectangles of each of these heights each region holds.
std::vector<std::vector<size_t>> rect_counts(const Fragment& fragment, std::initializer_list<double> heights) {
  std::vector<std::vector<size_t>> out;
  for (const Frame& frame : fragment.frames()) {
    std::vector<size_t> counts;
    for (double height : heights) counts.push_back(shapes_of_height(frame, height));
    out.push_back(counts);
  }
  return out;
}

TEST(GridHeaders, HeadersRepeatAndMoveOn) {
  struct Case {
    const char* markup;
    std::initializer_list<double> backlog;
    std::vector<std::vector<size_t>> counts;  // per region, of the rectangles 5, 6 and 7pt high
  };
  const char* kPlain = "#table(inset: 0pt, stroke: none, ";
  const Case kCases[] = {
      // The header repeats at the top of the next region.
      {"table.header(rect(height: 7pt)), rect(height: 50pt), rect(height: 50pt))", {100}, {{0, 0, 1}, {0, 0, 1}}},
      // Not with repeat: false.
      {"table.header(repeat: false, rect(height: 7pt)), rect(height: 50pt), rect(height: 50pt))", {100},
       {{0, 0, 1}, {0, 0, 0}}},
      // A header the next row does not fit after moves on with it; in the last region it stays.
      {"rect(height: 60pt), table.header(rect(height: 7pt)), rect(height: 50pt))", {100}, {{0, 0, 0}, {0, 0, 1}}},
      {"rect(height: 60pt), table.header(rect(height: 7pt)), rect(height: 50pt))", {}, {{0, 0, 1}}},
      // Two adjacent headers move as one group.
      {"rect(height: 60pt), table.header(rect(height: 5pt)), table.header(level: 2, rect(height: 6pt)), "
       "rect(height: 50pt))",
       {100}, {{0, 0, 0}, {1, 1, 0}}},
      // A level-2 header repeats under the level-1 one; the next level-1 header ends both.
      {"table.header(rect(height: 5pt)), rect(height: 40pt), table.header(level: 2, rect(height: 6pt)), "
       "rect(height: 40pt), rect(height: 40pt), table.header(rect(height: 7pt)), rect(height: 40pt), "
       "rect(height: 40pt))",
       {100, 100}, {{1, 1, 0}, {1, 1, 1}, {0, 0, 1}}},
  };
  for (const Case& c : kCases) {
    std::string markup = std::string(kPlain) + c.markup;
    SCOPED_TRACE(markup);
    ElementRun run(markup);
    SourceResult<Fragment> fragment = run.lay_out(lay_out_grid, pt(100, 100), c.backlog);
    ASSERT_TRUE(fragment.is_ok()) << message(fragment);
    EXPECT_EQ(rect_counts(fragment.value(), {5, 6, 7}), c.counts);
  }
}

TEST(GridHeaders, FootersRepeatAtEveryFoot) {
  struct Case {
    const char* markup;
    std::initializer_list<double> backlog;
    std::vector<double> frames;
    std::vector<std::vector<size_t>> counts;  // per region, of the 5pt footer rectangles
  };
  const Case kCases[] = {
      {"rect(height: 60pt), rect(height: 60pt), table.footer(rect(height: 5pt)))", {100}, {65, 65}, {{1}, {1}}},
      // Alone in a region it could leave, the footer is not placed there.
      {"rect(height: 90pt), table.cell(breakable: false, rect(height: 150pt)), table.footer(rect(height: 5pt)))",
       {100, 200}, {95, 0, 155},
       {{1}, {0}, {1}}},
      // Fitting nowhere, it leaves empty regions behind.
      {"rect(height: 10pt), table.footer(rect(height: 150pt)))", {100, 200}, {0, 0, 160}, {{0}, {0}, {0}}},
      // Not repeating, it is kept whole where it ends.
      {"rect(height: 60pt), table.footer(repeat: false, rect(height: 5pt), rect(height: 50pt)))", {100},
       {60, 55}, {{0}, {1}}},
  };
  for (const Case& c : kCases) {
    std::string markup = std::string("#table(inset: 0pt, stroke: none, ") + c.markup;
    SCOPED_TRACE(markup);
    ElementRun run(markup);
    SourceResult<Fragment> fragment = run.lay_out(lay_out_grid, pt(100, 100), c.backlog);
    ASSERT_TRUE(fragment.is_ok()) << message(fragment);
    expect_heights(heights(fragment.value()), c.frames);
    EXPECT_EQ(rect_counts(fragment.value(), {5}), c.counts);
  }
}

TEST(GridHeaders, RepeatedCellsAreLocatedApart) {
  ElementRun run("#table(table.header[H], rect(height: 60pt), rect(height: 60pt))");
  SourceResult<Fragment> fragment = run.lay_out(lay_out_grid, pt(100, 100), {100});
  ASSERT_TRUE(fragment.is_ok()) << message(fragment);
  ASSERT_EQ(fragment.value().frames().size(), 2u);
  std::vector<const TableCell*> heads;
  std::vector<Location> locations;
  for (const Frame& frame : fragment.value().frames()) {
    for (const Tag* tag : layout_test::tags_in(frame)) {
      const Tag::Start* start = tag->as_start();
      if (!start || !start->elem.is<TableCell>()) continue;
      heads.push_back(&unpack<TableCell>(start->elem));
      locations.push_back(tag->location());
      break;
    }
  }
  ASSERT_EQ(heads.size(), 2u);
  EXPECT_EQ(heads[0]->is_repeated, std::optional<bool>(false));
  EXPECT_EQ(heads[1]->is_repeated, std::optional<bool>(true));
  EXPECT_NE(locations[0], locations[1]);
}

TEST(GridLines, RepeatedHeadersAndFootersKeepTheirLines) {
  // Below a repeated header the line that stood below it at first applies again.
  ElementRun header("#table(inset: 0pt, table.header(rect(height: 7pt)), table.hline(stroke: 3pt), "
                    "rect(height: 50pt), rect(height: 50pt))");
  SourceResult<Fragment> headed = header.lay_out(lay_out_grid, pt(100, 100), {100});
  ASSERT_TRUE(headed.is_ok()) << message(headed);
  ASSERT_EQ(headed.value().frames().size(), 2u);
  for (const Frame& frame : headed.value().frames()) {
    std::vector<DrawnLine> below = horizontal_at(lines_of(frame), 7);
    ASSERT_EQ(below.size(), 1u);
    EXPECT_NEAR(below[0].thickness, 3, 0.001);
  }
  // Above a repeated footer its top stroke wins over the row above's own.
  ElementRun footer("#table(inset: 0pt, stroke: (top: 4pt, bottom: 1pt, x: 1pt), "
                    "table.cell(stroke: (bottom: 2pt), rect(height: 50pt)), rect(height: 50pt), "
                    "table.footer(rect(height: 5pt)))");
  SourceResult<Fragment> footed = footer.lay_out(lay_out_grid, pt(100, 100), {100});
  ASSERT_TRUE(footed.is_ok()) << message(footed);
  std::vector<DrawnLine> above = horizontal_at(lines_of(footed.value().frames()[0]), 50);
  ASSERT_EQ(above.size(), 1u);
  EXPECT_NEAR(above[0].thickness, 4, 0.001);
}

#undef R1
#undef R5

}  // namespace runel::grid_layout_test
