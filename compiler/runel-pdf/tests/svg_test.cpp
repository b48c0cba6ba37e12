// SVG images in the PDF: drawn as vectors, with their text extractable in subset fonts and their
// embedded rasters as image objects.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "pdf_world.h"
#include "raster_fixtures.h"
#include "runel/test_support/document_run.h"

namespace runel::pdf_test {
namespace svg_test {

namespace fx = ::runel::fixtures;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;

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
  std::string content = page_content(pdf, 0);
  // The red rectangle as a filled path and the text as glyphs; no raster stands in for them.
  EXPECT_THAT(content, HasSubstr("1 0 0 scn\n0 0 m\n100 0 l\n100 50 l\n0 50 l\nh\nf\n"));
  EXPECT_THAT(content, HasSubstr("TJ"));
  EXPECT_EQ(run_tool(pdf, "pdfimages -list").output.find("image "), std::string::npos);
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
  std::string content = page_content(pdf, 0);
  size_t q = 0, Q = 0;
  for (size_t i = 0; i + 1 < content.size(); i++) {
    bool alone = (i == 0 || content[i - 1] == '\n' || content[i - 1] == ' ') &&
                 (content[i + 1] == '\n' || content[i + 1] == ' ');
    if (content[i] == 'q' && alone) q++;
    if (content[i] == 'Q' && alone) Q++;
  }
  EXPECT_EQ(q, Q);
  EXPECT_THAT(content, HasSubstr("W n"));
}

}  // namespace svg_test
}  // namespace runel::pdf_test
