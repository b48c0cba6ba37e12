// The encoder on small frames, read back with the test decoder.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "arena.h"
#include "display_list_dump.h"
#include "frame_fixtures.h"
#include "render.h"
#include "runel/layout/page.h"
#include "runel/library/layout/destination.h"
#include "runel/library/visualize/curve.h"
#include "runel/library/visualize/shape.h"

namespace runel::bridge::display_list_test {

namespace {

using frame_fixtures::group;
using frame_fixtures::pt;
using frame_fixtures::text;
using frame_fixtures::text_item;

// The font and image tables outlive a single encode call, so a test can look at what a frame
// entered after its bytes are written. A second encode on the same object continues with the same
// tables.
struct Tables {
  FontTable fonts;
  ImageTable images;

  std::vector<uint8_t> encode(const Frame& frame) {
    DisplayListEncoder encoder{{}, fonts, images};
    encode_display_list(encoder, frame);
    // out is a member of a local, which a return statement does not move by itself. Without
    // std::move the whole buffer would be copied.
    return std::move(encoder.out);
  }
  // Goes through the page entry, which writes the background from the page's fill. The Frame
  // overload has no page and so no fill to consider.
  std::vector<uint8_t> encode(const Page& page) {
    DisplayListEncoder encoder{{}, fonts, images};
    encode_page_display_list(encoder, page);
    return std::move(encoder.out);
  }
};

std::string dump(const std::vector<uint8_t>& bytes) {
  // The message after << is evaluated when the check fails, so error() is not asked of a good
  // result. A failed read gives an empty string, and the caller's comparison then fails beside the
  // reader's message instead of stopping the test.
  auto text = display_list_dump::dump_display_list(bytes);
  EXPECT_TRUE(text.is_ok()) << text.error();
  return text.is_ok() ? text.value() : std::string();
}

// fill has three cases: automatic, custom without a paint, and custom with a paint. The 100 by 50
// pt size gives the corners expected of a background.
Page blank_page(Smart<std::optional<Paint>> fill) {
  Page page;
  page.frame = Frame::hard(Size(Abs::pt(100), Abs::pt(50)));
  page.fill = std::move(fill);
  return page;
}

FrameItem shape(Geometry geometry, std::optional<Paint> fill, std::optional<FixedStroke> stroke) {
  Shape s;
  s.geometry = std::move(geometry);
  s.fill = std::move(fill);
  s.stroke = std::move(stroke);
  return FrameItem{std::move(s)};
}

Color red() { return Color(ProcessColor::rgb(1, 0, 0)); }

}  // namespace

TEST(DisplayList, AnAutomaticFillIsOneWhiteBackground) {
  Tables tables;
  std::vector<uint8_t> bytes = tables.encode(blank_page(Smart<std::optional<Paint>>::auto_()));
  // The exact size is asserted before the dump, so an added field or a second record shows even if
  // the text would read alike.
  ASSERT_EQ(bytes.size(), 49u);
  EXPECT_EQ(dump(bytes),
            "shape fill ffffffff rule 0 path 5: M 0.0000,0.0000 L 100.0000,0.0000 L 100.0000,50.0000 "
            "L 0.0000,50.0000 Z\n");
}

TEST(DisplayList, NoFillAndGradientFillsGiveNoBackground) {
  Tables tables;
  EXPECT_TRUE(tables.encode(blank_page(Smart<std::optional<Paint>>::custom(std::nullopt))).empty());
  Paint gradient = Gradient(Gradient::Kind::Linear);
  EXPECT_TRUE(tables.encode(blank_page(Smart<std::optional<Paint>>::custom(gradient))).empty());
  // As a plain colour a gradient becomes opaque black, with alpha in the top byte. The page
  // encoder must therefore leave out a gradient background rather than convert it, or the page
  // would be black.
  EXPECT_EQ(paint_to_rgba(gradient), 0xFF000000u);
}

TEST(DisplayList, AnEmptyGroupIsItsHeaderAndEnd) {
  Tables tables;
  Frame frame = Frame::soft(Size(Abs::pt(10), Abs::pt(10)));
  frame.push(Point(), group(Frame::soft(Size(Abs::pt(1), Abs::pt(1)))));
  std::vector<uint8_t> bytes = tables.encode(frame);
  // 26 bytes of group header and one end byte. The header is the tag, six four-byte transform
  // numbers and the clip flag at offset 25, which is 0 here because the group has no clip.
  ASSERT_EQ(bytes.size(), 27u);
  EXPECT_EQ(bytes.front(), 0x01);
  EXPECT_EQ(bytes[25], 0x00);
  EXPECT_EQ(bytes.back(), 0x02);
}

TEST(DisplayList, EmptyRunsAndLinksWriteNothing) {
  Tables tables;
  Bytes file = frame_fixtures::test_font_file("regular.ttf");
  Frame frame = Frame::soft(Size(Abs::pt(10), Abs::pt(10)));
  // A run without glyphs must not enter its font either, which the check on the font table below
  // holds.
  frame.push(Point(), text(text_item(frame_fixtures::test_font(file), 10, "", {})));
  frame.push(Point(), FrameItem{LinkItem{std::make_shared<const Destination>(Destination::url(SharedString("x"))),
                                         Size(Abs::pt(5), Abs::pt(5))}});
  EXPECT_TRUE(tables.encode(frame).empty());
  EXPECT_TRUE(tables.fonts.fonts.empty());
}

TEST(DisplayList, GlyphRunsShareAFontPerFileAndFace) {
  Tables tables;
  Bytes file = frame_fixtures::test_font_file("regular.ttf");
  Bytes collection = frame_fixtures::test_font_file("collection.ttc");
  Frame frame = Frame::soft(Size(Abs::pt(100), Abs::pt(100)));
  // Two fonts over one buffer are two instances of one face.
  frame.push(pt(1, 2), text(text_item(frame_fixtures::test_font(file), 10, "ab", {0.5, 0.25})));
  // The gradient has no field in a glyph run, so the run is written in the black that
  // paint_to_rgba gives.
  frame.push(pt(3, 4), text(text_item(frame_fixtures::test_font(file), 20, "c", {1}, {}, Gradient(Gradient::Kind::Linear))));
  frame.push(pt(0, 0), text(text_item(frame_fixtures::test_font(collection, 2), 8, "d", {1})));
  // Advances are in ems: the second glyph of the first run stands at 1 + 0.5 * 10 = 6. The last
  // advance, 0.25, moves nothing because no glyph follows it.
  EXPECT_EQ(dump(tables.encode(frame)),
            "glyphs font 0 size 10.0000 colour 000000ff count 2: 1@1.0000,2.0000 2@6.0000,2.0000\n"
            "glyphs font 0 size 20.0000 colour 000000ff count 1: 1@3.0000,4.0000\n"
            "glyphs font 1 size 8.0000 colour 000000ff count 1: 1@0.0000,0.0000\n");
  ASSERT_EQ(tables.fonts.fonts.size(), 2u);
  // The run's font number is a place in this table, not a face index: font 1 is face 2 of the
  // collection.
  EXPECT_EQ(tables.fonts.fonts[1].index(), 2u);
}

TEST(DisplayList, AnAdvanceThatIsNotFiniteMovesNoLaterGlyph) {
  Tables tables;
  Bytes file = frame_fixtures::test_font_file("regular.ttf");
  Frame frame = Frame::soft(Size(Abs::pt(100), Abs::pt(100)));
  // 1e308 is finite, but times the size of 10 it overflows a double to infinity. That advance is
  // dropped, so the third glyph stays at 10 with the second.
  frame.push(pt(0, 0), text(text_item(frame_fixtures::test_font(file), 10, "abc", {1, 1e308, 1})));
  EXPECT_EQ(dump(tables.encode(frame)),
            "glyphs font 0 size 10.0000 colour 000000ff count 3: 1@0.0000,0.0000 2@10.0000,0.0000 "
            "3@10.0000,0.0000\n");
}

TEST(DisplayList, ShapesCarryFillStrokeAndGeometry) {
  Tables tables;
  FixedStroke stroke = FixedStroke::default_();
  stroke.thickness = Abs::pt(2);
  stroke.cap = LineCap::Round;
  stroke.join = LineJoin::Bevel;
  FixedStroke dashed = stroke;
  dashed.dash = DashPattern<Abs, Abs>{{Abs::pt(1), Abs::pt(2)}, Abs::pt(0)};
  auto curve = std::make_shared<Curve>();
  curve->move_(pt(0, 0));
  curve->cubic(pt(1, 0), pt(2, 1), pt(2, 2));
  curve->close();

  Frame frame = Frame::soft(Size(Abs::pt(100), Abs::pt(100)));
  frame.push(pt(10, 20), shape(Geometry::rect(Size(Abs::pt(5), Abs::pt(6))), Paint(red()), stroke));
  frame.push(pt(1, 1), shape(Geometry::line(pt(3, 4)), std::nullopt, stroke));
  frame.push(pt(1, 1), shape(Geometry::line(pt(3, 4)), std::nullopt, dashed));
  frame.push(pt(5, 5), shape(Geometry{std::shared_ptr<const Curve>(curve)}, Paint(red()), std::nullopt));
  std::string lines = dump(tables.encode(frame));
  // Points are written with the item's position added: the line to (3, 4) placed at (1, 1) ends at
  // (4, 5), and the cubic's first control point (1, 0) placed at (5, 5) becomes (6, 5).
  EXPECT_EQ(lines,
            "shape fill ff0000ff rule 0 stroke 000000ff 2.0000 cap 1 join 2 miter 4.0000 path 5: M 10.0000,20.0000 "
            "L 15.0000,20.0000 L 15.0000,26.0000 L 10.0000,26.0000 Z\n"
            // The dash pattern has no field, so the dashed line is written like the solid one.
            "shape stroke 000000ff 2.0000 cap 1 join 2 miter 4.0000 path 2: M 1.0000,1.0000 L 4.0000,5.0000\n"
            "shape stroke 000000ff 2.0000 cap 1 join 2 miter 4.0000 path 2: M 1.0000,1.0000 L 4.0000,5.0000\n"
            "shape fill ff0000ff rule 0 path 3: M 5.0000,5.0000 C 6.0000,5.0000 7.0000,6.0000 7.0000,7.0000 Z\n");
}

TEST(DisplayList, GroupsCarryTheirTransformPositionAndClip) {
  Tables tables;
  Frame inner = Frame::soft(Size(Abs::pt(10), Abs::pt(10)));
  inner.push(pt(1, 1), shape(Geometry::rect(Size(Abs::pt(2), Abs::pt(2))), Paint(red()), std::nullopt));
  GroupItem rotated(inner);
  Transform turn = Transform::rotate(Angle::deg(90));
  turn.tx = Abs::pt(3);
  rotated.transform = turn;
  rotated.clip = std::make_shared<const Curve>(Curve::rect(Size(Abs::pt(4), Abs::pt(4))));
  Frame frame = Frame::soft(Size(Abs::pt(100), Abs::pt(100)));
  frame.push(pt(10, 20), FrameItem::group(std::move(rotated)));
  // The item's position joins the translation, 3 + 10 = 13 and 0 + 20 = 20. The clip and the child
  // keep the group's own coordinates, so neither is shifted by (10, 20).
  EXPECT_EQ(dump(tables.encode(frame)),
            "group 0.0000 1.0000 -1.0000 0.0000 13.0000 20.0000 clip path 5: M 0.0000,0.0000 L 4.0000,0.0000 "
            "L 4.0000,4.0000 L 0.0000,4.0000 Z\n"
            "  shape fill ff0000ff rule 0 path 5: M 1.0000,1.0000 L 3.0000,1.0000 L 3.0000,3.0000 L 1.0000,3.0000 Z\n"
            "end\n");
}

TEST(DisplayList, DeepNestingCostsNoStack) {
  Tables tables;
  constexpr size_t kDepth = 10000;
  Frame frame = Frame::soft(Size(Abs::pt(1), Abs::pt(1)));
  for (size_t i = 0; i < kDepth; i++) {
    Frame outer = Frame::soft(Size(Abs::pt(1), Abs::pt(1)));
    // Each pass wraps the frame so far in one more group, and moving it avoids copying the whole
    // nest. The innermost frame is empty, so the list is 10000 headers and ends of 27 bytes
    // together.
    outer.push(Point(), group(std::move(frame)));
    frame = std::move(outer);
  }
  std::vector<uint8_t> bytes = tables.encode(frame);
  EXPECT_EQ(bytes.size(), kDepth * 27);
  EXPECT_TRUE(display_list_dump::dump_display_list(bytes).is_ok());
}

TEST(DisplayList, AMillionGlyphsAreOneRun) {
  Tables tables;
  Bytes file = frame_fixtures::test_font_file("regular.ttf");
  TextItem item = text_item(frame_fixtures::test_font(file), 10, "a", {});
  // Replaces the glyph that text_item made, leaving the text at one letter: the count written
  // comes from the glyphs. A run split in two would add another 17 bytes and fail the size check.
  item.glyphs.assign(1'000'000, TextGlyph{});
  Frame frame = Frame::soft(Size(Abs::pt(1), Abs::pt(1)));
  frame.push(Point(), text(std::move(item)));
  // Tag, font, size, colour and count, then ten bytes a glyph.
  EXPECT_EQ(tables.encode(frame).size(), 17u + 10'000'000u);
}

TEST(DisplayList, RevisionIsSipHashOneThreeOfLengthAndBytes) {
  // Reference values of SipHash-1-3 (zero keys, 64-bit output) over the eight-byte length and the
  // bytes, from an implementation checked against the published SipHash-2-4 vector.
  std::vector<uint8_t> twenty;
  for (uint8_t i = 0; i < 20; i++) twenty.push_back(i);
  // With the length in front, the three inputs hash 8, 11 and 28 bytes. After whole eight-byte
  // words that leaves 0, 3 and 4 bytes, so both an empty and a partly filled last word are
  // covered.
  EXPECT_EQ(display_list_revision({}), 0xbd60acb658c79e45u);
  EXPECT_EQ(display_list_revision(std::vector<uint8_t>{1, 2, 3}), 0x7038a6268d64a5c1u);
  EXPECT_EQ(display_list_revision(twenty), 0xb8892d44e23ef4c1u);
}

}  // namespace runel::bridge::display_list_test
