// The page text model on small frames: what each run and link reports, and its JSON form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_fixtures.h"
#include "runel/layout/paged_document.h"
#include "runel/library/layout/destination.h"
#include "text_model.h"

namespace runel::bridge::text_model_test {

namespace {

using frame_fixtures::group;
using frame_fixtures::pt;
using frame_fixtures::text;
using frame_fixtures::text_item;

// Collects from the page's origin with an untouched transform, so the numbers in the JSON come
// from the frame alone.
std::string json(const Frame& frame, const PagedIntrospector* introspector = nullptr) {
  PageTextModel model;
  text_model_collect(frame, PageTransform{}, introspector, model.runs, model.links);
  return text_model_json(model);
}

// Items are pushed in the order given, and the expected JSON lists them in that order. The size of
// 100 by 100 points is the same for every frame.
Frame frame_of(std::vector<std::pair<Point, FrameItem>> items) {
  Frame frame = Frame::soft(Size(Abs::pt(100), Abs::pt(100)));
  for (auto& [pos, item] : items) frame.push(pos, std::move(item));
  return frame;
}

FrameItem link(Destination dest, double w, double h) {
  return FrameItem{LinkItem{std::make_shared<const Destination>(std::move(dest)), Size(Abs::pt(w), Abs::pt(h))}};
}

}  // namespace

// The file is declared before the font because members are initialised in this order and the font
// is built from the file.
struct TextModel : ::testing::Test {
  Bytes file = frame_fixtures::test_font_file("regular.ttf");
  Font font = frame_fixtures::test_font(file);
};

TEST_F(TextModel, APageWithoutTextOrLinksIsTwoEmptyArrays) {
  EXPECT_EQ(json(frame_of({})), R"({"runs":[],"links":[]})");
  // A run with an empty text is left out altogether rather than reported with empty arrays.
  EXPECT_EQ(json(frame_of({{pt(1, 1), text(text_item(font, 10, "", {}))}})), R"({"runs":[],"links":[]})");
}

TEST_F(TextModel, ARunReportsItsOriginSizeAndGlyphs) {
  // Advances are in ems: 0.5 and 0.25 at size 10 give widths of 5 and 2.5, and the second glyph
  // starts where the first ends.
  Frame frame = frame_of({{pt(10, 20), text(text_item(font, 10, "ab", {0.5, 0.25}, {0, 1}))}});
  EXPECT_EQ(json(frame), R"({"runs":[{"x":10,"y":20,"size":10,"text":"ab","cx":[0,5],"cw":[5,2.5],"cc":[0,1]}],)"
                         R"("links":[]})");
}

TEST_F(TextModel, TextIsEscapedAndClustersCountUtf16Units) {
  struct Case {
    std::string text;
    std::vector<uint16_t> clusters;
    std::string expected;  // the "text" and "cc" members
  };
  // Clusters come in as byte offsets and go out as UTF-16 units. In the emoji case b starts at
  // byte 5, after one byte and four, and is reported at unit 1 + 2 = 3.
  const Case cases[] = {
      {"q\"t\tu\x01\\", {0, 1, 2, 3, 4, 5, 6}, R"("text":"q\"t\tu\u0001\\")"},
      {"\b\f\n\r", {0, 1, 2, 3}, R"("text":"\b\f\n\r")"},
      // a, U+1F600 (four bytes, two units), b.
      {"a\xF0\x9F\x98\x80" "b", {0, 1, 5}, R"("cc":[0,1,3])"},
      // A cluster past the text's end counts as its end.
      {"é", {0, 9}, R"("cc":[0,1])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // One advance for each cluster, so every case has as many widths as glyphs.
    std::vector<double> advances(c.clusters.size(), 0.5);
    std::string out = json(frame_of({{Point(), text(text_item(font, 10, c.text, advances, c.clusters))}}));
    EXPECT_NE(out.find(c.expected), std::string::npos) << out;
  }
}

TEST_F(TextModel, GroupScalesReachTheRunsMetrics) {
  Frame inner = frame_of({{pt(1, 2), text(text_item(font, 10, "ab", {0.5, 0.25}))}});
  // The origin becomes 10 + 2 * 1 = 12 and the advances double, while the size stays at 10. The
  // size follows the vertical scale only, as the next case shows: 10 + 2 * 2 = 14 for y and a size
  // of 20, with unchanged advances.
  std::string wide = json(frame_of({{pt(10, 0), group(inner, Transform::scale(Ratio(2), Ratio(1)))}}));
  EXPECT_NE(wide.find(R"("x":12,"y":2,"size":10,"text":"ab","cx":[0,10],"cw":[10,5])"), std::string::npos) << wide;
  std::string tall = json(frame_of({{pt(0, 10), group(inner, Transform::scale(Ratio(1), Ratio(2)))}}));
  EXPECT_NE(tall.find(R"("x":1,"y":14,"size":20,"text":"ab","cx":[0,5],"cw":[5,2.5])"), std::string::npos) << tall;
}

TEST_F(TextModel, AnInfiniteAdvanceIsZeroAndMovesNothing) {
  // 1e308 ems times size 10 overflows a double. That glyph gets width 0 and the third stays at 10;
  // otherwise infinity, which JSON can't express, would spread to every later position.
  std::string out = json(frame_of({{Point(), text(text_item(font, 10, "abc", {1, 1e308, 1}))}}));
  EXPECT_NE(out.find(R"("cx":[0,10,10],"cw":[10,0,10])"), std::string::npos) << out;
}

TEST_F(TextModel, LinksCarryTheirBoxAndWhereTheyLead) {
  // An empty document's introspector knows no locations, so the third link can't be resolved and
  // keeps only its box.
  PagedDocument empty = PagedDocument::new_(SharedVec<Page>(), DocumentInfo());
  // Pages count from 1 in the destination and from 0 in the JSON, so page 3 is written as 2.
  Frame frame = frame_of({
      {pt(1, 2), link(Destination::url(SharedString("https://x.org/?a=\"b\"")), 3, 4)},
      {pt(0, 0), link(Destination::position(PagedPosition{NonZero<uint64_t>::make(3).value(), pt(5, 6)}), 1, 1)},
      {pt(0, 0), link(Destination::location(Location(u128{42})), 2, 2)},
  });
  // Under a rotation the box is spanned by the two mapped corners.
  Frame turned = frame_of({{pt(10, 10), group(frame_of({{Point(), link(Destination::url(SharedString("u")), 4, 2)}}),
                                              Transform::scale(Ratio(-1), Ratio(-1)))}});
  EXPECT_EQ(json(frame, empty.introspector.get()),
            R"({"runs":[],"links":[{"x":1,"y":2,"w":3,"h":4,"url":"https://x.org/?a=\"b\""},)"
            R"({"x":0,"y":0,"w":1,"h":1,"page":2,"px":5,"py":6},{"x":0,"y":0,"w":2,"h":2}]})");
  // Flipped around (10, 10), the corners (0, 0) and (4, 2) land on (10, 10) and (6, 8). The box
  // starts at the smaller of each coordinate, and its width and height stay positive.
  EXPECT_EQ(json(turned), R"({"runs":[],"links":[{"x":6,"y":8,"w":4,"h":2,"url":"u"}]})");
}

TEST_F(TextModel, DeepNestingCostsNoStack) {
  Frame frame = frame_of({{pt(1, 0), text(text_item(font, 10, "a", {1}))}});
  // Each level moves its content right by 1, so the run ends at 1 + 10,000 = 10,001. A walk that
  // called itself once per level would need 10,000 stack frames here.
  for (int i = 0; i < 10000; i++) frame = frame_of({{pt(1, 0), group(std::move(frame))}});
  std::string out = json(frame);
  EXPECT_NE(out.find(R"("x":10001,)"), std::string::npos) << out.substr(0, 80);
}

}  // namespace runel::bridge::text_model_test
