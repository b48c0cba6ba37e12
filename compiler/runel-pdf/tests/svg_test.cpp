// SVG images in the PDF: drawn as vectors into one form per file that each placement invokes, with
// their text extractable in subset fonts, their embedded rasters as image objects and their group
// opacity as transparency groups.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "pdf_world.h"
#include "raster_fixtures.h"
#include "runel/test_support/document_run.h"

namespace runel::pdf_test {
namespace svg_test {

namespace fx = ::runel::fixtures;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

std::string svg(std::string_view attrs, std::string_view body) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + std::string(attrs) + ">" + std::string(body) + "</svg>";
}

std::string base64(const fx::ByteVec& data) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < data.size(); i += 3) {
    uint32_t n = uint32_t(data[i]) << 16;
    if (i + 1 < data.size()) n |= uint32_t(data[i + 1]) << 8;
    if (i + 2 < data.size()) n |= data[i + 2];
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += i + 1 < data.size() ? kDigits[(n >> 6) & 63] : '=';
    out += i + 2 < data.size() ? kDigits[n & 63] : '=';
  }
  return out;
}

std::vector<uint8_t> exported(std::string markup, std::string file) {
  static int calls = 0;
  std::string dir = "/pdf-svg/" + std::to_string(calls++) + "/";
  test_support::ExtraFiles extra{{dir + "logo.svg", Bytes::from_string(file)}};
  test_support::DocumentRun run(dir + "main.rnl", std::move(markup), test_support::full_routines(),
                                test_support::EvalFailure::FailTest, extra);
  SourceResult<PagedDocument> doc = run.create();
  EXPECT_TRUE(doc.is_ok()) << (doc.is_ok() ? "" : doc.error()[0].message.str());
  EXPECT_EQ(run.warnings(), "");
  return export_ok(doc.is_ok() ? std::move(doc).release_value() : document_of({}));
}

TEST(PdfSvg, ALogoIsVectorsWithExtractableText) {
  std::string logo = svg("width=\"100\" height=\"50\"",
                         "<rect width=\"100\" height=\"50\" fill=\"red\"/>"
                         "<text x=\"10\" y=\"35\" font-family=\"Libertinus Serif\" font-size=\"24\">Logo</text>");
  std::vector<uint8_t> pdf = exported("#image(\"logo.svg\", width: 4cm)", logo);
  ToolRun check = run_tool(pdf, "qpdf --check");
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_THAT(run_tool(pdf, "pdftotext").output, HasSubstr("Logo"));
  EXPECT_THAT(run_tool(pdf, "pdffonts").output, ContainsRegex("[A-Z]{6}\\+LibertinusSerif-Regular"));
  // The page places the form; the form holds the red rectangle as a filled path and the text as
  // glyphs; no raster stands in for them.
  EXPECT_THAT(page_content(pdf, 0), HasSubstr("/Fm0 Do"));
  std::vector<FormObject> forms = page_forms(pdf, 0);
  ASSERT_EQ(forms.size(), 1u);
  EXPECT_THAT(forms[0].dict, HasSubstr("/BBox [ 0 0 100 50 ]"));
  EXPECT_THAT(forms[0].dict, Not(HasSubstr("/Group")));
  EXPECT_THAT(forms[0].content, HasSubstr("1 0 0 scn\n0 0 m\n100 0 l\n100 50 l\n0 50 l\nh\nf\n"));
  EXPECT_THAT(forms[0].content, HasSubstr("TJ"));
  EXPECT_EQ(run_tool(pdf, "pdfimages -list").output.find("image "), std::string::npos);
}

size_t count(const std::string& text, std::string_view needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) n++;
  return n;
}

TEST(PdfSvg, EveryPlacementInvokesTheOneForm) {
  std::string logo = svg("width=\"10\" height=\"10\"", "<rect width=\"10\" height=\"10\" fill=\"red\"/>");
  std::vector<uint8_t> pdf = exported(
      "#image(\"logo.svg\", width: 1cm) #image(\"logo.svg\", width: 2cm) #pagebreak() #image(\"logo.svg\")", logo);
  EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
  EXPECT_EQ(count(page_content(pdf, 0), "/Fm0 Do"), 2u);
  EXPECT_EQ(count(page_content(pdf, 1), "/Fm0 Do"), 1u);
  // The pages share their resources: these are all the file's forms.
  EXPECT_EQ(page_forms(pdf, 0).size(), 1u);
}

TEST(PdfSvg, GroupOpacityIsOneTransparencyGroup) {
  // Two overlapping squares at half opacity: as a group the overlap is as light as the rest, where
  // fading each square would darken it.
  std::string file = svg("width=\"30\" height=\"20\"",
                         "<g opacity=\"0.5\" transform=\"translate(5 0)\">"
                         "<rect width=\"20\" height=\"20\" fill=\"blue\"/>"
                         "<rect x=\"5\" width=\"20\" height=\"20\" fill=\"blue\"/></g>");
  std::vector<uint8_t> pdf = exported("#image(\"logo.svg\")", file);
  EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
  std::vector<FormObject> forms = page_forms(pdf, 0);
  ASSERT_EQ(forms.size(), 2u);
  const FormObject& image = forms[0];
  const FormObject& group = forms[1];
  EXPECT_EQ(group.name, "/Fm1");
  EXPECT_THAT(group.dict, HasSubstr("/Group << /S /Transparency /Type /Group >>"));
  // The group's box is the image's seen from inside its translation.
  EXPECT_THAT(group.dict, HasSubstr("/BBox [ -5 0 25 20 ]"));
  EXPECT_THAT(image.content, ContainsRegex("1 0 0 1 5 0 cm\nq\n/Gs[0-9]+ gs\n/Fm1 Do\nQ\n"));
  // The squares themselves are opaque inside the group.
  EXPECT_EQ(count(group.content, " gs"), 0u);
  EXPECT_EQ(count(group.content, "\nf\n"), 2u);
}

TEST(PdfSvg, ADataUrlPngIsAnImageObject) {
  fx::ByteVec pixels;
  for (int i = 0; i < 4; i++) pixels.insert(pixels.end(), {10, 200, 30});
  std::string url = "data:image/png;base64," + base64(fx::png(2, 2, 2, 8, pixels));
  std::string file = svg("width=\"20\" height=\"20\"", "<image href=\"" + url + "\" width=\"20\" height=\"20\"/>");
  std::vector<uint8_t> pdf = exported("#image(\"logo.svg\")", file);
  EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
  EXPECT_THAT(run_tool(pdf, "pdfimages -list").output, ContainsRegex("image +2 +2 "));
}

TEST(PdfSvg, GroupsAndClipsKeepTheStateBalanced) {
  std::string file = svg("width=\"40\" height=\"40\"",
                         "<clipPath id=\"c\"><circle cx=\"20\" cy=\"20\" r=\"10\"/></clipPath>"
                         "<g opacity=\"0.5\" transform=\"rotate(10)\" clip-path=\"url(#c)\">"
                         "<path d=\"M0 0 A 10 10 0 0 1 20 20 Q 30 0 40 40 Z\" fill=\"blue\" stroke=\"black\"/>"
                         "</g><use href=\"#missing\"/>");
  std::vector<uint8_t> pdf = exported("#image(\"logo.svg\")", file);
  EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
  // The page and every form balance their own saves.
  std::vector<std::string> contents{page_content(pdf, 0)};
  for (const FormObject& form : page_forms(pdf, 0)) contents.push_back(form.content);
  ASSERT_EQ(contents.size(), 3u);
  for (const std::string& content : contents) {
    size_t q = 0, Q = 0;
    for (size_t i = 0; i + 1 < content.size(); i++) {
      bool alone = (i == 0 || content[i - 1] == '\n' || content[i - 1] == ' ') &&
                   (content[i + 1] == '\n' || content[i + 1] == ' ');
      if (content[i] == 'q' && alone) q++;
      if (content[i] == 'Q' && alone) Q++;
    }
    EXPECT_EQ(q, Q) << content;
  }
  EXPECT_THAT(contents[1], HasSubstr("W n"));
}

// The page rendered at 72 dpi, one pixel per point.
struct Pixels {
  int width = 0, height = 0;
  std::string data;

  explicit Pixels(const std::vector<uint8_t>& pdf, std::string_view rasteriser = "pdftoppm -r 72") {
    std::string ppm = run_tool(pdf, rasteriser).output;
    // P6, the size, the maximum, then the samples.
    size_t at = 0;
    std::string fields[4];
    for (std::string& f : fields) {
      while (at < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[at]))) at++;
      while (at < ppm.size() && !std::isspace(static_cast<unsigned char>(ppm[at]))) f += ppm[at++];
    }
    if (fields[0] != "P6") return;
    width = std::atoi(fields[1].c_str());
    height = std::atoi(fields[2].c_str());
    data = ppm.substr(at + 1);
  }
  // "r g b" of the pixel.
  std::array<int, 3> at(int x, int y) const {
    size_t i = (static_cast<size_t>(y) * width + x) * 3;
    if (x < 0 || y < 0 || x >= width || y >= height || i + 2 >= data.size()) return {-1, -1, -1};
    return {uint8_t(data[i]), uint8_t(data[i + 1]), uint8_t(data[i + 2])};
  }
};

void expect_near(std::array<int, 3> got, std::array<int, 3> want, int tolerance = 3) {
  for (int i = 0; i < 3; i++) EXPECT_NEAR(got[i], want[i], tolerance) << "channel " << i;
}

// The document's objects, uncompressed, as text with each run of blanks one space.
std::string objects(const std::vector<uint8_t>& pdf) {
  std::string text = run_tool(pdf, "qpdf --qdf --object-streams=disable {} -").output, out;
  for (char c : text) {
    bool blank = std::isspace(static_cast<unsigned char>(c));
    if (blank && !out.empty() && out.back() == ' ') continue;
    out.push_back(blank ? ' ' : c);
  }
  return out;
}

std::vector<uint8_t> exported_at_points(const std::string& file) {
  return exported("#set page(width: auto, height: auto, margin: 0pt)\n#image(\"logo.svg\", width: " +
                      std::to_string(std::stoi(file.substr(file.find("width=\"") + 7))) + "pt)",
                  file);
}

TEST(PdfSvg, PaintServersAreShadingsTilingsAndSoftMasks) {
  std::string art = svg(
      "width=\"300\" height=\"200\"",
      "<linearGradient id=\"lg\"><stop offset=\"0\" stop-color=\"red\"/><stop offset=\"1\" stop-color=\"blue\"/></linearGradient>"
      "<radialGradient id=\"rg\"><stop offset=\"0\" stop-color=\"yellow\"/>"
      "<stop offset=\"1\" stop-color=\"green\" stop-opacity=\"0.5\"/></radialGradient>"
      "<pattern id=\"pt\" width=\"10\" height=\"10\" patternUnits=\"userSpaceOnUse\">"
      "<rect width=\"5\" height=\"5\" fill=\"black\"/></pattern>"
      "<mask id=\"mk\"><rect width=\"300\" height=\"200\" fill=\"white\"/>"
      "<rect x=\"200\" y=\"100\" width=\"50\" height=\"50\" fill=\"black\"/></mask>"
      "<rect width=\"200\" height=\"50\" fill=\"url(#lg)\"/>"
      "<rect y=\"60\" width=\"100\" height=\"100\" fill=\"url(#rg)\"/>"
      "<rect x=\"120\" y=\"60\" width=\"60\" height=\"60\" fill=\"url(#pt)\"/>"
      "<g mask=\"url(#mk)\"><rect x=\"190\" y=\"90\" width=\"100\" height=\"100\" fill=\"orange\"/></g>"
      "<filter id=\"blur\"><feGaussianBlur stdDeviation=\"3\"/></filter>"
      "<circle cx=\"250\" cy=\"30\" r=\"15\" fill=\"blue\" filter=\"url(#blur)\"/>");
  std::vector<uint8_t> pdf = exported_at_points(art);
  EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
  std::string text = objects(pdf);
  EXPECT_THAT(text, HasSubstr("/ShadingType 2"));
  EXPECT_THAT(text, HasSubstr("/ShadingType 3"));
  EXPECT_THAT(text, HasSubstr("/PatternType 1"));
  EXPECT_THAT(text, HasSubstr("/SMask"));
  Pixels px(pdf);
  ASSERT_EQ(px.width, 300);
  expect_near(px.at(0, 25), {255, 0, 0});
  expect_near(px.at(199, 25), {0, 0, 255});
  // The radial blend: yellow at the centre, half-transparent green in the corner over white.
  expect_near(px.at(50, 110), {255, 255, 0});
  expect_near(px.at(99, 61), {127, 191, 127}, 6);
  // The tiles: black squares on white.
  expect_near(px.at(122, 62), {0, 0, 0});
  expect_near(px.at(127, 67), {255, 255, 255});
  // The mask hides its black square's part of the orange one.
  expect_near(px.at(195, 95), {255, 165, 0});
  expect_near(px.at(220, 120), {255, 255, 255});
  expect_near(px.at(280, 180), {255, 165, 0});
  // The blur is the one image, with its alpha.
  std::string images = run_tool(pdf, "pdfimages -list").output;
  EXPECT_EQ(count(images, "image  yes"), 2u) << images;
  EXPECT_EQ(count(images, " smask "), 1u) << images;
}

TEST(PdfSvg, FilteredGroupsAreImagesAtFourTimesTheirSize) {
  std::string file = svg("width=\"200\" height=\"100\"",
                         "<filter id=\"z\"><feGaussianBlur stdDeviation=\"0\"/></filter>"
                         "<filter id=\"d\"><feDropShadow dx=\"6\" dy=\"6\" stdDeviation=\"0\" flood-color=\"black\"/></filter>"
                         "<filter id=\"b\"><feGaussianBlur stdDeviation=\"4\"/></filter>"
                         "<circle cx=\"30\" cy=\"50\" r=\"20\" fill=\"blue\" filter=\"url(#z)\"/>"
                         "<rect x=\"130\" y=\"20\" width=\"40\" height=\"40\" fill=\"red\" filter=\"url(#d)\"/>"
                         "<circle cx=\"90\" cy=\"50\" r=\"20\" fill=\"blue\" filter=\"url(#b)\"/>");
  std::vector<uint8_t> pdf = exported_at_points(file);
  EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
  // Each region is 120 % of a 40-unit box: 48 units, 192 pixels.
  std::string images = run_tool(pdf, "pdfimages -list").output;
  EXPECT_EQ(count(images, "image     192   192"), 3u) << images;
  Pixels px(pdf);
  // No deviation: the circle's edge stays sharp.
  expect_near(px.at(30, 31), {0, 0, 255}, 4);
  expect_near(px.at(30, 29), {255, 255, 255}, 4);
  // The shadow lies under the square, shifted down and right.
  expect_near(px.at(150, 40), {255, 0, 0}, 4);
  expect_near(px.at(168, 64), {0, 0, 0}, 4);
  expect_near(px.at(134, 24), {255, 0, 0}, 4);
  // The blur fades the edge.
  std::array<int, 3> edge = px.at(90, 30);
  EXPECT_GT(edge[0], 60);
  EXPECT_LT(edge[0], 230);
}

// A primitive's subregion bounds its result; feTile repeats its input's subregion over the region.
TEST(PdfSvg, SubregionsBoundResultsAndTilesRepeatThem) {
  std::string file = svg("width=\"200\" height=\"100\"",
                         "<filter id=\"cut\" filterUnits=\"userSpaceOnUse\" x=\"0\" y=\"0\" width=\"100\" height=\"100\">"
                         "<feFlood flood-color=\"red\" x=\"20\" y=\"20\" width=\"30\" height=\"30\"/></filter>"
                         "<filter id=\"tile\" filterUnits=\"userSpaceOnUse\" x=\"100\" y=\"0\" width=\"100\" height=\"100\">"
                         "<feFlood flood-color=\"blue\" x=\"100\" y=\"0\" width=\"10\" height=\"10\" result=\"dot\"/>"
                         "<feOffset dx=\"0\" dy=\"0\" in=\"dot\" x=\"100\" y=\"0\" width=\"20\" height=\"20\"/>"
                         "<feTile/></filter>"
                         "<rect width=\"100\" height=\"100\" fill=\"green\" filter=\"url(#cut)\"/>"
                         "<rect x=\"100\" width=\"100\" height=\"100\" fill=\"green\" filter=\"url(#tile)\"/>");
  std::vector<uint8_t> pdf = exported_at_points(file);
  EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
  Pixels px(pdf);
  expect_near(px.at(35, 35), {255, 0, 0}, 8);
  expect_near(px.at(10, 10), {255, 255, 255}, 8);
  expect_near(px.at(60, 35), {255, 255, 255}, 8);
  // The tile is 20 units: its blue 10 in the corner, then nothing, again every 20.
  for (int x : {105, 125, 185}) expect_near(px.at(x, 5), {0, 0, 255}, 8);
  for (int x : {115, 135}) expect_near(px.at(x, 5), {255, 255, 255}, 8);
  expect_near(px.at(145, 45), {0, 0, 255}, 8);
  expect_near(px.at(145, 55), {255, 255, 255}, 8);
}

// Inside a filtered group everything draws into the raster: images, text, masks, patterns and
// filters of its own.
TEST(PdfSvg, FilteredGroupsDrawAllTheirContent) {
  std::string red = "data:image/png;base64," + base64(fx::png(1, 1, 2, 8, {255, 0, 0}));
  std::string file = svg("width=\"200\" height=\"40\"",
                         "<filter id=\"z\" x=\"0\" y=\"0\" width=\"1\" height=\"1\"><feGaussianBlur stdDeviation=\"0\"/></filter>"
                         "<mask id=\"half\" maskUnits=\"userSpaceOnUse\" x=\"0\" y=\"0\" width=\"200\" height=\"40\">"
                         "<rect x=\"40\" width=\"20\" height=\"40\" fill=\"white\"/></mask>"
                         "<pattern id=\"p\" width=\"10\" height=\"40\" patternUnits=\"userSpaceOnUse\">"
                         "<rect width=\"5\" height=\"40\" fill=\"lime\"/></pattern>"
                         "<g filter=\"url(#z)\"><image width=\"40\" height=\"40\" preserveAspectRatio=\"none\" href=\"" + red + "\"/></g>"
                         "<g filter=\"url(#z)\"><rect x=\"40\" width=\"40\" height=\"40\" fill=\"blue\" mask=\"url(#half)\"/></g>"
                         "<g filter=\"url(#z)\"><rect x=\"80\" width=\"40\" height=\"40\" fill=\"url(#p)\"/></g>"
                         "<g filter=\"url(#z)\"><g filter=\"url(#z)\"><rect x=\"120\" width=\"40\" height=\"40\"/></g></g>"
                         "<g filter=\"url(#z)\"><rect x=\"160\" width=\"1\" height=\"1\" fill=\"white\"/>"
                         "<text x=\"160\" y=\"36\" font-size=\"40\">W</text></g>");
  std::vector<uint8_t> pdf = exported_at_points(file);
  EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
  // One raster per filtered group; the inner filter's raster is drawn into the outer one.
  std::string images = run_tool(pdf, "pdfimages -list").output;
  EXPECT_EQ(count(images, "smask"), 5u) << images;
  Pixels px(pdf);
  expect_near(px.at(20, 20), {255, 0, 0}, 6);
  expect_near(px.at(45, 20), {0, 0, 255}, 6);
  expect_near(px.at(75, 20), {255, 255, 255}, 6);
  expect_near(px.at(82, 20), {0, 255, 0}, 6);
  expect_near(px.at(87, 20), {255, 255, 255}, 6);
  expect_near(px.at(140, 20), {0, 0, 0}, 6);
  int inked = 0;
  for (int y = 4; y < 40; y++)
    for (int x = 160; x < 200; x++) inked += px.at(x, y)[0] < 100;
  EXPECT_GT(inked, 40);
}

// feImage draws an element of the document in the filtered element's user space, or an image
// file where its subregion says.
TEST(PdfSvg, FilterImagesDrawElementsAndFiles) {
  std::string green = "data:image/png;base64," + base64(fx::png(1, 1, 2, 8, {0, 255, 0}));
  std::string file = svg("width=\"100\" height=\"50\"",
                         "<defs><circle id=\"dot\" cx=\"25\" cy=\"25\" r=\"10\" fill=\"red\"/></defs>"
                         "<filter id=\"f\" filterUnits=\"userSpaceOnUse\" x=\"0\" y=\"0\" width=\"100\" height=\"50\">"
                         "<feImage href=\"#dot\" result=\"a\"/>"
                         "<feImage href=\"" + green + "\" x=\"50\" y=\"0\" width=\"50\" height=\"50\" preserveAspectRatio=\"none\" result=\"b\"/>"
                         "<feMerge><feMergeNode in=\"a\"/><feMergeNode in=\"b\"/></feMerge></filter>"
                         "<rect width=\"100\" height=\"50\" fill=\"blue\" filter=\"url(#f)\"/>");
  Pixels px(exported_at_points(file));
  expect_near(px.at(25, 25), {255, 0, 0}, 6);
  expect_near(px.at(75, 25), {0, 255, 0}, 6);
  // The filtered rectangle itself is not in the result.
  expect_near(px.at(5, 45), {255, 255, 255}, 6);
}

TEST(PdfSvg, HostileFiltersStayBounded) {
  std::string file = svg("width=\"100\" height=\"100\"",
                         "<filter id=\"huge\" filterUnits=\"userSpaceOnUse\" x=\"-1e6\" y=\"0\" width=\"2e6\" height=\"10\">"
                         "<feGaussianBlur stdDeviation=\"1e9\"/><feMorphology radius=\"1e9\" operator=\"dilate\"/></filter>"
                         "<filter id=\"self\"><feImage href=\"#r\"/><feTile/></filter>"
                         "<filter id=\"up\"><feImage href=\"#outer\"/></filter>"
                         "<filter id=\"loop\"><feImage href=\"#looped\"/></filter>"
                         "<rect width=\"10\" height=\"10\" filter=\"url(#huge)\"/>"
                         "<rect id=\"r\" y=\"20\" width=\"10\" height=\"10\" filter=\"url(#self)\"/>"
                         "<g id=\"outer\"><rect x=\"20\" width=\"10\" height=\"10\" filter=\"url(#up)\"/></g>"
                         "<rect id=\"looped\" x=\"40\" width=\"10\" height=\"10\" filter=\"url(#loop)\"/>"
                         "<rect x=\"60\" width=\"10\" height=\"10\" filter=\"url(#loop)\"/>"
                         "<rect y=\"40\" width=\"10\" height=\"10\" filter=\"url(#missing)\"/>");
  std::vector<uint8_t> pdf = exported_at_points(file);
  EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
  std::string images = run_tool(pdf, "pdfimages -list").output;
  // The huge region's raster is capped at 4096 pixels a side.
  EXPECT_THAT(images, ContainsRegex("image +4096 +1 "));
}

// In user space, and in box units over the whole text's box.
TEST(PdfSvg, TextPaintsAGradientAndStaysText) {
  for (const char* units : {"gradientUnits=\"userSpaceOnUse\" x2=\"200\"", ""}) {
    SCOPED_TRACE(units);
    std::string file = svg("width=\"200\" height=\"60\"",
                           "<linearGradient id=\"g\" " + std::string(units) + "><stop stop-color=\"red\"/>"
                           "<stop offset=\"1\" stop-color=\"blue\"/></linearGradient>"
                           "<text x=\"5\" y=\"45\" font-size=\"48\" font-family=\"Libertinus Serif\" fill=\"url(#g)\">MMMM</text>");
    std::vector<uint8_t> pdf = exported_at_points(file);
    EXPECT_THAT(run_tool(pdf, "pdftotext").output, HasSubstr("MMMM"));
    Pixels px(pdf);
    // The foot of the first and of the last letter's stems.
    std::array<int, 3> left = px.at(8, 44), right = px.at(160, 44);
    EXPECT_GT(left[0], 200);
    EXPECT_LT(left[2], 60);
    EXPECT_LT(right[0], 100);
    EXPECT_GT(right[2], 150);
  }
}

// Stroked text in the PDF against the same text drawn by the filter rasteriser, which strokes
// the glyph outlines with cairo: the two must agree pixel by pixel, near enough.
struct StrokedText {
  std::vector<uint8_t> pdf;
  Pixels px;
  size_t inked = 0;
};

// Poppler strokes glyphs in a pattern's place with black; MuPDF paints the pattern.
constexpr std::string_view kMupdf = "sh -c 'mutool draw -q -r 72 -c rgb -F pnm -o - \"$0\" 2>/dev/null' {}";

StrokedText stroked_text(const std::string& paint, bool through_filter = false,
                         std::string_view rasteriser = "pdftoppm -r 72") {
  std::string text = "<text x=\"10\" y=\"70\" font-size=\"72\" font-family=\"Libertinus Serif\" " + paint + ">HOME</text>";
  if (through_filter)
    text = "<filter id=\"same\" x=\"0\" y=\"0\" width=\"240\" height=\"90\" filterUnits=\"userSpaceOnUse\">"
           "<feOffset/></filter><g filter=\"url(#same)\"><rect width=\"1\" height=\"1\" fill=\"white\"/>" + text + "</g>";
  std::string file = svg("width=\"240\" height=\"90\"",
                         "<linearGradient id=\"g\" gradientUnits=\"userSpaceOnUse\" x2=\"240\"><stop stop-color=\"red\"/>"
                         "<stop offset=\"1\" stop-color=\"blue\"/></linearGradient>" + text);
  std::vector<uint8_t> pdf = exported_at_points(file);
  Pixels px(pdf, rasteriser);
  StrokedText out{std::move(pdf), std::move(px), 0};
  for (int y = 0; y < out.px.height; y++)
    for (int x = 0; x < out.px.width; x++) out.inked += out.px.at(x, y)[0] + out.px.at(x, y)[2] < 400;
  return out;
}

TEST(PdfSvg, StrokedTextDrawsItsOutlines) {
  StrokedText outline = stroked_text("fill=\"none\" stroke=\"black\" stroke-width=\"3\"");
  EXPECT_EQ(run_tool(outline.pdf, "qpdf --check").status, 0);
  EXPECT_THAT(run_tool(outline.pdf, "pdftotext").output, HasSubstr("HOME"));
  std::vector<FormObject> forms = page_forms(outline.pdf, 0);
  ASSERT_EQ(forms.size(), 1u);
  EXPECT_THAT(forms[0].content, HasSubstr("3 w\n0 J 0 j\n4 M\n"));
  EXPECT_THAT(forms[0].content, HasSubstr("1 Tr\n"));
  // The reference: the same outlines stroked by cairo. Nearly every inked pixel of each has ink
  // of the other within a pixel, which a missing, filled or misplaced outline would not.
  StrokedText reference = stroked_text("fill=\"none\" stroke=\"black\" stroke-width=\"3\"", true);
  ASSERT_EQ(reference.px.width, outline.px.width);
  ASSERT_GT(reference.inked, 2000u);
  auto matched = [](const Pixels& a, const Pixels& b) {
    auto inked = [](const Pixels& p, int x, int y) { return p.at(x, y)[0] >= 0 && p.at(x, y)[0] < 128; };
    size_t ink = 0, near = 0;
    for (int y = 0; y < a.height; y++)
      for (int x = 0; x < a.width; x++) {
        if (!inked(a, x, y)) continue;
        ink++;
        bool found = false;
        for (int dy = -1; dy <= 1 && !found; dy++)
          for (int dx = -1; dx <= 1 && !found; dx++) found = inked(b, x + dx, y + dy);
        near += found;
      }
    return ink ? static_cast<double>(near) / ink : 0.0;
  };
  EXPECT_GT(matched(outline.px, reference.px), 0.95);
  EXPECT_GT(matched(reference.px, outline.px), 0.95);
  // Filled and stroked covers the letters' insides too.
  StrokedText both = stroked_text("fill=\"black\" stroke=\"black\" stroke-width=\"3\"");
  EXPECT_THAT(page_forms(both.pdf, 0)[0].content, HasSubstr("2 Tr\n"));
  EXPECT_GT(both.inked, outline.inked * 23 / 20);
}

TEST(PdfSvg, TextStrokesKeepDashesWidthsAndServers) {
  StrokedText solid = stroked_text("fill=\"none\" stroke=\"black\" stroke-width=\"2\"");
  StrokedText dashed = stroked_text("fill=\"none\" stroke=\"black\" stroke-width=\"2\" stroke-dasharray=\"6 6\"");
  EXPECT_THAT(page_forms(dashed.pdf, 0)[0].content, HasSubstr("[6 6] 0 d\n"));
  double share = static_cast<double>(dashed.inked) / solid.inked;
  EXPECT_GT(share, 0.3);
  EXPECT_LT(share, 0.75);
  StrokedText wide = stroked_text("fill=\"none\" stroke=\"black\" stroke-width=\"6\"");
  EXPECT_GT(wide.inked, solid.inked * 3 / 2);
  // A gradient along the line: red outlines on the left, blue on the right.
  StrokedText graded = stroked_text("fill=\"none\" stroke=\"url(#g)\" stroke-width=\"4\"", false, kMupdf);
  EXPECT_THAT(page_forms(graded.pdf, 0)[0].content, HasSubstr("/Pattern CS"));
  auto tinted = [&](int x0, int x1, int channel) {
    int n = 0;
    for (int y = 0; y < graded.px.height; y++)
      for (int x = x0; x < x1; x++) {
        std::array<int, 3> c = graded.px.at(x, y);
        n += c[channel] > 150 && c[2 - channel] < 100 && c[1] < 100;
      }
    return n;
  };
  EXPECT_GT(tinted(0, 60, 0), 50);
  EXPECT_EQ(tinted(0, 60, 2), 0);
  EXPECT_GT(tinted(180, 240, 2), 50);
  EXPECT_EQ(tinted(180, 240, 0), 0);
}

TEST(PdfSvg, BrokenTextStrokesDrawNoStroke) {
  for (const char* paint : {"stroke-width=\"0\"", "stroke-width=\"NaN\"", "stroke-width=\"1e999\"",
                            "stroke-width=\"-3\"", "stroke-width=\"2\" stroke-dasharray=\"NaN 2\"",
                            "stroke-width=\"2\" stroke-dasharray=\"4 1e999\"",
                            "stroke-width=\"2\" stroke-dasharray=\"4 4\" stroke-dashoffset=\"1e999\""}) {
    SCOPED_TRACE(paint);
    StrokedText t = stroked_text("fill=\"black\" stroke=\"red\" " + std::string(paint));
    EXPECT_EQ(run_tool(t.pdf, "qpdf --check").status, 0);
    EXPECT_THAT(run_tool(t.pdf, "pdftotext").output, HasSubstr("HOME"));
    std::string content = page_forms(t.pdf, 0)[0].content;
    EXPECT_THAT(content, Not(ContainsRegex("nan|inf")));
    // The fill stays; a stroke, where one is left, has a finite width and no broken dashes.
    EXPECT_GT(t.inked, 1000u);
  }
  // No width, no stroke: the text is only filled.
  EXPECT_THAT(page_forms(stroked_text("fill=\"black\" stroke=\"red\" stroke-width=\"0\"").pdf, 0)[0].content,
              Not(HasSubstr("Tr\n")));
}

TEST(PdfSvg, SpreadMethodsRepeatTheStopsPastTheEnds) {
  struct Case {
    const char* spread;
    int x;
    std::array<int, 3> rgb;
  };
  // Red to blue over the first 50 of 100 units.
  const Case cases[] = {
      {"pad", 75, {0, 0, 255}},     {"reflect", 52, {0, 0, 255}}, {"reflect", 97, {255, 0, 0}},
      {"repeat", 52, {255, 0, 0}}, {"repeat", 97, {0, 0, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.spread) + " at " + std::to_string(c.x));
    std::string file = svg("width=\"100\" height=\"10\"",
                           std::string("<linearGradient id=\"g\" gradientUnits=\"userSpaceOnUse\" x2=\"50\" spreadMethod=\"") +
                               c.spread + "\"><stop stop-color=\"red\"/><stop offset=\"1\" stop-color=\"blue\"/></linearGradient>"
                               "<rect width=\"100\" height=\"10\" fill=\"url(#g)\"/>");
    expect_near(Pixels(exported_at_points(file)).at(c.x, 5), c.rgb, 20);
  }
}

// A repeated radial gradient with its focal point off the centre: each period's circle moves on
// from the focal point, so the rings are 10 units apart on the focal side and 30 on the other.
TEST(PdfSvg, RepeatedRadialGradientsMoveTheirCirclesFromTheFocus) {
  std::string file = svg("width=\"100\" height=\"100\"",
                         "<radialGradient id=\"g\" gradientUnits=\"userSpaceOnUse\" cx=\"50\" cy=\"50\" r=\"20\" "
                         "fx=\"40\" fy=\"50\" spreadMethod=\"repeat\"><stop stop-color=\"red\"/>"
                         "<stop offset=\"1\" stop-color=\"blue\"/></radialGradient>"
                         "<rect width=\"100\" height=\"100\" fill=\"url(#g)\"/>");
  std::vector<uint8_t> pdf = exported_at_points(file);
  EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
  // Eight periods reach the far corner; the last circle sits at 40 + 8 * 10 with radius 8 * 20.
  EXPECT_THAT(objects(pdf), ContainsRegex("/Coords \\[ 40 50 0 120 50 160 \\]"));
  Pixels px(pdf);
  // On the line y = 50 the first period ends at 70 on the right and at 30 on the left.
  expect_near(px.at(68, 50), {0, 0, 255}, 40);
  expect_near(px.at(72, 50), {255, 0, 0}, 40);
  expect_near(px.at(32, 50), {0, 0, 255}, 70);
  expect_near(px.at(29, 50), {255, 0, 0}, 70);
}

TEST(PdfSvg, APatternTurnsWithItsGroup) {
  std::string file = svg("width=\"100\" height=\"100\"",
                         "<pattern id=\"p\" width=\"10\" height=\"10\" patternUnits=\"userSpaceOnUse\">"
                         "<rect width=\"5\" height=\"10\"/></pattern>"
                         "<g transform=\"rotate(30)\"><rect width=\"100\" height=\"100\" fill=\"url(#p)\"/></g>");
  std::vector<uint8_t> pdf = exported_at_points(file);
  EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
  // The form's space is the image's: the tile's matrix is the group's rotation.
  std::string text = objects(pdf);
  EXPECT_THAT(text, ContainsRegex("/Matrix \\[ 0\\.866[0-9]* 0\\.5 -0\\.5 0\\.866[0-9]* 0 0 \\]"));
  EXPECT_THAT(text, HasSubstr("/XStep 10"));
  // Along the rotated x axis the stripes alternate every 5 units.
  Pixels px(pdf);
  auto along = [&](double t) { return px.at(static_cast<int>(std::lround(t * 0.866 + 30 * -0.5)), static_cast<int>(std::lround(t * 0.5 + 30 * 0.866))); };
  expect_near(along(42.5), {0, 0, 0}, 40);
  expect_near(along(47.5), {255, 255, 255}, 40);
  expect_near(along(52.5), {0, 0, 0}, 40);
}

// Patterns in box units on boxes of one size share one drawn cell, each placed at its own box.
TEST(PdfSvg, BoxUnitPatternsStartAtTheirBoxes) {
  std::string file = svg("width=\"60\" height=\"10\"",
                         "<pattern id=\"p\" width=\"0.5\" height=\"1\"><rect width=\"5\" height=\"10\" fill=\"lime\"/></pattern>"
                         "<rect width=\"20\" height=\"10\" fill=\"url(#p)\"/>"
                         "<rect x=\"33\" width=\"20\" height=\"10\" fill=\"url(#p)\"/>");
  std::vector<uint8_t> pdf = exported_at_points(file);
  EXPECT_EQ(count(objects(pdf), "/PatternType 1"), 2u);
  Pixels px(pdf);
  for (int x : {2, 12, 35, 45}) expect_near(px.at(x, 5), {0, 255, 0}, 8);
  for (int x : {7, 17, 40, 50}) expect_near(px.at(x, 5), {255, 255, 255}, 8);
}

TEST(PdfSvg, MasksFadeOrHide) {
  std::string file = svg("width=\"100\" height=\"20\"",
                         "<linearGradient id=\"g\"><stop stop-color=\"white\"/><stop offset=\"1\" stop-color=\"black\"/></linearGradient>"
                         "<mask id=\"fade\" maskContentUnits=\"objectBoundingBox\"><rect width=\"1\" height=\"1\" fill=\"url(#g)\"/></mask>"
                         "<mask id=\"empty\"/>"
                         "<rect width=\"100\" height=\"10\" mask=\"url(#fade)\"/>"
                         "<rect y=\"10\" width=\"100\" height=\"10\" mask=\"url(#empty)\"/>");
  Pixels px(exported_at_points(file));
  expect_near(px.at(2, 5), {5, 5, 5}, 8);
  expect_near(px.at(50, 5), {128, 128, 128}, 20);
  expect_near(px.at(97, 5), {250, 250, 250}, 8);
  expect_near(px.at(50, 15), {255, 255, 255});
}

}  // namespace svg_test
}  // namespace runel::pdf_test
