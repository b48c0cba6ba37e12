// PDF pages in the PDF: each page drawn is one form of the embedded file, bounded by the page's
// visible area and turned with it, its text still extractable; an embedded file newer than the
// export fails with the version it needs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "pdf_world.h"
#include "runel/test_support/document_run.h"
#include "runel/test_support/pdf_fixture.h"

namespace runel::pdf_test {
namespace pdf_page_test {

using test_support::FixturePage;
using ::testing::HasSubstr;

// Each page carries a word of its own, so extracted text tells which of the three was embedded. At
// 100 by 50 points they are twice as wide as high, which keeps the x and y scales apart in the
// tests below.
std::string three_pages(std::string_view version = "1.7") {
  return test_support::pdf_with_pages(
      {{"/MediaBox [0 0 100 50]", "One"}, {"/MediaBox [0 0 100 50]", "Two"}, {"/MediaBox [0 0 100 50]", "Three"}}, "",
      version);
}

// The markup laid out with the files beside it, in a folder of its own per call.
PagedDocument document(std::string markup, std::vector<std::pair<std::string, std::string>> files) {
  // Two calls may pass different bytes under one name, as the version test does with "three.pdf".
  // The counter gives each call its own folder, so no path ever stands for two contents.
  static int calls = 0;
  std::string dir = "/pdf-pages/" + std::to_string(calls++) + "/";
  test_support::ExtraFiles extra;
  for (auto& [name, data] : files) extra.emplace_back(dir + name, Bytes::from_string(data));
  test_support::DocumentRun run(dir + "main.rnl", std::move(markup), test_support::full_routines(),
                                test_support::EvalFailure::FailTest, extra);
  SourceResult<PagedDocument> doc = run.create();
  EXPECT_TRUE(doc.is_ok()) << (doc.is_ok() ? "" : doc.error()[0].message.str());
  // A failed layout marks the test as failed, then hands back a document without pages so the
  // caller still has something to export.
  return doc.is_ok() ? std::move(doc).release_value() : document_of({});
}

size_t count(const std::string& text, std::string_view word) {
  size_t n = 0;
  // The search resumes one character after each hit, so overlapping hits count too: "aa" is found
  // twice in "aaa".
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) n++;
  return n;
}

TEST(PdfPages, APageDrawnTwiceIsOneFormWithItsText) {
  PagedDocument doc = document("#image(\"three.pdf\", page: 2, width: 5cm)\n#image(\"three.pdf\", page: 2, width: 5cm)",
                               {{"three.pdf", three_pages()}});
  std::vector<uint8_t> pdf = export_ok(doc);
  ToolRun check = run_tool(pdf, "qpdf --check");
  EXPECT_EQ(check.status, 0) << check.output;
  // The word comes out once for each time the page is drawn, although its form is stored once. The
  // other two words must be missing, since only the page asked for is embedded.
  std::string text = run_tool(pdf, "pdftotext").output;
  EXPECT_EQ(count(text, "Two"), 2u) << text;
  EXPECT_EQ(count(text, "One"), 0u) << text;
  EXPECT_EQ(count(text, "Three"), 0u) << text;
  std::vector<FormObject> forms = page_forms(pdf, 0);
  ASSERT_EQ(forms.size(), 1u);
  EXPECT_EQ(forms[0].name, "/Pd0");
  EXPECT_THAT(forms[0].dict, HasSubstr("/BBox [ 0 0 100 50 ]"));
  // The form's matrix maps the visible area to a unit square: 1/100 = 0.01 across and 1/50 = 0.02
  // up. The place that draws it then has to scale by the image's size alone.
  EXPECT_THAT(forms[0].dict, HasSubstr("/Matrix [ 0.01 0 0 0.02 0 0 ]"));
  EXPECT_THAT(forms[0].content, HasSubstr("(Two) Tj"));
  // 5 cm wide, half as high, upright in the page's downward space.
  std::string content = page_content(pdf, 0);
  // 5 cm is 5 / 2.54 * 72 = 141.7323 points, and half of that is 70.8661. The negative scale turns
  // the form upright, and the shift by its height brings it back into place: the form's top, y =
  // 1, lands at -70.8661 + 70.8661 = 0, its bottom at 70.8661.
  EXPECT_EQ(count(content, "141.7323 0 0 -70.8661 0 70.8661 cm\n/Pd0 Do"), 2u) << content;
}

TEST(PdfPages, TheFormIsTheVisibleAreaTurned) {
  struct Case {
    const char* entries;
    const char* bbox;
    const char* matrix;
  };
  // A turn by 90 sends (x, y) to (0.02y, 1 - 0.01x): the lower left corner (0, 0) goes to the
  // upper left (0, 1), a clockwise turn that still fills the unit square. In the last case the
  // crop box is cut to the media box, leaving 50 to 100 and 0 to 60. The scales are then 1/50 and
  // 1/60, the shift is -50 * 0.02 = -1, and the trim box has no effect.
  const Case cases[] = {
      {"/MediaBox [0 0 100 50] /Rotate 90", "/BBox [ 0 0 100 50 ]", "/Matrix [ 0 -0.01 0.02 0 0 1 ]"},
      {"/MediaBox [0 0 100 50] /Rotate 180", "/BBox [ 0 0 100 50 ]", "/Matrix [ -0.01 0 0 -0.02 1 1 ]"},
      {"/MediaBox [0 0 100 50] /Rotate 270", "/BBox [ 0 0 100 50 ]", "/Matrix [ 0 0.01 -0.02 0 1 0 ]"},
      {"/MediaBox [0 0 100 100] /CropBox [50 -10 200 60] /TrimBox [0 0 10 10]", "/BBox [ 50 0 100 60 ]",
       "/Matrix [ 0.02 0 0 0.01666667 -1 0 ]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    PagedDocument doc =
        document("#image(\"page.pdf\")", {{"page.pdf", test_support::pdf_with_pages({{c.entries, "Turned"}})}});
    std::vector<uint8_t> pdf = export_ok(doc);
    EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
    std::vector<FormObject> forms = page_forms(pdf, 0);
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_THAT(forms[0].dict, HasSubstr(c.bbox));
    EXPECT_THAT(forms[0].dict, HasSubstr(c.matrix));
  }
}

// A file without its cross-reference table: the reader rebuilds it, twice, and says nothing.
TEST(PdfPages, DamagedFilesEmbedInSilence) {
  std::string file = three_pages();
  // Cuts from the table's keyword up to the trailer, which stays in the file.
  file.erase(file.find("xref\n"), file.find("trailer") - file.find("xref\n"));
  // The capture spans layout and export, so a warning printed during either one fails the test.
  testing::internal::CaptureStderr();
  PagedDocument doc = document("#image(\"damaged.pdf\", page: 3)", {{"damaged.pdf", file}});
  std::vector<uint8_t> pdf = export_ok(doc);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
  EXPECT_THAT(run_tool(pdf, "pdftotext").output, HasSubstr("Three"));
}

TEST(PdfPages, AFileNewerThanTheExportFails) {
  // Layout accepts the file whatever its version. The error has to come from the export, the first
  // step that is given a target version.
  PagedDocument doc = document("#image(\"three.pdf\")", {{"three.pdf", three_pages("1.7")}});
  PdfOptions old = untagged();
  old.configuration = PdfConfiguration::build(false, std::nullopt, PdfVersion::V1_4).value();
  auto result = runel_pdf::pdf(doc, old);
  ASSERT_TRUE(result.is_err());
  const CompilerDiagnostic& error = result.error()[0];
  EXPECT_EQ(error.message.str(), "the version of the PDF is too high");
  std::vector<std::string> hints;
  for (const Hint& hint : error.hints) hints.push_back(hint.text.str());
  EXPECT_THAT(hints, ::testing::ElementsAre("the current export target is PDF 1.4, while the PDF has version PDF 1.7",
                                            "raise the export target to PDF 1.7 or higher",
                                            "or preprocess the PDF to convert it to a lower version"));
  // The error must point at a place in the source, not just carry a message.
  EXPECT_FALSE(error.span.is_detached());
  // At its own version or above, the file embeds.
  PdfOptions same = untagged();
  same.configuration = PdfConfiguration::build(false, std::nullopt, PdfVersion::V1_7).value();
  EXPECT_EQ(export_error(doc, same), "");
  // The options are the ones that failed above; only the file's version differs, 1.3 against a
  // target of 1.4.
  PagedDocument older = document("#image(\"three.pdf\")", {{"three.pdf", three_pages("1.3")}});
  EXPECT_EQ(export_error(older, old), "");
}

}  // namespace pdf_page_test
}  // namespace runel::pdf_test
