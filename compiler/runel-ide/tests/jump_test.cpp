// Jumps on hand-built frames over sources held in memory: which item a click lands on, where in the
// source it leads, and where a cursor's text was set.
#include "runel/ide/jump.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runel/layout/paged_document.h"
#include "runel/library/layout/destination.h"
#include "runel/library/layout/frame.h"
#include "runel/library/text/text_item.h"
#include "runel/library/visualize/curve.h"
#include "runel/library/visualize/shape.h"
#include "runel/syntax/linked_node.h"
#include "runel/test_support/worlds.h"

namespace runel::jump_test {

namespace {

Abs pt(double v) { return Abs::pt(v); }
Point at(double x, double y) { return Point(pt(x), pt(y)); }

// One source per test, so that file ids never clash within the binary. Words stand on lines of
// their own: a single space between two words stays inside one text leaf.
struct Fixture {
  std::unique_ptr<MemoryWorld> world;
  Source source;

  // The leaf of the source at `cursor`, on the side before it.
  LinkedNode leaf(size_t cursor) const { return *LinkedNode(source.root()).leaf_at(cursor, LinkedNode::Side::Before); }
  Span span(size_t cursor) const { return leaf(cursor).span(); }
};

Fixture fixture(const std::string& path, std::string text) {
  auto world = test_support::font_world(path, std::move(text), test_support::eval_library());
  Source source = world->source(world->main()).release_value();
  return Fixture{std::move(world), std::move(source)};
}

struct SpannedGlyph {
  TextGlyph glyph;
  double advance_em = 0;
  Span span;
  uint16_t span_offset = 0;
};

SpannedGlyph glyph(Span span, double advance_em, uint16_t span_offset, uint16_t start, uint16_t end) {
  TextGlyph g;
  g.range = {start, end};
  return {g, advance_em, span, span_offset};
}

// A run at 10pt, so an advance of 0.5em is 5pt wide; a stretch of spans where the span changes.
FrameItem text(std::vector<SpannedGlyph> spanned) {
  static const Font font = test_support::test_font("regular.ttf");
  TextItem item{font.instantiate(FontVariant{}, pt(10), {}),
                pt(10),
                Paint(Color(ProcessColor::luma(0))),
                Lang::english(),
                std::nullopt,
                SharedString("x"),
                {},
                {},
                {}};
  for (const SpannedGlyph& g : spanned) {
    item.spans.note(item.glyphs.size(), g.span, int32_t{g.span_offset} - int32_t{g.glyph.range.start});
    item.glyphs.push_back(g.glyph);
    item.set_advance(item.glyphs.size() - 1, Em(g.advance_em));
  }
  return FrameItem{std::move(item)};
}

// One glyph per byte of the leaf's text, each 5pt wide.
FrameItem word(const LinkedNode& leaf) {
  std::vector<SpannedGlyph> glyphs;
  for (uint16_t i = 0; i < leaf.len(); ++i) glyphs.push_back(glyph(leaf.span(), 0.5, i, i, i + 1));
  return text(std::move(glyphs));
}

FrameItem shape(Geometry geometry, Span span, bool filled, std::optional<Abs> stroke = std::nullopt) {
  Shape s{std::move(geometry), std::nullopt, FillRule::NonZero, std::nullopt, span};
  if (filled) s.fill = Paint(Color(ProcessColor::luma(0)));
  if (stroke) {
    FixedStroke drawn = FixedStroke::default_();
    drawn.thickness = *stroke;
    s.stroke = drawn;
  }
  return FrameItem{std::move(s)};
}

FrameItem box(double w, double h, Span span) { return shape(Geometry::rect(Size(pt(w), pt(h))), span, true); }

FrameItem link(Destination dest, double w, double h) {
  return FrameItem{LinkItem{std::make_shared<const Destination>(std::move(dest)), Size(pt(w), pt(h))}};
}

PagedPosition position(uint64_t page, Point point) { return PagedPosition{*NonZero<uint64_t>::make(page), point}; }

PagedDocument document(std::vector<Frame> frames) {
  SharedVec<Page> pages;
  for (Frame& frame : frames) {
    Page page;
    page.frame = std::move(frame);
    pages.push(std::move(page));
  }
  return PagedDocument::new_(std::move(pages), DocumentInfo{});
}

Frame page() { return Frame::soft(Size(pt(200), pt(200))); }

std::optional<Jump> click(const Fixture& f, const Frame& frame, Point point) {
  PagedDocument doc = document({frame});
  return jump_at_point(*f.world, doc, frame, point);
}

std::optional<Jump> source_at(FileId file, size_t offset) { return Jump{Jump::Source{file, offset}}; }

}  // namespace

TEST(JumpAtPoint, GlyphHalvesChooseTheSideOfTheCluster) {
  // "Hello" is the text leaf 0..5; its glyphs stand at x 10, 15, ... on the baseline y 50.
  Fixture f = fixture("jump/halves.rnl", "Hello\nworld");
  LinkedNode hello = f.leaf(1);
  ASSERT_EQ(hello.kind(), SyntaxKind::Text);
  std::vector<SpannedGlyph> glyphs;
  for (uint16_t i = 0; i < 4; ++i) glyphs.push_back(glyph(hello.span(), 0.5, i, i, i + 1));
  // The last cluster claims three bytes, more than are left in the leaf.
  glyphs.push_back(glyph(hello.span(), 0.5, 4, 4, 7));
  Frame frame = page();
  frame.push(at(10, 50), text(std::move(glyphs)));
  struct Case {
    const char* name;
    Point click;
    std::optional<size_t> offset;
  };
  const Case cases[] = {
      {"left half of e", at(16, 45), 1},
      {"the exact middle counts as the left half", at(17.5, 45), 1},
      {"right half of e", at(19, 45), 2},
      {"the right edge of the first glyph", at(15, 45), 1},
      {"the baseline is the lower edge", at(11, 50), 0},
      {"the top edge, one size above the baseline", at(11, 40), 0},
      {"above the glyphs", at(11, 39.9), std::nullopt},
      {"below the baseline", at(11, 50.1), std::nullopt},
      {"a wide last cluster stops at the leaf's end", at(34, 45), 5},
      {"the far right edge", at(35, 45), 5},
      {"past the run", at(35.1, 45), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Jump> jump = click(f, frame, c.click);
    if (!c.offset) {
      EXPECT_FALSE(jump);
      continue;
    }
    EXPECT_EQ(jump, source_at(f.source.id(), *c.offset));
  }
}

TEST(JumpAtPoint, AGlyphMadeByCodeJumpsToItsNodesStart) {
  Fixture f = fixture("jump/code.rnl", "Hi #\"abc\"");
  LinkedNode str = f.leaf(6);
  ASSERT_EQ(str.kind(), SyntaxKind::Str);
  Frame frame = page();
  frame.push(at(0, 10), text({glyph(str.span(), 0.5, 2, 0, 1), glyph(str.span(), 0.5, 3, 1, 2)}));
  EXPECT_EQ(click(f, frame, at(9, 5)), source_at(f.source.id(), str.offset()));
}

TEST(JumpAtPoint, DetachedGlyphsArePassedOverAndKeepTheirWidth) {
  Fixture f = fixture("jump/detached.rnl", "Hello");
  Span hello = f.span(1);
  Frame frame = page();
  frame.push(at(0, 0), box(100, 100, f.span(5)));
  frame.push(at(0, 10), text({glyph(Span::detached(), 0.5, 0, 0, 1), glyph(hello, 0.5, 1, 1, 2)}));
  // The detached glyph lets the box under it answer.
  EXPECT_EQ(click(f, frame, at(2, 5)), source_at(f.source.id(), 0));
  EXPECT_EQ(click(f, frame, at(6, 5)), source_at(f.source.id(), 1));
}

TEST(JumpAtPoint, AnUnreadableSourceEndsTheFrame) {
  Fixture f = fixture("jump/unreadable.rnl", "Hello");
  Span elsewhere = Span::from_number(MemoryWorld::project_file("jump/missing.rnl"), Span::kNumberStart);
  Frame frame = page();
  frame.push(at(0, 0), box(100, 100, f.span(1)));
  frame.push(at(0, 10), text({glyph(elsewhere, 0.5, 0, 0, 1)}));
  EXPECT_FALSE(click(f, frame, at(2, 5)));
  EXPECT_EQ(click(f, frame, at(20, 5)), source_at(f.source.id(), 0));
}

TEST(JumpAtPoint, TheLaterOfTwoOverlappingItemsWins) {
  Fixture f = fixture("jump/overlap.rnl", "First\nsecond");
  Frame frame = page();
  frame.push(at(0, 0), box(50, 50, f.span(1)));
  frame.push(at(20, 20), box(50, 50, f.span(7)));
  EXPECT_EQ(click(f, frame, at(30, 30)), source_at(f.source.id(), 6));
  EXPECT_EQ(click(f, frame, at(10, 10)), source_at(f.source.id(), 0));
  // Both edges of the later box belong to it.
  EXPECT_EQ(click(f, frame, at(70, 70)), source_at(f.source.id(), 6));
  EXPECT_FALSE(click(f, frame, at(70.01, 70)));
}

TEST(JumpAtPoint, LinksAnywhereInTheFrameComeFirst) {
  Fixture f = fixture("jump/links.rnl", "Hello");
  LinkedNode hello = f.leaf(1);
  PagedPosition there = position(3, at(4, 5));
  Frame frame = page();
  // A location the document does not hold passes to the next link.
  frame.push(at(0, 0), link(Destination::location(Location(u128{99})), 100, 100));
  frame.push(at(0, 0), link(Destination::url(SharedString("https://example.com")), 50, 100));
  frame.push(at(0, 0), link(Destination::position(there), 100, 100));
  // Drawn above every link, yet the links answer first.
  frame.push(at(0, 20), word(hello));
  EXPECT_EQ(click(f, frame, at(1, 15)), (Jump{Jump::Url{SharedString("https://example.com")}}));
  EXPECT_EQ(click(f, frame, at(60, 15)), (Jump{Jump::Document{there}}));

  // With only the unplaced link, the click falls through to the text.
  Frame lone = page();
  lone.push(at(0, 0), link(Destination::location(Location(u128{99})), 100, 100));
  lone.push(at(0, 20), word(hello));
  EXPECT_EQ(click(f, lone, at(1, 15)), source_at(f.source.id(), 0));
}

TEST(JumpAtPoint, LinksInAGroupCountOnlyWhenTheGroupIsSearched) {
  Fixture f = fixture("jump/group_links.rnl", "Above");
  Frame inner = page();
  inner.push(at(0, 0), link(Destination::url(SharedString("https://inner.example")), 100, 100));
  Frame frame = page();
  frame.push(at(0, 0), FrameItem::group(GroupItem(std::move(inner))));
  frame.push(at(0, 0), box(20, 20, f.span(1)));
  EXPECT_EQ(click(f, frame, at(10, 10)), source_at(f.source.id(), 0));
  EXPECT_EQ(click(f, frame, at(50, 50)), (Jump{Jump::Url{SharedString("https://inner.example")}}));
}

TEST(JumpAtPoint, GroupsMapTheClickOrAreSkipped) {
  Fixture f = fixture("jump/groups.rnl", "Inner\nbelow");
  Span inner_span = f.span(1);
  Span below = f.span(7);
  auto framed = [&](Transform transform, std::shared_ptr<const Curve> clip) {
    Frame inner = page();
    inner.push(at(0, 0), box(10, 10, inner_span));
    GroupItem group(std::move(inner));
    group.transform = transform;
    group.clip = std::move(clip);
    Frame frame = page();
    frame.push(at(0, 0), box(200, 200, below));
    frame.push(at(50, 50), FrameItem::group(std::move(group)));
    return frame;
  };
  auto clip = std::make_shared<const Curve>(Curve::rect(Size(pt(5), pt(5))));
  struct Case {
    const char* name;
    Frame frame;
    Point click;
    size_t offset;
  };
  const Case cases[] = {
      {"a plain group", framed(Transform::identity(), nullptr), at(55, 55), 0},
      {"a scale of 2 doubles the box", framed(Transform::scale(Ratio(2), Ratio(2)), nullptr), at(68, 68), 0},
      {"outside the scaled box", framed(Transform::scale(Ratio(2), Ratio(2)), nullptr), at(71, 71), 6},
      {"a scale of 0 shows nothing", framed(Transform::scale(Ratio(0), Ratio(1)), nullptr), at(50, 55), 6},
      {"a shear without inverse", framed(Transform{Ratio(1), Ratio(2), Ratio(2), Ratio(4), Abs(), Abs()}, nullptr),
       at(50, 50), 6},
      {"inside the clip", framed(Transform::identity(), clip), at(54, 54), 0},
      {"outside the clip", framed(Transform::identity(), clip), at(58, 58), 6},
      // The clip is tested before the transform: the scaled box reaches 70, the clip only 55.
      {"the clip takes the frame's coordinates", framed(Transform::scale(Ratio(2), Ratio(2)), clip), at(58, 58), 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(click(f, c.frame, c.click), source_at(f.source.id(), c.offset));
  }
  // Mapped into a group, an infinite coordinate would become 0.
  EXPECT_FALSE(click(f, framed(Transform::identity(), nullptr), Point(-Abs::inf(), pt(55))));
}

TEST(JumpAtPoint, AHitWithoutATargetEndsOnlyItsFrame) {
  Fixture f = fixture("jump/detached_hit.rnl", "Text\nbelow");
  Frame inner = page();
  inner.push(at(0, 0), box(100, 100, f.span(1)));
  inner.push(at(0, 0), box(100, 100, Span::detached()));
  Frame frame = page();
  frame.push(at(0, 0), box(200, 200, f.span(6)));
  frame.push(at(0, 0), FrameItem::group(GroupItem(std::move(inner))));
  // The detached box hides the text box of its group; the frame around goes on below the group.
  EXPECT_EQ(click(f, frame, at(10, 10)), source_at(f.source.id(), 5));

  Frame flat = page();
  flat.push(at(0, 0), box(100, 100, f.span(1)));
  flat.push(at(0, 0), box(100, 100, Span::detached()));
  EXPECT_FALSE(click(f, flat, at(10, 10)));
}

TEST(JumpAtPoint, ShapesAreHitByTheirFillOrTheirStroke) {
  Fixture f = fixture("jump/shapes.rnl", "Shape");
  Span span = f.span(1);
  auto triangle = std::make_shared<Curve>();
  triangle->move_(at(0, 0));
  triangle->line(at(40, 0));
  triangle->line(at(0, 40));
  triangle->close();
  struct Case {
    const char* name;
    FrameItem item;
    Point click;
    bool hit;
  };
  const Case cases[] = {
      {"a filled curve, inside", shape(Geometry{triangle}, span, true), at(15, 15), true},
      {"a filled curve, outside", shape(Geometry{triangle}, span, true), at(35, 35), false},
      {"a filled line is no area", shape(Geometry::line(at(40, 40)), span, true), at(20, 20), false},
      {"a stroked line", shape(Geometry::line(at(40, 40)), span, false, pt(2)), at(20, 20), true},
      {"beside a stroked line", shape(Geometry::line(at(40, 40)), span, false, pt(2)), at(20, 25), false},
      {"the border of a stroked rectangle", shape(Geometry::rect(Size(pt(40), pt(40))), span, false, pt(2)),
       at(40.5, 20), true},
      {"inside an unfilled rectangle", shape(Geometry::rect(Size(pt(40), pt(40))), span, false, pt(2)), at(20, 20),
       false},
      {"a stroke of 0.0001 raw units", shape(Geometry::line(at(40, 40)), span, false, Abs::raw(0.0001)), at(20, 20),
       false},
      {"a thin stroke", shape(Geometry::line(at(40, 40)), span, false, pt(0.1)), at(20, 20), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame frame = page();
    frame.push(at(0, 0), c.item);
    std::optional<Jump> jump = click(f, frame, c.click);
    EXPECT_EQ(jump.has_value(), c.hit);
    if (c.hit) {
      EXPECT_EQ(jump, source_at(f.source.id(), 0));
    }
  }
}

TEST(JumpAtPoint, ImagesJumpByTheirRectangle) {
  Fixture f = fixture("jump/image.rnl", "An\nimage");
  Frame frame = page();
  frame.push(at(10, 10), FrameItem{ImageItem{nullptr, Size(pt(30), pt(20)), f.span(4).raw()}});
  EXPECT_EQ(click(f, frame, at(40, 30)), source_at(f.source.id(), 3));
  EXPECT_FALSE(click(f, frame, at(40, 30.01)));
}

TEST(JumpFromSpan, RangesComeFromTheSpanOrItsSource) {
  Fixture f = fixture("jump/ranges.rnl", "One\ntwo");
  EXPECT_EQ(span_byte_range(*f.world, f.span(5)), IndexRange(4, 7));
  Span raw = Span::from_raw_range(f.source.id(), 2, 6);
  EXPECT_EQ(span_byte_range(*f.world, raw), IndexRange(2, 6));
  EXPECT_EQ(Jump::from_span(*f.world, raw), source_at(f.source.id(), 2));
  EXPECT_FALSE(Jump::from_span(*f.world, Span::detached()));
  Span unreadable = Span::from_number(MemoryWorld::project_file("jump/nowhere.rnl"), Span::kNumberStart);
  EXPECT_FALSE(Jump::from_span(*f.world, unreadable));
}

TEST(CursorPositions, OnePositionPerPageAtTheFirstGlyphOfTheLeaf) {
  Fixture f = fixture("jump/header.rnl", "Title\nand\nbody");
  LinkedNode title = f.leaf(2);
  // The header on two pages; page 1 sets it twice, page 2 inside a moved group.
  Frame first = page();
  first.push(at(30, 20), word(title));
  first.push(at(60, 90), word(title));
  Frame inner = page();
  inner.push(at(5, 6), word(title));
  GroupItem group(std::move(inner));
  group.transform = Transform::scale(Ratio(2), Ratio(2));
  Frame second = page();
  second.push(at(10, 10), FrameItem::group(std::move(group)));
  Frame third = page();
  third.push(at(10, 10), word(f.leaf(8)));
  PagedDocument doc = document({first, second, third});
  std::vector<PagedPosition> expected = {position(1, at(30, 20)), position(2, at(20, 22))};
  EXPECT_EQ(cursor_positions(doc, f.source, 2), expected);
  // Right after the word, the cursor still takes it.
  EXPECT_EQ(cursor_positions(doc, f.source, 5), expected);
  // Right before it, the leaf after the cursor answers.
  EXPECT_EQ(cursor_positions(doc, f.source, 0), expected);
  EXPECT_EQ(cursor_positions(doc, f.source, 9), std::vector<PagedPosition>{position(3, at(10, 10))});
  EXPECT_TRUE(cursor_positions(doc, f.source, 12).empty());
  // The early exit answers the first of these, past the text's end too.
  for (size_t cursor = 0; cursor <= 16; ++cursor) {
    SCOPED_TRACE(cursor);
    std::vector<PagedPosition> all = cursor_positions(doc, f.source, cursor);
    std::optional<PagedPosition> first;
    if (!all.empty()) first = all.front();
    EXPECT_EQ(first_cursor_position(doc, f.source, cursor), first);
  }
}

TEST(CursorPositions, ACursorInCodeFindsNothing) {
  Fixture f = fixture("jump/cursor_code.rnl", "Text #let x = 1 + 2\n");
  PagedDocument doc = document({page()});
  EXPECT_TRUE(cursor_positions(doc, f.source, 14).empty());
  EXPECT_TRUE(cursor_positions(doc, f.source, 100).empty());
}

}  // namespace runel::jump_test
