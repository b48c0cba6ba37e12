// Files of each PDF version and standard keep to what their version allows: their fonts' outlines
// in a form the version knows, and no key or name that came later, as the writer's own walk over
// the finished objects finds them.
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <string>
#include <vector>

#include "pdf_world.h"
#include "raster_fixtures.h"
#include "runel/pdf/standards.h"
#include "runel/pdf_writer/version_check.h"
#include "runel/test_support/document_run.h"
#include "runel/test_support/pdf_fixture.h"

namespace runel::pdf_test {
namespace versions_test {

namespace fx = ::runel::fixtures;

// Text in a CFF face and in a TrueType one (the built-in mono face of raw text), an image, a link
// and an outline, with what the archival and accessible profiles ask of a document.
PagedDocument full_document() {
  fx::ByteVec samples;
  for (int i = 0; i < 16; ++i) samples.insert(samples.end(), {200, 30, 30});
  fx::ByteVec png = fx::png(4, 4, 2, 8, samples);
  test_support::ExtraFiles files{{"/versions/red.png", Bytes::from_string(std::string(png.begin(), png.end()))}};
  test_support::DocumentRun run("/versions/main.rnl",
                                "#set document(title: \"Versions\")\n#set text(lang: \"en\")\n#outline()\n"
                                "= Overview\nText with a #link(\"https://example.org\")[link] and `code`.\n\n"
                                "#image(\"red.png\", width: 1cm, alt: \"A red square\")\n= Details\nMore text.\n",
                                test_support::full_routines(), test_support::EvalFailure::FailTest, files);
  SourceResult<PagedDocument> doc = run.create();
  EXPECT_TRUE(doc.is_ok()) << (doc.is_ok() ? "" : doc.error()[0].message.str());
  return doc.is_ok() ? std::move(doc).release_value() : document_of({});
}

TEST(PdfVersions, EachVersionHoldsOnlyWhatItAllows) {
  struct Case {
    const char* standards;
    const char* header;
    // How pdffonts names the CFF face: bare below 1.6, in its OpenType file from 1.6 on.
    const char* cff;
  };
  const Case cases[] = {
      {"1.4", "%PDF-1.4", "CID Type 0C       Identity-H"},
      {"1.5", "%PDF-1.5", "CID Type 0C       Identity-H"},
      {"1.6", "%PDF-1.6", "CID Type 0C (OT)"},
      {"1.7", "%PDF-1.7", "CID Type 0C (OT)"},
      {"2.0", "%PDF-2.0", "CID Type 0C (OT)"},
      {"a-1b", "%PDF-1.4", "CID Type 0C       Identity-H"},
      {"a-2b", "%PDF-1.7", "CID Type 0C (OT)"},
      {"a-3b", "%PDF-1.7", "CID Type 0C (OT)"},
      {"ua-1", "%PDF-1.7", "CID Type 0C (OT)"},
  };
  PagedDocument doc = full_document();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.standards);
    PdfOptions options;
    options.configuration = pdf_standards_from_list(c.standards).value();
    std::vector<uint8_t> pdf = export_ok(doc, options);
    ASSERT_FALSE(pdf.empty());
    EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 8), c.header);
    ToolRun check = run_tool(pdf, "qpdf --check");
    EXPECT_EQ(check.status, 0) << check.output;
    std::string fonts = run_tool(pdf, "pdffonts").output;
    EXPECT_NE(fonts.find(c.cff), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("CID TrueType"), std::string::npos) << fonts;
    const PdfConfiguration& config = options.configuration;
    uint8_t pdfa = config.profiles().pdfa ? static_cast<uint8_t>(*config.profiles().pdfa) : 11;
    EXPECT_EQ(pdf_writer::newer_than_version(pdf.data(), pdf.size(), static_cast<uint8_t>(config.version()), pdfa),
              std::nullopt);
    // Headings keep their titles.
    std::string dump = run_tool(pdf, "qpdf --qdf --object-streams=disable {} -").output;
    EXPECT_NE(dump.find("/S /H1\n  /T (Overview)"), std::string::npos);
    // The bare outlines draw: every word comes back from the text.
    std::string text = run_tool(pdf, "pdftotext").output;
    for (const char* word : {"Overview", "link", "code", "Details"})
      EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
  }
}

// An attached file is named alone in older files; PDF/A-3 describes it and its relation to the
// document at any version it allows.
TEST(PdfVersions, AttachmentsSayWhatTheirVersionKnows) {
  test_support::ExtraFiles files{{"/versions/data.csv", Bytes::from_string("a,b\n1,2\n")}};
  test_support::DocumentRun run("/versions/attach.rnl",
                                "#set document(title: \"Data\", date: datetime(year: 2024, month: 3, day: 9))\n"
                                "#set text(lang: \"en\")\n#pdf.attach(\"data.csv\", relationship: \"data\", "
                                "mime-type: \"text/csv\", description: \"Numbers\")\nText.\n",
                                test_support::full_routines(), test_support::EvalFailure::FailTest, files);
  SourceResult<PagedDocument> doc = run.create();
  ASSERT_TRUE(doc.is_ok());
  struct Case {
    const char* standards;
    bool described;
  };
  for (const Case& c : {Case{"1.4", false}, Case{"1.7", true}, Case{"a-3b", true}}) {
    SCOPED_TRACE(c.standards);
    PdfOptions options;
    options.configuration = pdf_standards_from_list(c.standards).value();
    std::vector<uint8_t> pdf = export_ok(doc.value(), options);
    EXPECT_EQ(run_tool(pdf, "qpdf --show-attachment=versions/data.csv").output, "a,b\n1,2\n");
    std::string dump = run_tool(pdf, "qpdf --qdf --object-streams=disable {} -").output;
    for (const char* key : {"/AFRelationship /Data", "/Desc (Numbers)", "/UF (versions/data.csv)"})
      EXPECT_EQ(dump.find(key) != std::string::npos, c.described) << key;
    uint8_t version = static_cast<uint8_t>(options.configuration.version());
    uint8_t pdfa =
        options.configuration.profiles().pdfa ? static_cast<uint8_t>(*options.configuration.profiles().pdfa) : 11;
    EXPECT_EQ(pdf_writer::newer_than_version(pdf.data(), pdf.size(), version, pdfa), std::nullopt);
  }
}

// The walk reads object streams, passes over strings and knows what PDF/A-3 brings to older
// versions; it refuses what a newer version brought.
TEST(PdfVersions, TheWalkFindsNewerNames) {
  struct Case {
    const char* object;
    const char* version;
    uint8_t number;
    uint8_t pdfa;
    std::optional<std::string> found;
  };
  const Case cases[] = {
      {"<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /QuadPoints [0 0 1 0 1 1 0 1] >>", "1.5", 1, 11,
       "/QuadPoints needs PDF 1.6"},
      {"<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /QuadPoints [0 0 1 0 1 1 0 1] >>", "1.6", 2, 11, std::nullopt},
      {"<< /Length 0 /Subtype /OpenType >>\nstream\n\nendstream", "1.4", 0, 11, "/OpenType needs PDF 1.6"},
      {"<< /Title (a /QuadPoints b) /Alt <2F5461627320> >>", "1.4", 0, 11, std::nullopt},
      {"<< /AF [] /S /Summary >>", "1.4", 0, 11, "/AF needs PDF 1.7"},
      {"<< /AF [] >>", "1.4", 0, 6, std::nullopt},
      {"<< /Namespaces [] >>", "1.7", 3, 11, "/Namespaces needs PDF 2.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    std::string file = test_support::pdf_file(
        {"<< /Type /Catalog /Pages 2 0 R /X 3 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>", c.object}, c.version);
    auto bytes = reinterpret_cast<const uint8_t*>(file.data());
    EXPECT_EQ(pdf_writer::newer_than_version(bytes, file.size(), c.number, c.pdfa), c.found);
  }
  // Inside an object stream as qpdf writes one.
  std::string file = test_support::pdf_file(
      {"<< /Type /Catalog /Pages 2 0 R /X 3 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>", "<< /QuadPoints [] >>"},
      "1.5");
  ToolRun packed = run_tool(std::vector<uint8_t>(file.begin(), file.end()),
                            "qpdf --object-streams=generate --force-version=1.5 {} - | cat");
  std::vector<uint8_t> streams(packed.output.begin(), packed.output.end());
  EXPECT_EQ(pdf_writer::newer_than_version(streams.data(), streams.size(), 1), "/QuadPoints needs PDF 1.6");
  EXPECT_EQ(pdf_writer::newer_than_version(streams.data(), streams.size(), 2), std::nullopt);
  // Cross-reference streams are as new as object streams.
  EXPECT_EQ(pdf_writer::newer_than_version(streams.data(), streams.size(), 0), "/XRef needs PDF 1.5");
}

}  // namespace versions_test
}  // namespace runel::pdf_test
