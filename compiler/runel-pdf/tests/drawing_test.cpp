// Shapes, paints and strokes as they reach the page's content stream.
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "pdf_world.h"
#include "runel/library/engine/sink.h"

namespace runel::pdf_test {
namespace drawing_test {

std::shared_ptr<const Shape> shape(Geometry geometry, std::optional<Paint> fill, std::optional<FixedStroke> stroke) {
  return std::make_shared<const Shape>(Shape{std::move(geometry), std::move(fill), FillRule::NonZero, std::move(stroke),
                                                 Span::detached()});
}

// The tokens of a page holding the shape at (10pt, 10pt).
std::string drawn(std::shared_ptr<const Shape> s) {
  Frame frame = Frame::hard(Size(Abs::pt(100), Abs::pt(100)));
  frame.push(Point(Abs::pt(10), Abs::pt(10)), FrameItem{std::move(s)});
  return page_tokens(export_ok(document_of({page_of(frame)})), 0);
}

size_t count(const std::string& text, std::string_view word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

void expect_balanced(const std::string& content) {
  EXPECT_EQ(count(content, " q "), count(content, " Q ")) << content;
}

Paint black() { return Paint(Color(ProcessColor::luma(0))); }

FixedStroke stroke_of(Abs thickness) {
  FixedStroke s = FixedStroke::default_();
  s.thickness = thickness;
  return s;
}

TEST(PdfDrawing, NegativeRectanglesExtendLeftward) {
  std::string content = drawn(shape(Geometry::rect(Size(Abs::pt(-20), Abs::pt(10))), black(), std::nullopt));
  EXPECT_NE(content.find(" 0 0 m -20 0 l -20 10 l 0 10 l h f "), std::string::npos) << content;
  expect_balanced(content);
}

TEST(PdfDrawing, WhatIsNotDrawn) {
  // A stroke of 0pt: only the fill.
  std::string thin = drawn(shape(Geometry::rect(Size(Abs::pt(5), Abs::pt(5))), black(), stroke_of(Abs())));
  EXPECT_EQ(count(thin, " f "), 1u) << thin;
  EXPECT_EQ(count(thin, " w "), 0u) << thin;
  // Neither fill nor stroke: no path at all, and the transform still closed.
  std::string none = drawn(shape(Geometry::line(Point(Abs::pt(5), Abs::pt(5))), std::nullopt, std::nullopt));
  EXPECT_EQ(count(none, " l "), 0u) << none;
  expect_balanced(none);
}

TEST(PdfDrawing, ColoursAndOpacity) {
  struct Case {
    Color color;
    std::string_view expected;
  };
  std::vector<Case> cases = {
      {Color(ProcessColor::rgb(1, 0, 0, 128.0f / 255.0f)), "/Crgb cs 1 0 0 scn"},
      {Color(ProcessColor::luma(0.5)), "/Cg cs 0.502 scn"},
      {Color(ProcessColor::cmyk(0, 1, 0, 0)), "/Ccmyk cs 0 1 0 0 scn"},
      {Color(SpotColor(SpotColorant{SpotColorantName::custom("Gold"), ProcessColor::rgb(1, 0.8f, 0)}, 0.5)),
       "/Cs0 cs 0.502 scn"},
  };
  for (const Case& c : cases) {
    std::string content = drawn(shape(Geometry::rect(Size(Abs::pt(5), Abs::pt(5))), Paint(c.color), std::nullopt));
    EXPECT_NE(content.find(c.expected), std::string::npos) << content;
  }
  // Alpha 128 is opacity 128 / 255 through a graphics state; CMYK is always opaque.
  std::string translucent = drawn(shape(Geometry::rect(Size(Abs::pt(5), Abs::pt(5))),
                                        Paint(cases[0].color), std::nullopt));
  EXPECT_NE(translucent.find(" /Gs0 gs "), std::string::npos) << translucent;
  Frame frame = Frame::hard(Size(Abs::pt(100), Abs::pt(100)));
  frame.push(Point(), FrameItem{shape(Geometry::rect(Size(Abs::pt(5), Abs::pt(5))), Paint(cases[0].color), std::nullopt)});
  std::vector<uint8_t> pdf = export_ok(document_of({page_of(frame)}));
  QPDF read;
  read.processMemoryFile("test", reinterpret_cast<const char*>(pdf.data()), pdf.size());
  QPDFObjectHandle gs = QPDFPageDocumentHelper(read).getAllPages().at(0).getObjectHandle().getKey("/Resources")
                            .getKey("/ExtGState").getKey("/Gs0");
  EXPECT_NEAR(gs.getKey("/ca").getNumericValue(), 128.0 / 255.0, 1e-4) << gs.unparse();
  std::string cmyk = drawn(shape(Geometry::rect(Size(Abs::pt(5), Abs::pt(5))), Paint(cases[2].color), std::nullopt));
  EXPECT_EQ(cmyk.find(" gs "), std::string::npos) << cmyk;
}

TEST(PdfDrawing, StrokesCarryTheirDash) {
  FixedStroke dashed = stroke_of(Abs::pt(2));
  dashed.dash = DashPattern<Abs, Abs>{{Abs::pt(3), Abs::pt(1)}, Abs::pt(1)};
  dashed.cap = LineCap::Round;
  std::string content = drawn(shape(Geometry::line(Point(Abs::pt(50), Abs::pt(0))), std::nullopt, dashed));
  EXPECT_NE(content.find(" [ 3 1 ] 1 d "), std::string::npos) << content;
  EXPECT_NE(content.find(" 2 w 1 J 0 j 4 M "), std::string::npos) << content;
  EXPECT_NE(content.find(" 0 0 m 50 0 l S "), std::string::npos) << content;
}

// The runs of a page, one line each, and how many of them carry their text as ActualText.
size_t actual_texts(const std::vector<std::shared_ptr<const TextItem>>& runs) {
  Frame frame = Frame::hard(Size(Abs::pt(200), Abs::pt(200)));
  for (size_t i = 0; i < runs.size(); ++i) frame.push(Point(Abs::pt(10), Abs::pt(20.0 + 15.0 * i)), FrameItem{runs[i]});
  return count(page_content(export_ok(document_of({page_of(frame)})), 0), "/ActualText");
}

// A run whose glyphs stand for `text`, each glyph for the cluster given.
std::shared_ptr<const TextItem> retexted(const std::shared_ptr<const TextItem>& run, std::string_view text,
                                         std::vector<std::pair<uint16_t, uint16_t>> clusters) {
  auto copy = std::make_shared<TextItem>(*run);
  copy->text = SharedString(text);
  for (size_t i = 0; i < copy->glyphs.size() && i < clusters.size(); ++i)
    copy->glyphs[i].range = {clusters[i].first, clusters[i].second};
  return copy;
}

// A glyph that stands for two texts cannot say both in the font's map: the run that brings the
// second carries ActualText, within one run or across runs, and only that run.
TEST(PdfDrawing, GlyphsStandingForTwoTextsGiveActualText) {
  FontInstance font = instance(libertinus(false));
  auto ab = run(font, "ab");
  auto a = run(font, "a");
  auto a_as_b = retexted(a, "b", {{0, 1}});
  auto aa = run(font, "aa");
  auto aa_as_ab = retexted(aa, "ab", {{0, 1}, {1, 2}});
  auto aa_one_cluster = retexted(aa, "a", {{0, 1}, {0, 1}});
  EXPECT_EQ(actual_texts({ab, a, ab}), 0u);
  EXPECT_EQ(actual_texts({ab, a_as_b, ab}), 1u);
  EXPECT_EQ(actual_texts({a_as_b, ab}), 1u);
  EXPECT_EQ(actual_texts({aa_as_ab}), 1u);
  // A cluster's later glyphs stand for nothing.
  EXPECT_EQ(actual_texts({aa_one_cluster, a}), 0u);
}

Span test_span(uint64_t number) { return Span::from_number(FileId::from_raw(7), number); }

std::shared_ptr<const Shape> spanned(Geometry geometry, std::optional<Paint> fill, std::optional<FixedStroke> stroke,
                                     Span span) {
  return std::make_shared<const Shape>(
      Shape{std::move(geometry), std::move(fill), FillRule::NonZero, std::move(stroke), span});
}

// The error names the item being drawn: the shape, the text's first glyph, the page's fill rule.
TEST(PdfDrawing, GradientsAndTilingsAreRefusedAtTheirItem) {
  Paint gradient(Gradient(Gradient::Kind::Linear));
  Size square(Abs::pt(5), Abs::pt(5));
  FixedStroke gradient_stroke = stroke_of(Abs::pt(1));
  gradient_stroke.paint = gradient;

  Frame filled = Frame::hard(Size(Abs::pt(100), Abs::pt(100)));
  filled.push(Point(), FrameItem{spanned(Geometry::rect(square), gradient, std::nullopt, test_span(10))});
  Frame stroked = Frame::hard(Size(Abs::pt(100), Abs::pt(100)));
  stroked.push(Point(), FrameItem{spanned(Geometry::rect(square), black(), gradient_stroke, test_span(11))});
  TextItem text = *run(instance(libertinus(false)), "ab");
  text.fill = gradient;
  text.glyphs[0].span = test_span(12);
  text.glyphs[1].span = test_span(13);
  Frame written = Frame::hard(Size(Abs::pt(100), Abs::pt(100)));
  written.push(Point(Abs::pt(10), Abs::pt(20)), FrameItem{std::make_shared<const TextItem>(std::move(text))});
  Page page = page_of(Frame::hard(Size(Abs::pt(100), Abs::pt(100))));
  page.fill = Smart<std::optional<Paint>>::custom(gradient);
  page.fill_span = test_span(14);

  struct Case {
    const char* name;
    Page page;
    uint64_t number;
  };
  const Case kCases[] = {
      {"shape fill", page_of(filled), 10},
      {"shape stroke", page_of(stroked), 11},
      {"text fill", page_of(written), 12},
      {"page fill", page, 14},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto result = runel_pdf::pdf(document_of({c.page}), untagged());
    ASSERT_FALSE(result.is_ok());
    EXPECT_EQ(result.error()[0].message.view(), "gradient paints cannot be exported yet");
    EXPECT_EQ(result.error()[0].span, DiagSpan::from(test_span(c.number)));
  }
}

// What the export draws nothing for yet warns at the element, once however often it is drawn.
TEST(PdfDrawing, CurvesAndClipsWarnOncePerElement) {
  Frame frame = Frame::hard(Size(Abs::pt(100), Abs::pt(100)));
  // Curves have no payload yet, so the geometry holds none.
  Geometry curve{std::shared_ptr<const Curve>()};
  frame.push(Point(), FrameItem{spanned(curve, black(), std::nullopt, test_span(20))});
  frame.push(Point(), FrameItem{spanned(curve, black(), std::nullopt, test_span(20))});
  Frame clipped = Frame::hard(Size(Abs::pt(50), Abs::pt(50)));
  clipped.push(Point(), FrameItem{spanned(Geometry::rect(Size(Abs::pt(5), Abs::pt(5))), black(), std::nullopt,
                                          test_span(21))});
  // Nor do clip outlines: any object stands in for one, since the export only asks whether a clip is set.
  auto owner = std::make_shared<int>(0);
  clipped.clip(std::shared_ptr<const Curve>(owner, reinterpret_cast<const Curve*>(owner.get())));
  frame.push_frame(Point(), clipped);

  Sink warnings;
  auto result = runel_pdf::pdf(document_of({page_of(frame), page_of(frame)}), untagged(), warnings);
  ASSERT_TRUE(result.is_ok());
  ASSERT_EQ(warnings.warnings().size(), 2u);
  EXPECT_EQ(warnings.warnings()[0].message.view(), "curves are not exported yet");
  EXPECT_EQ(warnings.warnings()[0].span, DiagSpan::from(test_span(20)));
  EXPECT_EQ(warnings.warnings()[1].message.view(), "clip paths are not exported yet");
  EXPECT_EQ(warnings.warnings()[1].span, DiagSpan::from(test_span(21)));
}

}  // namespace drawing_test
}  // namespace runel::pdf_test
