// What lines do with a shaped run: safe cut points, cutting and reshaping, hyphen runs, measuring,
// and building text items with justification, offsets and spans.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "layout_world.h"
#include "runel/layout/glyph_outline.h"
#include "runel/layout/shaped_text.h"
#include "runel/layout/shaping.h"
#include "runel/layout/span_map.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/layout/destination.h"
#include "runel/library/layout/frame.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/text/text_internals.h"
#include "runel/library/text/text_item.h"

namespace runel::shaped_text_ops_test {

using test_support::LayoutWorld;
using layout_test::text_styles;

// The base offset is 0, so glyph ranges and cut positions count bytes of `text` itself. Pass a
// named Styles that outlives the run: the run goes on reading it when it is reshaped, measured or
// built, and a temporary would be gone by then.
ShapedText shape(LayoutWorld& world, std::string_view text, const Styles& styles, Dir dir = Dir::LTR) {
  return shape_text(world.engine(), 0, text, StyleChain(styles), dir, Lang::english(), std::nullopt);
}

// Collects the text items in frame order, at the top level without descending into nested frames.
// The pointers lead into `frame`, so it must outlive the result and stay unchanged while they are
// in use.
std::vector<const TextItem*> text_items(const Frame& frame) {
  std::vector<const TextItem*> out;
  for (const FrameEntry& entry : frame.items()) {
    if (const auto* text = entry.second.as_text()) out.push_back(text);
  }
  return out;
}

// A cut is given as a byte offset and answered as the index of the glyph that the second half
// would start with, or nothing where no clean cut exists.
TEST(ShapedTextOps, BreakGlyphs) {
  LayoutWorld world;
  Styles styles = text_styles({"Libertinus Serif"});
  // "office" is o, ffi, c, e: the ligature holds bytes 1 to 4.
  ShapedText run = shape(world, "office", styles);
  // The indices below hold only if the ligature formed, so a face without it stops the test here.
  ASSERT_EQ(run.glyphs.size(), 4u);
  // Both ends of the text are valid cuts: byte 0 comes before glyph 0, and byte 6 comes after the
  // last of the 4 glyphs.
  EXPECT_EQ(find_break_glyph(run, 0), 0u);
  EXPECT_EQ(find_break_glyph(run, 6), 4u);
  // Byte 4 is where "c" starts. The o and the ligature lie before it, which makes it glyph 2.
  EXPECT_EQ(find_break_glyph(run, 4), 2u);
  EXPECT_EQ(find_break_glyph(run, 2), std::nullopt);  // inside the ligature

  // A line feed has no glyph; the cut before it is still safe.
  ShapedText feed = shape(world, "ab\ncd", styles);
  // Byte 2 is the feed itself. The glyphs are a at 0, b at 1, c at 3 and d at 4, so no glyph
  // starts at 2, yet the cut falls between b and c, at index 2.
  EXPECT_EQ(find_break_glyph(feed, 2), 2u);

  // Right-to-left glyphs are stored in visual order, so the start of the text lies after the last
  // glyph and its end before the first: the two answers swap.
  ShapedText rtl = shape(world, "ab", styles, Dir::RTL);
  EXPECT_EQ(find_break_glyph(rtl, 0), rtl.glyphs.size());
  EXPECT_EQ(find_break_glyph(rtl, 2), 0u);
}

TEST(ShapedTextOps, ReshapeBorrowsAtSafeCutsOnly) {
  LayoutWorld world;
  Styles styles = text_styles({"Libertinus Serif"});
  ShapedText run = shape(world, "office affine", styles);
  ShapedText whole = run.reshape(world.engine(), {0, run.text.size()});
  // Borrowed glyphs are still those of `run`, so `run` must outlive the piece. Both ends of the
  // full range are safe cuts, and nothing has to be shaped again.
  EXPECT_TRUE(whole.glyphs.is_borrowed());
  EXPECT_EQ(whole.glyphs.size(), run.glyphs.size());

  // In "office affine" the space is byte 6, so bytes 7 to 13 are the second word, with a safe cut
  // on either side.
  ShapedText word = run.reshape(world.engine(), {7, 13});
  EXPECT_TRUE(word.glyphs.is_borrowed());
  EXPECT_EQ(word.text, "affine");
  // The offset still counts from the start of the text that `run` was shaped from, not from the
  // start of the piece.
  EXPECT_EQ(word.text_offset, 7u);

  // Cutting inside "ffi" shapes again: "of" keeps no ligature glyph.
  ShapedText cut = run.reshape(world.engine(), {0, 2});
  // Byte 2 lies within the ligature's bytes 1 to 4, so no existing glyph could be shared and the
  // piece owns fresh ones: o and f.
  EXPECT_FALSE(cut.glyphs.is_borrowed());
  EXPECT_EQ(cut.text, "of");
  EXPECT_EQ(cut.glyphs.size(), 2u);
}

// The hyphen is looked for in the families of the base run's styles, in their order; the flag
// after the engine decides whether the search may go on to other fonts.
TEST(ShapedTextOps, HyphenFromTheFirstFamilyThatHasOne) {
  LayoutWorld world({"regular.ttf"});
  // Runs borrow their styles: keep them alive.
  Styles both = text_styles({"Test Serif", "Libertinus Serif"});
  Styles first = text_styles({"Test Serif"});
  ShapedText base = shape(world, "A", both);
  // Fallback is off and both families are listed. Test Serif comes first but has no hyphen, so the
  // glyph must come from the second family. The 1 is the byte position after "A", and the last
  // flag asks for the soft hyphen as the text.
  std::optional<ShapedText> hyphen = ShapedText::hyphen(world.engine(), false, base, 1, true);
  ASSERT_TRUE(hyphen.has_value());
  ASSERT_EQ(hyphen->glyphs.size(), 1u);
  EXPECT_EQ(hyphen->glyphs.as_slice()[0].font->font().info().family, "Libertinus Serif");
  EXPECT_EQ(hyphen->text, "\u00AD");
  // U+00AD takes two bytes in UTF-8, so a hyphen placed at byte 1 covers bytes 1 to 3.
  EXPECT_EQ(hyphen->glyphs.as_slice()[0].range, (ByteRange{1, 3}));

  // With Test Serif as the sole family there is no hyphen to find, and the caller gets nothing
  // instead of a missing-glyph box. Turning fallback on for the same base finds one elsewhere.
  ShapedText alone = shape(world, "A", first);
  EXPECT_FALSE(ShapedText::hyphen(world.engine(), false, alone, 1, false).has_value());
  std::optional<ShapedText> fallback = ShapedText::hyphen(world.engine(), true, alone, 1, false);
  ASSERT_TRUE(fallback.has_value());
  // Without the soft flag the text is the plain hyphen.
  EXPECT_EQ(fallback->text, "-");
}

TEST(ShapedTextOps, MeasureUsesTheRunSizeAndFamilies) {
  LayoutWorld world;
  Styles styles = text_styles({"Libertinus Serif"});
  // The pair is the extent above the baseline, then the extent below it, both counted as positive
  // lengths.
  auto [top, bottom] = shape(world, "x", styles).measure(world.engine());
  EXPECT_GT(top, Abs::zero());
  // Zero is accepted below the baseline, since a run need not reach under it; above it, the extent
  // must be real.
  EXPECT_GE(bottom, Abs::zero());
  // An empty run takes the first family's metrics.
  ShapedText empty = shape(world, "", styles);
  // Makes sure that the lengths below cannot have come from a glyph.
  ASSERT_TRUE(empty.glyphs.list().empty());
  auto [empty_top, empty_bottom] = empty.measure(world.engine());
  EXPECT_GT(empty_top, Abs::zero());
  EXPECT_GE(empty_bottom, Abs::zero());
}

TEST(ShapedTextOps, BuildJustifiesTheWindowOnly) {
  LayoutWorld world;
  Styles styles = text_styles({"Libertinus Serif"});
  ShapedText run = shape(world, "a b ", styles);
  // Narrow the window to drop the trailing space, as line building does.
  auto [start, end] = run.glyphs.window();
  // Moving the end back by one takes the last glyph out of the window but keeps it in the run, so
  // build can still write it.
  run.glyphs.set_window(start, end - 1);
  std::span<ShapedGlyph> glyphs = run.glyphs.to_mut();
  // The space may give up 0.2 em, all of it on its right side. The edit goes through a view of the
  // run's own glyphs, so build sees it.
  glyphs[1].adjustability.shrinkability = {Em::zero(), Em(0.2)};
  // Read before build, to have the unjustified width to compare with.
  Em space = glyphs[1].x_advance;

  // Two pieces of markup: the glyphs take a stretch each, and their offsets restart with the second.
  SpanMap spans;
  Span source = Span::from_raw(0x0001'0000'0000'0042);
  Span second = Span::from_raw(0x0001'0000'0000'0043);
  // Each piece covers two bytes: "a " belongs to the first span and "b " to the second.
  spans.push(2, source);
  spans.push(2, second);
  // A negative ratio takes its share of the shrinkability: -0.5 of 0.2 em makes the space 0.1 em
  // narrower.
  Frame frame = run.build(world.engine(), spans, -0.5, Abs::zero());
  std::vector<const TextItem*> items = text_items(frame);
  // The glyphs share font, size and vertical position, so they fit into one item.
  ASSERT_EQ(items.size(), 1u);
  const TextItem& item = *items[0];
  EXPECT_EQ(item.text.view(), "a b ");  // the trailing space stays in the text
  ASSERT_EQ(item.glyphs.size(), 4u);
  EXPECT_NEAR(item.advance_of(1).get(), space.get() - 0.1, 1e-9);
  // The space outside the window keeps its glyph, which matches the text, but takes up no width.
  EXPECT_EQ(item.advance_of(3), Em::zero());
  // A stretch holds its first glyph, a number to add to a glyph's byte position, and the span. For
  // the last glyph, at byte 3, that gives 3 - 2 = 1, its offset within the second piece.
  EXPECT_EQ(item.spans, (GlyphSpans{{0, 0, source}, {2, -2, second}}));
  EXPECT_EQ(item.span_of(1), source);
  EXPECT_EQ(item.span_offset_of(1), 1);
  EXPECT_EQ(item.span_of(3), second);
  EXPECT_EQ(item.span_offset_of(3), 1);
  EXPECT_NEAR(frame.width().to_pt(), item.width().to_pt(), 1e-6);
  // The baseline lies above the frame's bottom edge by the run's measured lower extent.
  EXPECT_EQ(frame.baseline(), frame.height() - run.measure(world.engine()).second);
}

TEST(ShapedTextOps, BuildOffsetsAndSpanOffsets) {
  LayoutWorld world;
  Styles styles = text_styles({"Libertinus Serif"});
  // Larger than 65535, the most that 16 bits hold, so that the stored offset has to saturate.
  styles.push(TextElem::set_span_offset(70000));
  ShapedText run = shape(world, "ab", styles);
  // A raised glyph moves by the run's size, whatever its own.
  std::span<ShapedGlyph> glyphs = run.glyphs.to_mut();
  // The offset and the size are changed together to tell the two scales apart: 0.5 em is 5.5pt at
  // the run's default 11pt but would be 3pt at the glyph's own 6pt.
  glyphs[1].y_offset = Em(0.5);
  glyphs[1].size = Abs::pt(6);
  // Without a source the glyphs need no stretch; with one, an offset past a record's range saturates.
  Frame detached = run.build(world.engine(), SpanMap(), 0.0, Abs::zero());
  // The second glyph differs in size and height, so it cannot join the first one's item.
  ASSERT_EQ(detached.items().size(), 2u);
  // Frame positions grow downwards, so the raised item has the smaller y and the difference comes
  // out positive.
  Abs raised = detached.items()[0].first.y - detached.items()[1].first.y;
  EXPECT_NEAR(raised.to_pt(), 5.5, 1e-9);
  for (const TextItem* item : text_items(detached)) {
    EXPECT_TRUE(item->spans.empty());
    // With no stretches recorded, the lookup must still answer for each glyph, and answers with
    // the detached span.
    for (size_t i = 0; i < item->glyphs.size(); ++i) EXPECT_EQ(item->span_of(i), Span::detached());
  }
  SpanMap spans;
  const Span source = Span::from_raw(0x0001'0000'0000'0042);
  spans.push(2, source);
  Frame attached = run.build(world.engine(), spans, 0.0, Abs::zero());
  for (const TextItem* item : text_items(attached)) {
    for (size_t i = 0; i < item->glyphs.size(); ++i) {
      EXPECT_EQ(item->span_of(i), source);
      // 70000 plus the glyph's own byte position stays at the limit instead of wrapping to a small
      // number that would look valid.
      EXPECT_EQ(item->span_offset_of(i), 65535);
    }
  }
}

// Link areas of text reach half the leading above and below; text outside links stays as it is.
TEST(ShapedTextOps, BuildGivesLinkedTextItsArea) {
  LayoutWorld world;
  const Destination url = Destination::url(SharedString("https://example.com"));
  // Gives the first link at the top level of the frame, or null. The pointer leads into the frame,
  // which must outlive it.
  auto link_of = [](const Frame& frame) -> const FrameEntry* {
    for (const FrameEntry& entry : frame.items()) {
      if (entry.second.kind() == FrameItem::Kind::Link) return &entry;
    }
    return nullptr;
  };
  struct Case {
    const char* name;
    std::optional<double> leading_pt;  // none: the default 0.65 em
    // Growth on each side. At 10pt the default leading is 6.5pt, and half of it is 3.25pt.
    double half_pt;
  };
  const Case cases[] = {{"default leading", std::nullopt, 3.25}, {"no leading", 0.0, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Styles styles = text_styles({"Libertinus Serif"});
    // A fixed size of 10pt turns the default leading, given in em, into a known length.
    styles.push(TextElem::set_size(TextSize{Length(Abs::pt(10))}));
    styles.push(LinkElem::set_current(url));
    if (c.leading_pt) styles.push(ParElem::set_leading(Length(Abs::pt(*c.leading_pt))));
    ShapedText run = shape(world, "ab", styles);
    Frame frame = run.build(world.engine(), SpanMap(), 0.0, Abs::zero());
    const FrameEntry* link = link_of(frame);
    ASSERT_NE(link, nullptr);
    // The area starts above the frame's top edge, hence the minus sign; it is as wide as the frame
    // and taller by twice the half.
    EXPECT_NEAR(link->first.y.to_pt(), -c.half_pt, 1e-9);
    EXPECT_EQ(link->first.x, Abs::zero());
    const LinkItem& item = *link->second.as_link();
    EXPECT_EQ(item.size.x, frame.width());
    EXPECT_NEAR((item.size.y - frame.height()).to_pt(), 2 * c.half_pt, 1e-9);
  }

  Styles plain = text_styles({"Libertinus Serif"});
  Frame unlinked = shape(world, "ab", plain).build(world.engine(), SpanMap(), 0.0, Abs::zero());
  EXPECT_EQ(link_of(unlinked), nullptr);
  EXPECT_EQ(text_items(unlinked).size(), 1u);
}

// The sums run over both sides of each glyph, scaled by that glyph's own size.
TEST(ShapedTextOps, RunAdjustabilitySumsBothSidesAtEachSize) {
  LayoutWorld world;
  Styles styles = text_styles({"Libertinus Serif"});
  ShapedText run = shape(world, "a b", styles);
  std::span<ShapedGlyph> glyphs = run.glyphs.to_mut();
  // Stretch comes first, then shrink, each as left and right. At 10pt this gives (0.1 + 0.2) * 10
  // = 3pt of stretch and 0.5 * 10 = 5pt of shrink; the letters add nothing.
  glyphs[1].adjustability = {{Em(0.1), Em(0.2)}, {Em::zero(), Em(0.5)}};
  glyphs[1].size = Abs::pt(10);
  EXPECT_NEAR(glyph_run_stretchability(run.glyphs.as_slice()).to_pt(), 3.0, 1e-9);
  EXPECT_NEAR(glyph_run_shrinkability(run.glyphs.as_slice()).to_pt(), 5.0, 1e-9);
  // The sum over no glyphs carries a minus sign. An equality check could not see it, because -0.0
  // equals 0.0.
  EXPECT_TRUE(std::signbit(glyph_run_stretchability({}).to_raw()));
}

TEST(ShapedTextOps, BaselineShift) {
  LayoutWorld world({"no-os2-post.ttf"});
  struct Case {
    const char* name;
    std::optional<ScriptKind> kind;
    // Positive values move up, against the frame's downward axis.
    std::optional<Em> shift;
    Abs baseline;
    double dy_pt;  // downwards
  };
  // At 10pt the default superscript rises by 0.5 em, which is 5pt, and the default subscript sinks
  // by 0.2 em, which is 2pt. A stored shift of 0.3 em replaces the default and its direction too:
  // it raises the text by 3pt although the kind is Sub.
  const Case cases[] = {
      {"baseline only", std::nullopt, std::nullopt, Abs::pt(2), 2.0},
      {"superscript from defaults", ScriptKind::Super, std::nullopt, Abs::zero(), -5.0},
      {"subscript from defaults", ScriptKind::Sub, std::nullopt, Abs::zero(), 2.0},
      {"stored shift wins", ScriptKind::Sub, Em(0.3), Abs::zero(), -3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Bare has no OS/2 table, so no script metrics of its own.
    Styles styles = text_styles({"Bare"});
    styles.push(TextElem::set_size(TextSize{Length(Abs::pt(10))}));
    styles.push(TextElem::set_baseline(Length(c.baseline)));
    // Without a kind no shift settings are stored, so the baseline alone moves the frame.
    if (c.kind) styles.push(TextElem::set_shift_settings(ShiftSettings{true, c.shift, std::nullopt, *c.kind}));
    Frame frame = Frame::soft(Size(Abs::pt(5), Abs::pt(5)));
    // A single item at the origin: where it ends up is the shift itself.
    frame.push(Point::zero(), FrameItem{Tag::end(Location(u128{1}), 1)});
    apply_baseline_shift(world.engine(), frame, StyleChain(styles));
    ASSERT_EQ(frame.items().size(), 1u);
    EXPECT_NEAR(frame.items()[0].first.y.to_pt(), c.dy_pt, 1e-9);
    EXPECT_EQ(frame.items()[0].first.x, Abs::zero());
  }
}

// Pieces lie end to end in the order pushed. A lookup gives the span that covers a byte and the
// byte's distance from that piece's start.
TEST(SpanMap, Lookup) {
  SpanMap spans;
  Span a = Span::from_raw(0x0001'0000'0000'0010);
  Span b = Span::from_raw(0x0001'0000'0000'0020);
  // The pieces become a over bytes 0 to 3 and b over 3 to 5. The empty push leaves no piece
  // behind, which is why b has index 1 in the hint check below.
  spans.push(3, a);
  spans.push(0, b);  // covers nothing
  spans.push(2, b);
  EXPECT_EQ(spans.lookup(0), std::make_pair(a, size_t{0}));
  EXPECT_EQ(spans.lookup(2), std::make_pair(a, size_t{2}));
  EXPECT_EQ(spans.lookup(3), std::make_pair(b, size_t{0}));
  // The end of the last piece is already outside it, so the answer is detached, with offset 0.
  EXPECT_EQ(spans.lookup(5), std::make_pair(Span::detached(), size_t{0}));
  // With a hint, wherever it points, the same answers; it is left at the piece found.
  for (size_t hint : {size_t{0}, size_t{1}, size_t{7}}) {
    for (size_t offset : {size_t{4}, size_t{0}, size_t{2}, size_t{3}, size_t{5}}) {
      // Each lookup gets its own copy of the hint, so 7, which is past both pieces, is tried with
      // each offset.
      size_t at = hint;
      EXPECT_EQ(spans.lookup(offset, at), spans.lookup(offset)) << hint << " " << offset;
      // Offset 5 finds no piece, so where the hint is left then is not checked.
      if (offset < 5) {
        EXPECT_EQ(at, offset < 3 ? 0u : 1u);
      }
    }
  }
}

}  // namespace runel::shaped_text_ops_test

namespace runel::glyph_outline_test {

TEST(GlyphOutline, PointsScaleToTextCoordinates) {
  // 1000 units make one em, and 10pt is 1270 raw units, so a font coordinate of 1000 becomes 1270.
  // The 5.0 is added to x after scaling, and y changes sign because fonts count upwards and frames
  // downwards.
  BezPathBuilder builder(1000, Abs::pt(10).to_raw(), 5.0);
  builder.move_to(0, 0);
  builder.line_to(1000, 1000);
  builder.close();
  ASSERT_EQ(builder.path().size(), 3u);
  EXPECT_EQ(builder.path()[0].points[0], std::make_pair(5.0, 0.0));
  EXPECT_EQ(builder.path()[1].points[0], std::make_pair(5.0 + 1270.0, -1270.0));
  EXPECT_EQ(builder.path()[2].kind, PathElement::Kind::Close);

  // No units per em: every scaled coordinate is zero.
  BezPathBuilder broken(0, Abs::pt(10).to_raw(), 5.0);
  // Both points of the curve lose their scaled part and keep just the shift of 5; dividing by zero
  // must not leave infinities in the path.
  broken.quad_to(10, 20, 30, 40);
  EXPECT_EQ(broken.path()[0].points[0], std::make_pair(5.0, 0.0));
  EXPECT_EQ(broken.path()[0].points[1], std::make_pair(5.0, 0.0));
}

TEST(GlyphOutline, DrawsAFontsGlyphInOrder) {
  test_support::LayoutWorld world({"regular.ttf"});
  Styles styles = layout_test::text_styles({"Test Serif"});
  ShapedText run = shape_text(world.engine(), 0, "A", StyleChain(styles), Dir::LTR, Lang::english(), std::nullopt);
  const ShapedGlyph& glyph = run.glyphs.as_slice()[0];
  // Scaling uses the face's own units per em and the glyph's raw size, so the bounds below are raw
  // lengths too.
  BezPathBuilder builder(glyph.font->metrics().units_per_em, glyph.size.to_raw(), 0.0);
  draw_glyph_outline(*glyph.font, glyph.glyph_id, builder);
  // The test face's "A" is one box: a move, lines around it, a close.
  ASSERT_FALSE(builder.path().empty());
  EXPECT_EQ(builder.path().front().kind, PathElement::Kind::MoveTo);
  EXPECT_EQ(builder.path().back().kind, PathElement::Kind::Close);
  for (const PathElement& element : builder.path()) {
    // A close adds no new coordinate, so there is no height to check.
    if (element.kind == PathElement::Kind::Close) continue;
    // The box spans 0 to 700 units upwards: y from 0 down to -0.7 em.
    EXPECT_LE(element.points[0].second, 0.0);
    EXPECT_GE(element.points[0].second, -0.7 * glyph.size.to_raw() - 1e-6);
  }
}

}  // namespace runel::glyph_outline_test
