// Shapes, paints and strokes as they reach the page's content stream.
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <cmath>
#include <limits>

#include "convert.h"
#include "pdf_world.h"
#include "runel/library/visualize/curve.h"
#include "runel/library/visualize/tiling_inner.h"
#include "runel/pdf/standards.h"
#include "tags/tree/mod.h"

namespace runel::pdf_test {
namespace drawing_test {

std::shared_ptr<const Shape> shape(Geometry geometry, std::optional<Paint> fill, std::optional<FixedStroke> stroke) {
  return std::make_shared<const Shape>(Shape{std::move(geometry), std::move(fill), FillRule::NonZero, std::move(stroke),
                                                 Span::detached()});
}

// The tokens of a page holding the shape at (10pt, 10pt).
std::string drawn(std::shared_ptr<const Shape> s) {
  Frame frame = Frame::hard(Size(Abs::pt(100), Abs::pt(100)));
  frame.push(Point(Abs::pt(10), Abs::pt(10)), FrameItem{*s});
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
  frame.push(Point(), FrameItem{*shape(Geometry::rect(Size(Abs::pt(5), Abs::pt(5))), Paint(cases[0].color), std::nullopt)});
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
  // Stroked glyphs take the whole line style too, not only the width.
  auto text = std::make_shared<TextItem>(*run(instance(libertinus(false)), "ab"));
  text->set_stroke(dashed);
  Frame frame = Frame::hard(Size(Abs::pt(100), Abs::pt(100)));
  frame.push(Point(Abs::pt(10), Abs::pt(20)), FrameItem{*text});
  std::string glyphs = page_tokens(export_ok(document_of({page_of(frame)})), 0);
  EXPECT_NE(glyphs.find(" 2 w 1 J 0 j 4 M [ 3 1 ] 1 d BT "), std::string::npos) << glyphs;
  EXPECT_NE(glyphs.find(" 2 Tr "), std::string::npos) << glyphs;
}

// The runs of a page, one line each: how many of them carry their text as ActualText, and the
// lines poppler reads.
std::pair<size_t, std::string> actual_texts(const std::vector<std::shared_ptr<const TextItem>>& runs) {
  Frame frame = Frame::hard(Size(Abs::pt(200), Abs::pt(200)));
  for (size_t i = 0; i < runs.size(); ++i) frame.push(Point(Abs::pt(10), Abs::pt(20.0 + 15.0 * i)), FrameItem{*runs[i]});
  std::vector<uint8_t> pdf = export_ok(document_of({page_of(frame)}));
  std::string text = run_tool(pdf, "pdftotext -raw").output;
  if (!text.empty() && text.back() == '\f') text.pop_back();
  return {count(page_content(pdf, 0), "/ActualText"), text};
}

// A run whose glyphs stand for `text`, each glyph for the cluster given.
std::shared_ptr<const TextItem> retexted(const std::shared_ptr<const TextItem>& run, std::string_view text,
                                         std::vector<std::pair<uint16_t, uint16_t>> clusters) {
  auto copy = std::make_shared<TextItem>(*run);
  copy->text = SharedString(text);
  for (size_t i = 0; i < copy->glyphs.size() && i < clusters.size(); ++i) {
    TextGlyph glyph = copy->glyphs[i];
    glyph.range = {clusters[i].first, clusters[i].second};
    copy->glyphs.set(i, glyph);
  }
  return copy;
}

// A glyph that stands for two texts cannot say both in the font's map: the run that brings the
// second carries ActualText, within one run or across runs, and only that run.
// A glyph that stands for a second text (as small capitals share glyphs between cases) takes a
// further font of its face with a map of its own, also within one run, which is cut where that
// happens; the face's fourth text for one glyph is where ActualText comes back.
TEST(PdfDrawing, GlyphsStandingForTwoTextsTakeFontsOfTheirOwn) {
  using Result = std::pair<size_t, std::string>;
  FontInstance font = instance(libertinus(false));
  auto ab = run(font, "ab");
  auto a = run(font, "a");
  auto a_as = [&](const char* text) { return retexted(a, text, {{0, 1}}); };
  auto aa = run(font, "aa");
  auto aa_as_ab = retexted(aa, "ab", {{0, 1}, {1, 2}});
  auto aa_one_cluster = retexted(aa, "a", {{0, 1}, {0, 1}});
  EXPECT_EQ(actual_texts({ab, a, ab}), (Result{0, "ab\na\nab\n"}));
  EXPECT_EQ(actual_texts({ab, a_as("b"), ab}), (Result{0, "ab\nb\nab\n"}));
  EXPECT_EQ(actual_texts({a_as("b"), ab}), (Result{0, "b\nab\n"}));
  EXPECT_EQ(actual_texts({aa_as_ab}), (Result{0, "ab\n"}));
  // A cluster's later glyphs stand for nothing.
  EXPECT_EQ(actual_texts({aa_one_cluster, a}).first, 0u);
  EXPECT_EQ(actual_texts({a, a_as("b"), a_as("c"), a_as("d"), a_as("e")}).first, 1u);
}

Span test_span(uint64_t number) { return Span::from_number(FileId::from_raw(7), number); }

std::shared_ptr<const Shape> spanned(Geometry geometry, std::optional<Paint> fill, std::optional<FixedStroke> stroke,
                                     Span span) {
  return std::make_shared<const Shape>(
      Shape{std::move(geometry), std::move(fill), FillRule::NonZero, std::move(stroke), span});
}

Tiling square_tiling(double size, double spacing, Paint paint) {
  TilingInner inner;
  inner.frame = Frame::soft(Size(Abs::pt(size), Abs::pt(size)));
  inner.frame.push(Point(), FrameItem{*shape(Geometry::rect(Size(Abs::pt(3), Abs::pt(3))), paint, std::nullopt)});
  inner.size = inner.frame.size();
  inner.spacing = Size(Abs::pt(spacing), Abs::pt(spacing));
  return Tiling(std::move(inner));
}

Paint conic(ColorSpace space, Color a, Color b) {
  std::vector<ColorStop> stops = {{a, Ratio(0)}, {b, Ratio(1)}};
  return Paint(Gradient(ConicGradient{stops, Angle::deg(0), Axes<Ratio>(Ratio(0.5), Ratio(0.5)), space,
                                      std::nullopt, true}));
}

// Conic gradients and tilings paint every kind of item: shape fills and strokes, text and the page.
TEST(PdfDrawing, EveryPaintReachesEveryItem) {
  const Paint paints[] = {Paint(Gradient(Gradient::Kind::Conic)), Paint(square_tiling(10, 5, black()))};
  for (const Paint& paint : paints) {
    SCOPED_TRACE(paint.repr().str());
    FixedStroke painted_stroke = stroke_of(Abs::pt(1));
    painted_stroke.paint = paint;
    Frame frame = Frame::hard(Size(Abs::pt(100), Abs::pt(100)));
    frame.push(Point(), FrameItem{*spanned(Geometry::rect(Size(Abs::pt(5), Abs::pt(5))), paint, std::nullopt,
                                          test_span(10))});
    frame.push(Point(), FrameItem{*spanned(Geometry::rect(Size(Abs::pt(5), Abs::pt(5))), black(), painted_stroke,
                                          test_span(11))});
    TextItem text = *run(instance(libertinus(false)), "ab");
    text.fill = paint;
    frame.push(Point(Abs::pt(10), Abs::pt(20)), FrameItem{std::move(text)});
    Page page = page_of(frame);
    page.fill = Smart<std::optional<Paint>>::custom(paint);
    std::vector<uint8_t> pdf = export_ok(document_of({page}));
    EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
    EXPECT_EQ(count(page_tokens(pdf, 0), " /Pattern "), 4u);
  }
}

Point point_at(double x, double y) { return Point(Abs::pt(x), Abs::pt(y)); }

Paint two_stop(Gradient::Kind kind, ColorSpace space) {
  std::vector<ColorStop> stops = {{Color(ProcessColor::rgb(1, 0, 0)), Ratio(0)},
                                  {Color(ProcessColor::rgb(0, 0, 1)), Ratio(1)}};
  if (kind == Gradient::Kind::Radial)
    return Paint(Gradient(RadialGradient{stops, Axes<Ratio>(Ratio(0.5), Ratio(0.5)), Ratio(0.5),
                                         Axes<Ratio>(Ratio(0.5), Ratio(0.5)), Ratio(0), space, std::nullopt, true}));
  return Paint(Gradient(LinearGradient{stops, Angle::deg(0), space, std::nullopt, true}));
}

// The pixel (x, y) of the first page at 72 dpi, one pixel per point.
std::array<int, 3> pixel(const std::vector<uint8_t>& pdf, int x, int y) {
  std::string ppm = run_tool(pdf, "pdftoppm -r 72").output;
  size_t at = 0;
  std::string fields[4];
  for (std::string& f : fields) {
    while (at < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[at]))) at++;
    while (at < ppm.size() && !std::isspace(static_cast<unsigned char>(ppm[at]))) f += ppm[at++];
  }
  int width = std::atoi(fields[1].c_str());
  size_t i = at + 1 + (static_cast<size_t>(y) * width + x) * 3;
  if (fields[0] != "P6" || i + 2 >= ppm.size()) return {-1, -1, -1};
  return {uint8_t(ppm[i]), uint8_t(ppm[i + 1]), uint8_t(ppm[i + 2])};
}

// A gradient on a shape spans the shape's own box (a negative width mirrors it), and a stroke
// paints through a pattern too.
TEST(PdfDrawing, GradientsPaintShadingPatternsOverTheirBox) {
  Frame frame = Frame::hard(Size(Abs::pt(200), Abs::pt(200)));
  frame.push(point_at(10, 10), FrameItem{*shape(Geometry::rect(Size(Abs::pt(80), Abs::pt(10))),
                                               two_stop(Gradient::Kind::Linear, ColorSpace::Srgb), std::nullopt)});
  frame.push(point_at(190, 10), FrameItem{*shape(Geometry::rect(Size(Abs::pt(-80), Abs::pt(10))),
                                                two_stop(Gradient::Kind::Linear, ColorSpace::Srgb), std::nullopt)});
  frame.push(point_at(10, 100), FrameItem{*shape(Geometry::rect(Size(Abs::pt(80), Abs::pt(80))),
                                                two_stop(Gradient::Kind::Radial, ColorSpace::Srgb), std::nullopt)});
  FixedStroke line = stroke_of(Abs::pt(4));
  line.paint = two_stop(Gradient::Kind::Linear, ColorSpace::Oklab);
  frame.push(point_at(110, 100), FrameItem{*shape(Geometry::line(point_at(80, 0)), std::nullopt, line)});
  std::vector<uint8_t> pdf = export_ok(document_of({page_of(frame)}));
  EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
  std::string content = page_tokens(pdf, 0);
  EXPECT_EQ(count(content, " /Pattern "), 4u) << content;

  struct Case {
    const char* name;
    int x, y;
    std::array<int, 3> rgb;
    int tolerance;
  };
  const Case kCases[] = {
      {"linear start", 10, 15, {255, 0, 0}, 3},     {"linear end", 89, 15, {0, 0, 255}, 3},
      {"mirrored start", 189, 15, {255, 0, 0}, 3},  {"mirrored end", 110, 15, {0, 0, 255}, 3},
      {"radial centre", 49, 139, {255, 0, 0}, 12},   {"radial corner", 10, 100, {0, 0, 255}, 3},
      {"stroke start", 110, 100, {255, 0, 0}, 16}, {"stroke end", 189, 100, {0, 0, 255}, 16},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::array<int, 3> got = pixel(pdf, c.x, c.y);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(got[i], c.rgb[i], c.tolerance) << "channel " << i;
  }
}

// 0° in sRGB: the first stop twice, then the second; Oklab black to white gains stops, two equal
// colours none.
TEST(PdfDrawing, ShadingStopsFollowTheInterpolationSpace) {
  auto stops_of = [](Paint paint) {
    Frame frame = Frame::hard(Size(Abs::pt(100), Abs::pt(100)));
    frame.push(point_at(0, 0), FrameItem{*shape(Geometry::rect(Size(Abs::pt(40), Abs::pt(10))), paint, std::nullopt)});
    std::string text = run_tool(export_ok(document_of({page_of(frame)})),
                                "qpdf --qdf --object-streams=disable {} -").output;
    return count(text, "/FunctionType 2");
  };
  EXPECT_EQ(stops_of(two_stop(Gradient::Kind::Linear, ColorSpace::Srgb)), 1u);
  EXPECT_GT(stops_of(Paint(Gradient(Gradient::Kind::Linear))), 2u);
  std::vector<ColorStop> same = {{Color(ProcessColor::rgb(1, 0, 0)), Ratio(0)},
                                 {Color(ProcessColor::rgb(1, 0, 0)), Ratio(1)}};
  EXPECT_EQ(stops_of(Paint(Gradient(LinearGradient{same, Angle::deg(0), ColorSpace::Oklab, std::nullopt, true}))), 1u);
}

// The whole file as qpdf writes it readable, streams uncompressed.
std::string readable(const std::vector<uint8_t>& pdf) {
  return run_tool(pdf, "qpdf --qdf --object-streams=disable {} -").output;
}

// A conic gradient is a sweep shading whose calculator function holds one piece per sample: steps
// of 0.25 between equal colours, 0.005 in Oklch and 0.05 in sRGB.
TEST(PdfDrawing, ConicGradientsSweepInStepsOfTheirSpace) {
  Color red = Color(ProcessColor::rgb(1, 0, 0)), blue = Color(ProcessColor::rgb(0, 0, 1));
  struct Case {
    const char* name;
    Paint paint;
    size_t pieces;
  };
  const Case cases[] = {
      {"equal colours", conic(ColorSpace::Srgb, red, red), 4},
      {"oklch", conic(ColorSpace::Oklch, red, blue), 200},
      {"srgb", conic(ColorSpace::Srgb, red, blue), 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame frame = Frame::hard(Size(Abs::pt(100), Abs::pt(100)));
    frame.push(point_at(10, 10), FrameItem{*shape(Geometry::rect(Size(Abs::pt(80), Abs::pt(80))), c.paint, std::nullopt)});
    std::vector<uint8_t> pdf = export_ok(document_of({page_of(frame)}));
    EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
    std::string text = readable(pdf);
    EXPECT_EQ(count(text, "/ShadingType 1"), 1u);
    EXPECT_EQ(count(text, "/FunctionType 4"), 1u);
    EXPECT_EQ(count(text, " ifelse "), c.pieces - 1);
  }
  // Red at 0, blue at the end of the turn: the two sides of the start line differ most.
  Frame frame = Frame::hard(Size(Abs::pt(100), Abs::pt(100)));
  frame.push(point_at(0, 0), FrameItem{*shape(Geometry::rect(Size(Abs::pt(100), Abs::pt(100))),
                                              conic(ColorSpace::Srgb, red, blue), std::nullopt)});
  std::vector<uint8_t> pdf = export_ok(document_of({page_of(frame)}));
  std::array<int, 3> left_above = pixel(pdf, 10, 48), left_below = pixel(pdf, 10, 52);
  EXPECT_GT(std::abs(left_above[0] - left_below[0]), 200) << left_above[0] << " " << left_below[0];
}

// A tile 10 pt wide with 5 pt of spacing repeats every 15 pt from the shape's own origin; one cell
// serves both shapes, and a gradient painting twice is one shading.
TEST(PdfDrawing, TilingsRepeatTheirCellFromTheShapesOrigin) {
  Paint tiles(square_tiling(10, 5, black()));
  Frame frame = Frame::hard(Size(Abs::pt(200), Abs::pt(100)));
  frame.push(point_at(10, 10), FrameItem{*shape(Geometry::rect(Size(Abs::pt(60), Abs::pt(60))), tiles, std::nullopt)});
  frame.push(point_at(110, 10), FrameItem{*shape(Geometry::rect(Size(Abs::pt(60), Abs::pt(60))), tiles, std::nullopt)});
  frame.push(point_at(0, 80), FrameItem{*shape(Geometry::rect(Size(Abs::pt(20), Abs::pt(10))),
                                              two_stop(Gradient::Kind::Linear, ColorSpace::Oklab), std::nullopt)});
  frame.push(point_at(30, 80), FrameItem{*shape(Geometry::rect(Size(Abs::pt(20), Abs::pt(10))),
                                               two_stop(Gradient::Kind::Linear, ColorSpace::Oklab), std::nullopt)});
  std::vector<uint8_t> pdf = export_ok(document_of({page_of(frame)}));
  EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
  std::string text = readable(pdf);
  EXPECT_EQ(count(text, "/PatternType 1"), 2u);
  EXPECT_EQ(count(text, "/XStep 15"), 2u) << text.substr(0, 4000);
  EXPECT_EQ(count(text, "/YStep 15"), 2u);
  EXPECT_EQ(count(text, "/ShadingType 2"), 1u);
  struct Case {
    int x, y;
    int grey;
  };
  // Tiles of the first shape at 10 + 15k, dark for their first 3 pt; the second's at 110 + 15k.
  const Case cases[] = {{11, 11, 0}, {16, 16, 255}, {26, 26, 0}, {30, 11, 255}, {111, 41, 0}, {114, 41, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_NEAR(pixel(pdf, c.x, c.y)[0], c.grey, 40);
  }
}

// Translucent stops paint through a soft mask of their opacities: the half-transparent end is paler.
TEST(PdfDrawing, TranslucentStopsMaskTheirShape) {
  std::vector<ColorStop> stops = {{Color(ProcessColor::rgb(0, 0, 1, 1)), Ratio(0)},
                                  {Color(ProcessColor::rgb(0, 0, 1, 0.5f)), Ratio(1)}};
  Paint paint(Gradient(LinearGradient{stops, Angle::deg(0), ColorSpace::Srgb, std::nullopt, true}));
  Frame frame = Frame::hard(Size(Abs::pt(100), Abs::pt(100)));
  frame.push(point_at(0, 0), FrameItem{*shape(Geometry::rect(Size(Abs::pt(100), Abs::pt(20))), paint, std::nullopt)});
  std::vector<uint8_t> pdf = export_ok(document_of({page_of(frame)}));
  EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
  std::string text = readable(pdf);
  EXPECT_EQ(count(text, "/SMask"), 1u);
  EXPECT_EQ(count(text, "/ShadingType 2"), 2u);
  std::array<int, 3> start = pixel(pdf, 0, 10), end = pixel(pdf, 99, 10);
  EXPECT_NEAR(start[0], 0, 6);
  EXPECT_NEAR(start[2], 255, 3);
  EXPECT_NEAR(end[0], 128, 12);
  EXPECT_NEAR(end[2], 255, 3);

  // Text masks its glyphs the same way, and stays text.
  TextItem masked = *run(instance(libertinus(false)), "Masked");
  masked.fill = paint;
  Frame written = Frame::hard(Size(Abs::pt(100), Abs::pt(100)));
  written.push(point_at(10, 50), FrameItem{std::move(masked)});
  std::vector<uint8_t> text_pdf = export_ok(document_of({page_of(written)}));
  EXPECT_EQ(run_tool(text_pdf, "qpdf --check").status, 0);
  EXPECT_EQ(count(readable(text_pdf), "/SMask"), 1u);
  EXPECT_NE(run_tool(text_pdf, "pdftotext").output.find("Masked"), std::string::npos);
}

// A stop of a CMYK, grey or spot colour looks as the same colour painted solid: each end of the
// sRGB ramp matches a solid rectangle of its stop's colour.
TEST(PdfDrawing, StopsLookLikeTheirSolidColours) {
  const Color ends[][2] = {
      {Color(ProcessColor::cmyk(0.6f, 0.1f, 0, 0.2f)), Color(ProcessColor::luma(0.3f))},
      {Color(SpotColor(SpotColorant{SpotColorantName::custom("Gold"), ProcessColor::rgb(1, 0.8f, 0)}, 0.5)),
       Color(SpotColor(SpotColorant{SpotColorantName::custom("Ink"), ProcessColor::cmyk(0, 1, 1, 0)}, 0.7))},
  };
  Frame frame = Frame::hard(Size(Abs::pt(100), Abs::pt(100)));
  for (size_t row = 0; row < std::size(ends); row++) {
    double y = 10 + 40.0 * row;
    std::vector<ColorStop> stops = {{ends[row][0], Ratio(0)}, {ends[row][1], Ratio(1)}};
    Paint ramp(Gradient(LinearGradient{stops, Angle::deg(0), ColorSpace::Srgb, std::nullopt, true}));
    frame.push(point_at(0, y), FrameItem{*shape(Geometry::rect(Size(Abs::pt(100), Abs::pt(10))), ramp, std::nullopt)});
    for (int end = 0; end < 2; end++)
      frame.push(point_at(90.0 * end, y + 15),
                 FrameItem{*shape(Geometry::rect(Size(Abs::pt(10), Abs::pt(10))), Paint(ends[row][end]), std::nullopt)});
  }
  std::vector<uint8_t> pdf = export_ok(document_of({page_of(frame)}));
  EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
  for (int row = 0; row < 2; row++) {
    for (int end = 0; end < 2; end++) {
      SCOPED_TRACE(testing::Message() << "row " << row << " end " << end);
      std::array<int, 3> ramp = pixel(pdf, end ? 99 : 0, 15 + 40 * row);
      std::array<int, 3> solid = pixel(pdf, end ? 95 : 5, 30 + 40 * row);
      for (int i = 0; i < 3; i++) EXPECT_NEAR(ramp[i], solid[i], 4) << "channel " << i;
    }
  }
}

// A tiling can paint inside its own tile; a huge stop count or colour count stays bounded.
TEST(PdfDrawing, NestedTilingsAndManyStopsStayBounded) {
  Paint inner(square_tiling(4, 1, black()));
  Paint outer(square_tiling(20, 0, inner));
  std::vector<ColorStop> stops;
  for (int i = 0; i < 1000; i++) {
    float v = static_cast<float>(i % 2);
    stops.push_back({Color(ProcessColor::rgb(v, 0, 1 - v)), Ratio(i / 999.0)});
  }
  Paint many(Gradient(LinearGradient{stops, Angle::deg(0), ColorSpace::Srgb, std::nullopt, true}));
  std::vector<ColorStop> colours(stops.begin(), stops.begin() + 200);
  for (size_t i = 0; i < colours.size(); i++) colours[i].second = Ratio(i / 199.0);
  Paint swept(Gradient(ConicGradient{colours, Angle::deg(30), Axes<Ratio>(Ratio(0.5), Ratio(0.5)),
                                     ColorSpace::Oklab, std::nullopt, true}));
  Frame frame = Frame::hard(Size(Abs::pt(100), Abs::pt(100)));
  frame.push(point_at(0, 0), FrameItem{*shape(Geometry::rect(Size(Abs::pt(40), Abs::pt(40))), outer, std::nullopt)});
  frame.push(point_at(50, 0), FrameItem{*shape(Geometry::rect(Size(Abs::pt(40), Abs::pt(10))), many, std::nullopt)});
  frame.push(point_at(50, 50), FrameItem{*shape(Geometry::rect(Size(Abs::pt(40), Abs::pt(40))), swept, std::nullopt)});
  frame.push(point_at(0, 50), FrameItem{*shape(Geometry::rect(Size()), swept, std::nullopt)});
  std::vector<uint8_t> pdf = export_ok(document_of({page_of(frame)}));
  EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
  EXPECT_EQ(count(readable(pdf), "/PatternType 1"), 2u);
}

std::shared_ptr<const Curve> curve_of(Curve curve) { return std::make_shared<const Curve>(std::move(curve)); }

Point pt(double x, double y) { return Point(Abs::pt(x), Abs::pt(y)); }

// Every item gives its command in order, the fill rule and the stroke their painting operator;
// an ellipse stays open and a curve without items draws nothing at all.
TEST(PdfDrawing, CurvesDrawOneCommandPerItem) {
  Curve path;
  path.move_(pt(0, 0));
  path.line(pt(10, 0));
  path.cubic(pt(10, 5), pt(20, 5), pt(20, 10));
  path.close();
  auto even_odd = [](std::shared_ptr<const Shape> s) {
    Shape copy = *s;
    copy.fill_rule = FillRule::EvenOdd;
    return std::make_shared<const Shape>(std::move(copy));
  };
  Geometry ellipse{curve_of(Curve::ellipse(Size(Abs::pt(20), Abs::pt(10))))};
  struct Case {
    const char* name;
    std::shared_ptr<const Shape> shape;
    std::string_view expected;
  };
  const Case kCases[] = {
      {"filled", shape(Geometry{curve_of(path)}, black(), std::nullopt), " 0 0 m 10 0 l 10 5 20 5 20 10 c h f "},
      {"even-odd and stroked", even_odd(shape(Geometry{curve_of(path)}, black(), stroke_of(Abs::pt(1)))),
       " 20 10 c h B* "},
      {"stroked only", shape(Geometry{curve_of(path)}, std::nullopt, stroke_of(Abs::pt(1))), " 20 10 c h S "},
      {"ellipse", shape(ellipse, black(), std::nullopt), " 0 5 m 0 2.2411 4.4822 0 10 0 c "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string content = drawn(c.shape);
    EXPECT_NE(content.find(c.expected), std::string::npos) << content;
    expect_balanced(content);
  }
  std::string open = drawn(shape(ellipse, black(), std::nullopt));
  EXPECT_EQ(count(open, " c "), 4u) << open;
  EXPECT_EQ(count(open, " h "), 0u) << open;

  std::string empty = drawn(shape(Geometry{curve_of(Curve())}, black(), stroke_of(Abs::pt(1))));
  for (std::string_view op : {" m ", " f ", " S ", " B ", " scn "}) EXPECT_EQ(count(empty, op), 0u) << op << empty;
  expect_balanced(empty);
}

Transform scale(double sx, double sy) { return Transform{Ratio(sx), Ratio(), Ratio(), Ratio(sy), Abs(), Abs()}; }

// How deep in q ... Q the content is where `at` begins.
int depth_at(const std::string& content, size_t at) {
  std::string head = content.substr(0, at);
  return static_cast<int>(count(head, " q ")) - static_cast<int>(count(head, " Q "));
}

// A page with a 5pt square, then a group at (20pt, 30pt) holding one, clipped to `clip` (none
// when null) under `transform`, then another square.
std::string clipped_page(std::shared_ptr<const Curve> clip, Transform transform = Transform::identity()) {
  Frame inner = Frame::hard(Size(Abs::pt(50), Abs::pt(50)));
  inner.push(Point(), FrameItem{*shape(Geometry::rect(Size(Abs::pt(6), Abs::pt(6))), black(), std::nullopt)});
  GroupItem group(std::move(inner));
  group.clip = std::move(clip);
  group.transform = transform;
  Frame frame = Frame::hard(Size(Abs::pt(100), Abs::pt(100)));
  frame.push(Point(), FrameItem{*shape(Geometry::rect(Size(Abs::pt(5), Abs::pt(5))), black(), std::nullopt)});
  frame.push(pt(20, 30), FrameItem::group(std::move(group)));
  frame.push(Point(), FrameItem{*shape(Geometry::rect(Size(Abs::pt(7), Abs::pt(7))), black(), std::nullopt)});
  return page_tokens(export_ok(document_of({page_of(frame)})), 0);
}

// The clip sits in page space around the group's items only, and is gone for what follows it.
TEST(PdfDrawing, GroupClipsWrapTheirItems) {
  std::string content = clipped_page(curve_of(Curve::rect(Size(Abs::pt(40), Abs::pt(10)))));
  size_t clip = content.find(" 20 30 m 60 30 l 60 40 l 20 40 l h W n ");
  ASSERT_NE(clip, std::string::npos) << content;
  EXPECT_EQ(count(content, " W n "), 1u) << content;
  size_t before = content.find(" 5 0 l "), inside = content.find(" 6 0 l "), after = content.find(" 7 0 l ");
  ASSERT_TRUE(before < clip && clip < inside && inside < after) << content;
  EXPECT_EQ(depth_at(content, inside), depth_at(content, before) + 1) << content;
  EXPECT_EQ(depth_at(content, after), depth_at(content, before)) << content;
  expect_balanced(content);

  // The group's own transform applies to its clip: scaled by 2 about the group's origin.
  std::string scaled = clipped_page(curve_of(Curve::rect(Size(Abs::pt(40), Abs::pt(10)))), scale(2, 2));
  EXPECT_NE(scaled.find(" 20 30 m 100 30 l 100 50 l 20 50 l h W n "), std::string::npos) << scaled;

  // A clip curve without items clips nothing: the page is drawn as without a clip.
  std::string empty = clipped_page(curve_of(Curve()));
  EXPECT_EQ(count(empty, " W "), 0u) << empty;
  EXPECT_EQ(empty, clipped_page(nullptr));
}

// A failure inside a clipped group still pops the clip: what the surface draws next is unclipped.
TEST(PdfDrawing, AFailingGroupPopsItsClip) {
  // A link inside a tiling is what fails under PDF/UA-1.
  TilingInner linked;
  linked.frame = Frame::soft(Size(Abs::pt(10), Abs::pt(10)));
  linked.frame.push(Point(), FrameItem{LinkItem{std::make_shared<const Destination>(Destination::url(SharedString("https://a.org"))),
                                                Size(Abs::pt(5), Abs::pt(5))}});
  linked.size = linked.frame.size();
  Frame inner = Frame::hard(Size(Abs::pt(50), Abs::pt(50)));
  inner.push(Point(), FrameItem{*shape(Geometry::rect(Size(Abs::pt(6), Abs::pt(6))), Paint(Tiling(std::move(linked))),
                                      std::nullopt)});
  inner.clip(curve_of(Curve::rect(Size(Abs::pt(40), Abs::pt(10)))));
  Frame frame = Frame::hard(Size(Abs::pt(100), Abs::pt(100)));
  frame.push_frame(Point(), inner);

  PagedDocument document = document_of({page_of(frame)});
  PdfOptions options = PdfOptions::default_();
  options.configuration = PdfConfiguration::build(true, std::nullopt, PdfVersion::V1_7).value();
  pdf_writer::Document writer{pdf_writer::Settings{}};
  pdf_writer::Surface surface = writer.start_page(*pdf_writer::PageSettings::from_wh(100, 100));
  pdf_export::ExportContext ec{document, options, {}, 0, {}, 0, {}, {}, {}, {}, nullptr};
  ec.tagging = pdf_export::tags::build_tag_tree(document, ProfileSet{std::nullopt, true}, 3).release_value();
  pdf_export::tags::page_start(*ec.tagging, surface);
  pdf_export::FrameContext fc;
  fc.states.push_back(pdf_export::DrawState{});
  auto square = [&](double side) {
    Shape s{Geometry::rect(Size(Abs::pt(side), Abs::pt(side))), black(), FillRule::NonZero, std::nullopt,
            Span::detached()};
    ASSERT_TRUE(pdf_export::handle_shape(fc, s, surface, ec, Span::detached(), 8).is_ok());
  };
  square(5);
  EXPECT_TRUE(pdf_export::walk_frame(fc, frame, std::nullopt, Span::detached(), Sides<Abs>(), surface, ec).is_err());
  square(7);
  surface.finish();
  auto pdf = std::move(writer).finish();
  ASSERT_TRUE(pdf.is_ok());
  std::string content = page_tokens(pdf.value(), 0);
  size_t before = content.find(" 5 0 l "), clip = content.find(" W n "), after = content.find(" 7 0 l ");
  ASSERT_TRUE(before < clip && clip < after && after != std::string::npos) << content;
  EXPECT_EQ(depth_at(content, after), depth_at(content, before)) << content;
  expect_balanced(content);
}

// Coordinates past single precision or not numbers at all still give a file qpdf reads, with
// finite numbers only (what single precision cannot hold is written as 0), in paths, clips and a
// clip's transform alike.
TEST(PdfDrawing, UnrepresentableCoordinatesStayValid) {
  const double kValues[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(), 1e300, -1e300, 1e38, -3e38, 1e12};
  Frame frame = Frame::hard(Size(Abs::pt(100), Abs::pt(100)));
  for (double v : kValues) {
    Curve wild;
    wild.move_(Point(Abs::pt(v), Abs::pt(1)));
    wild.line(Point(Abs::pt(2), Abs::pt(v)));
    wild.cubic(Point(Abs::pt(v), Abs::pt(v)), Point(Abs::pt(-v), Abs::pt(3)), Point(Abs::pt(4), Abs::pt(-v)));
    wild.close();
    frame.push(Point(), FrameItem{*shape(Geometry{curve_of(wild)}, black(), stroke_of(Abs::pt(1)))});
    Frame inner = Frame::hard(Size(Abs::pt(10), Abs::pt(10)));
    inner.push(Point(), FrameItem{*shape(Geometry::rect(Size(Abs::pt(5), Abs::pt(5))), black(), std::nullopt)});
    GroupItem group(std::move(inner));
    group.clip = curve_of(wild);
    group.transform = scale(1e30, 1);
    frame.push(Point(Abs::pt(v), Abs()), FrameItem::group(std::move(group)));
  }
  PagedDocument document = document_of({page_of(frame)});
  std::vector<uint8_t> pdf = export_ok(document);
  ToolRun check = run_tool(pdf, "qpdf --check");
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
  std::string content = page_tokens(pdf, 0);
  for (std::string_view bad : {"nan", "inf", "e+", "e-"}) EXPECT_EQ(content.find(bad), std::string::npos) << bad;
  EXPECT_EQ(count(content, " W n "), std::size(kValues)) << content;
  expect_balanced(content);
  // PDF 1.4 allows reals up to 32767: there the page is refused, not written.
  PdfOptions old = untagged();
  old.configuration = PdfConfiguration::build(false, std::nullopt, PdfVersion::V1_4).value();
  EXPECT_EQ(export_error(document, old), "a PDF floating point number is larger than the allowed limit");
}

}  // namespace drawing_test
}  // namespace runel::pdf_test
