// Raster images in the PDF: one image object per image, JPEG data passed through, EXIF orientation
// undone for JPEG only, normalised samples with a soft mask, interpolation, tagging, and errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <string>

#include "convert.h"
#include "pdf_world.h"
#include "raster_fixtures.h"
#include "runel/library/visualize/image.h"
#include "runel/pdf_writer/document.h"
#include "runel/test_support/document_run.h"

namespace runel::pdf_test {
namespace image_test {

namespace fx = ::runel::fixtures;
namespace pw = ::runel::pdf_writer;
using ::testing::HasSubstr;

// RGB samples of one colour.
fx::ByteVec rgb(uint32_t w, uint32_t h) {
  // Three bytes per pixel and no padding between rows: 4 × 2 pixels make 24 bytes.
  fx::ByteVec out;
  for (uint32_t i = 0; i < w * h; ++i) out.insert(out.end(), {200, 60, 20});
  return out;
}

// The third argument is the PNG colour type and the fourth the bit depth: type 2 is RGB, and later
// fixtures use 0 for grey and 4 for grey with alpha.
fx::ByteVec wide_png() { return fx::png(720, 360, 2, 8, rgb(720, 360)); }

// A JPEG stored 50 × 100 pixels, shown turned a quarter (EXIF orientation 6) as 100 × 50.
fx::ByteVec turned_jpeg(uint16_t orientation = 6) {
  // Orientation is the only EXIF field set. The tests use 6 for a quarter turn, 1 for upright, and
  // 9, which lies outside the defined values 1 to 8.
  fx::JpegOptions options;
  options.exif = fx::exif({orientation, std::nullopt, std::nullopt});
  return fx::jpeg(50, 100, 3, rgb(50, 100), options);
}

Bytes bytes_of(const fx::ByteVec& v) { return Bytes::from_string(std::string(v.begin(), v.end())); }

// The markup laid out with the files beside it, in a folder of its own per call.
PagedDocument document(std::string markup, std::vector<std::pair<std::string, fx::ByteVec>> files) {
  // The counter keeps paths apart: several tests use the name a.png for different data, and a
  // shared path could bring back the file of an earlier call.
  static int calls = 0;
  std::string dir = "/pdf-images/" + std::to_string(calls++) + "/";
  test_support::ExtraFiles extra;
  for (auto& [name, data] : files) extra.emplace_back(dir + name, bytes_of(data));
  test_support::DocumentRun run(dir + "main.rnl", std::move(markup), test_support::full_routines(),
                                test_support::EvalFailure::FailTest, extra);
  SourceResult<PagedDocument> doc = run.create();
  EXPECT_TRUE(doc.is_ok()) << (doc.is_ok() ? "" : doc.error()[0].message.str());
  EXPECT_EQ(run.warnings(), "");
  // After a failed layout the test is already marked as failed; an empty document lets the caller
  // carry on without reading a value that is not there.
  return doc.is_ok() ? std::move(doc).release_value() : document_of({});
}

// The first page's image objects, by resource name.
QPDFObjectHandle image_object(QPDF& pdf, const std::vector<uint8_t>& bytes, const char* name = "/Im0") {
  // QPDF does not copy the buffer, and the returned handle belongs to the reader. Both `pdf` and
  // `bytes` must therefore outlive the handle, which is why the caller supplies the reader.
  pdf.processMemoryFile("test", reinterpret_cast<const char*>(bytes.data()), bytes.size());
  QPDFObjectHandle page = pdf.getAllPages().at(0);
  return page.getKey("/Resources").getKey("/XObject").getKey(name);
}

std::string dict_text(QPDFObjectHandle image, const char* key) {
  // QPDF gives a null object for a key that is absent, so "null" in the expectations below means
  // that the key was not written.
  QPDFObjectHandle value = image.getDict().getKey(key);
  return value.isNull() ? "null" : value.unparse();
}

TEST(PdfImages, OneImageOnTwoPagesIsOneObject) {
  PagedDocument doc = document("#image(\"wide.png\")\n#pagebreak()\n#image(\"wide.png\", width: 2cm)",
                               {{"wide.png", wide_png()}});
  std::vector<uint8_t> pdf = export_ok(doc);
  ToolRun check = run_tool(pdf, "qpdf --check");
  EXPECT_EQ(check.status, 0) << check.output;
  std::string list = run_tool(pdf, "pdfimages -list").output;
  // Two rows, each 720 × 360 RGB at 8 bits, with the same object number.
  EXPECT_THAT(list, ::testing::ContainsRegex("1 +0 image +720 +360 +icc +3 +8 +image +no +([0-9]+) +0"));
  EXPECT_THAT(list, ::testing::ContainsRegex("2 +1 image +720 +360 +icc +3 +8 +image +no +([0-9]+) +0"));
  auto object_of = [&](size_t line) {
    std::vector<std::string> rows;
    size_t at = 0;
    for (size_t next; (next = list.find('\n', at)) != std::string::npos; at = next + 1) rows.push_back(list.substr(at, next - at));
    std::string row = rows.at(line);
    std::vector<std::string> cols;
    // Columns are padded with runs of spaces, so these are skipped before each cell is cut; a cell
    // without a space after it runs to the end of the row.
    for (size_t i = 0; i < row.size();) {
      while (i < row.size() && row[i] == ' ') ++i;
      size_t j = row.find(' ', i);
      if (j == std::string::npos) j = row.size();
      if (j > i) cols.push_back(row.substr(i, j - i));
      i = j;
    }
    return cols.size() > 11 ? cols[11] : "";
  };
  EXPECT_EQ(object_of(2), object_of(3));
  // At one point per pixel the image would be 720 wide, so it is shrunk to the 453.5433 available,
  // and its height is half of that, 226.7717. The negative height with the equal offset turns the
  // image upright again on a page whose y axis has been flipped to point down.
  EXPECT_THAT(page_content(pdf, 0), HasSubstr("453.5433 0 0 -226.7717 0 226.7717 cm\n/Im0 Do"));
}

TEST(PdfImages, JpegDataIsPassedThroughAndTurnedBack) {
  fx::ByteVec jpeg = turned_jpeg();
  PagedDocument doc = document("#image(\"photo.jpg\")", {{"photo.jpg", jpeg}});
  std::vector<uint8_t> pdf = export_ok(doc);
  QPDF reader;
  QPDFObjectHandle image = image_object(reader, pdf);
  EXPECT_EQ(dict_text(image, "/Filter"), "/DCTDecode");
  // The size in the object is that of the stored pixels, 50 by 100, and not the 100 by 50 that is
  // shown; the turn is made in the page content instead.
  EXPECT_EQ(dict_text(image, "/Width"), "50");
  EXPECT_EQ(dict_text(image, "/Height"), "100");
  EXPECT_EQ(dict_text(image, "/Interpolate"), "null");
  // The raw data is what the file holds before any filter is undone, so equality with the input
  // proves that the JPEG was not encoded again.
  auto raw = image.getRawStreamData();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize()),
            std::string(jpeg.begin(), jpeg.end()));
  // In its 100 × 50 box: T = B · FV(100), then the stored pixels at S = (50, 100).
  EXPECT_THAT(page_content(pdf, 0), HasSubstr("0 1 -1 0 100 0 cm\nq\n50 0 0 -100 0 100 cm\n/Im0 Do"));
}

TEST(PdfImages, OnlyJpegIsReorientedAndOnlySmoothInterpolates) {
  fx::ByteVec exif = fx::exif({6, std::nullopt, std::nullopt});
  // A PNG's eXIf chunk holds the bare TIFF data, while the fixture's block opens with the six-byte
  // "Exif" prefix that JPEG uses; the first six bytes are therefore left out.
  fx::ByteVec png = fx::png(4, 2, 2, 8, rgb(4, 2), {{"eXIf", fx::ByteVec(exif.begin() + 6, exif.end())}});
  struct Case {
    const char* markup;
    const char* interpolate;
    const char* drawn;
  };
  // With its width set to 40pt, the turned 2 × 4 image is 80pt high. "null" for both the default
  // and the pixelated scaling means that interpolation is written for smooth scaling alone.
  const Case cases[] = {
      // Decoding already turned the PNG's pixels: 2 × 4, drawn as they are.
      {"#image(\"a.png\", width: 40pt)", "null", "1 0 0 1 0 0 cm\nq\n40 0 0 -80 0 80 cm\n/Im0 Do"},
      {"#image(\"a.png\", width: 40pt, scaling: \"smooth\")", "true", "/Im0 Do"},
      {"#image(\"a.png\", width: 40pt, scaling: \"pixelated\")", "null", "/Im0 Do"},
      // Orientation 1 leaves the JPEG as it is stored.
      {"#image(\"upright.jpg\")", "null", "1 0 0 1 0 0 cm\nq\n50 0 0 -100 0 100 cm\n/Im0 Do"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    // Both files are present in each case; the markup decides which one is used.
    PagedDocument doc = document(c.markup, {{"a.png", png}, {"upright.jpg", turned_jpeg(1)}});
    std::vector<uint8_t> pdf = export_ok(doc);
    QPDF reader;
    EXPECT_EQ(dict_text(image_object(reader, pdf), "/Interpolate"), c.interpolate);
    EXPECT_THAT(page_content(pdf, 0), HasSubstr(c.drawn));
  }
}

TEST(PdfImages, SamplesAreEightBitWithAMaskForAlpha) {
  // 16-bit grey with alpha: two samples of two bytes per pixel.
  fx::ByteVec grey_alpha = {0x12, 0x34, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00};
  // The two grey pixels have the 16-bit alphas FFFF and 0000, which must become the single bytes
  // FF and 00 in the mask.
  struct Case {
    fx::ByteVec png;
    const char* bits;
    const char* mask;
    const char* components;
  };
  const Case cases[] = {
      {fx::png(2, 1, 4, 16, grey_alpha), "8", "yes", "1"},
      {fx::png(2, 1, 2, 8, rgb(2, 1)), "8", "null", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.components);
    std::vector<uint8_t> pdf = export_ok(document("#image(\"a.png\")", {{"a.png", c.png}}));
    QPDF reader;
    QPDFObjectHandle image = image_object(reader, pdf);
    EXPECT_EQ(dict_text(image, "/BitsPerComponent"), c.bits);
    EXPECT_EQ(image.getDict().getKey("/SMask").isNull() ? "null" : "yes", std::string(c.mask));
    // The colour space is an array whose second entry is the ICC profile stream, and /N is its
    // number of channels. Grey has to stay at 1 instead of being widened to RGB, and the alpha is
    // not counted.
    EXPECT_EQ(image.getDict().getKey("/ColorSpace").getArrayItem(1).getDict().getKey("/N").unparse(), c.components);
    if (!image.getDict().getKey("/SMask").isNull()) {
      QPDFObjectHandle mask = image.getDict().getKey("/SMask");
      // Unlike the raw data, this is decoded, so the comparison does not depend on how the mask is
      // compressed.
      auto alpha = mask.getStreamData();
      // The expected string is given its length because its second byte is zero, which would
      // otherwise end it early.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(alpha->getBuffer()), alpha->getSize()),
                std::string("\xFF\x00", 2));
    }
  }
}

TEST(PdfImages, TaggedImagesAreFiguresWithTheirAltText) {
  fx::ByteVec png = fx::png(4, 2, 2, 8, rgb(4, 2));
  struct Case {
    const char* markup;
    bool figure;
    const char* span;
    bool alt;
  };
  const Case cases[] = {
      {"#image(\"a.png\", alt: \"A cat\")", true, "/Span <</MCID 0 /Alt (A cat)>> BDC", true},
      {"#image(\"a.png\")", true, "/Span <</MCID 0>> BDC", false},
      // A repeated image is an artifact: neither a sequence nor an element.
      {"#box(width: 30pt, repeat(image(\"a.png\", width: 10pt, alt: \"A cat\")))", false, "/Artifact", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    // The default options turn tagging on; without them there would be no structure to look at.
    std::vector<uint8_t> pdf = export_ok(document(c.markup, {{"a.png", png}}), PdfOptions::default_());
    EXPECT_EQ(structure(pdf).find("Figure/Block(mc)") != std::string::npos, c.figure) << structure(pdf);
    std::string content = page_content(pdf, 0);
    EXPECT_THAT(content, HasSubstr(c.span));
    // The expected marker alone would not rule out a marked /Span next to the artifact, so its
    // absence is checked as well.
    if (!c.figure) {
      EXPECT_EQ(content.find("/Span"), std::string::npos) << content;
    }
    // Writes the file out with streams uncompressed and objects outside object streams, so that a
    // plain text search can reach the dictionaries. The braces mark the place of the input, as the
    // output argument "-" has to follow it.
    std::string qdf = run_tool(pdf, "qpdf --qdf --object-streams=disable {} -").output;
    // For the repeated image the alt text must be nowhere in the file, even though the markup
    // gives one.
    EXPECT_EQ(qdf.find("/Alt (A cat)") != std::string::npos, c.alt);
  }
}

// Odd images give a message or draw nothing, and the file still checks.
TEST(PdfImages, BadInputGivesAMessageOrNothing) {
  fx::ByteVec jpeg = turned_jpeg(9);
  // Cut a little after the frame header: the scan's data is gone.
  size_t frame = 0;
  // FF C0 is the marker that opens a baseline JPEG's frame header. With three components that
  // segment takes 19 bytes, so a cut 24 bytes from the marker keeps the dimensions and five bytes
  // more.
  for (size_t i = 0; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) frame = i;
  fx::ByteVec cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(frame + 24));
  // One grey pixel wide and 60000 high. Scaled to a height of 700.1575, its width becomes 700.1575
  // / 60000 = 0.0117, which must still be drawn.
  fx::ByteVec tall = fx::png(1, 60000, 0, 8, fx::ByteVec(60000, 7));
  fx::ByteVec small = fx::png(4, 2, 2, 8, rgb(4, 2));
  struct Case {
    const char* markup;
    const char* outcome;
  };
  // An outcome ending in "cm" and then "Q" is a group that is opened and closed with no image in
  // between: that is what a side of length zero has to give.
  const Case cases[] = {
      {"#image(\"tall.png\")", "1 0 0 1 0 0 cm\nq\n0.0117 0 0 -700.1575 0 700.1575 cm\n/Im0 Do"},
      {"#image(\"small.png\", width: 0pt)", "1 0 0 1 0 0 cm\nQ"},
      {"#image(\"small.png\", width: 10pt, height: 0pt, fit: \"stretch\")", "1 0 0 1 0 0 cm\nQ"},
      // Orientation 9 names no turn: the JPEG is drawn as stored.
      {"#image(\"nine.jpg\")", "1 0 0 1 0 0 cm\nq\n50 0 0 -100 0 100 cm\n/Im0 Do"},
      {"#image(\"cut.jpg\")", "error: failed to decode image ("},
      {"#image(\"small.png\", icc: bytes((1, 2, 3)))", "error: failed to process image (the ICC profile is not valid)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    static int calls = 0;
    std::string dir = "/pdf-bad-images/" + std::to_string(calls++) + "/";
    // Lays the document out here and not through document(), which would fail the test on a layout
    // error; in this test such an error is one of the expected outcomes.
    test_support::DocumentRun run(dir + "main.rnl", c.markup, test_support::full_routines(),
                                  test_support::EvalFailure::FailTest,
                                  {{dir + "tall.png", bytes_of(tall)}, {dir + "small.png", bytes_of(small)},
                                   {dir + "nine.jpg", bytes_of(jpeg)}, {dir + "cut.jpg", bytes_of(cut)}});
    SourceResult<PagedDocument> doc = run.create();
    std::string got;
    if (doc.is_err()) {
      got = "error: " + doc.error()[0].message.str();
    } else if (std::string failed = export_error(doc.value(), untagged()); !failed.empty()) {
      got = "error: " + failed;
    } else {
      std::vector<uint8_t> pdf = export_ok(doc.value());
      EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
      got = page_content(pdf, 0);
    }
    EXPECT_THAT(got, HasSubstr(c.outcome));
  }
}

// The q ... Q depth at a token offset.
int depth_at(const std::string& tokens, size_t at) {
  int depth = 0;
  // Moves one character at a time because neighbouring operators share a space: in " q q " the
  // second match starts on the space that ends the first.
  for (size_t i = 0; i + 3 <= at; ++i) {
    if (tokens.compare(i, 3, " q ") == 0) ++depth;
    if (tokens.compare(i, 3, " Q ") == 0) --depth;
  }
  return depth;
}

TEST(PdfImages, ConvertedOnceAtTheFirstSpanAndBalancedOnFailure) {
  fx::ByteVec png = fx::png(4, 2, 2, 8, rgb(4, 2));
  Bytes data = bytes_of(png);
  std::shared_ptr<const Image> good =
      Image::new_(RasterImage::new_impl(data, ExchangeFormat::Png, std::nullopt).value(), std::nullopt, std::nullopt);
  // The same pixels with a profile that is none. Creating the image still succeeds, so the error
  // has to arise when it is converted for the PDF.
  std::shared_ptr<const Image> bad = Image::new_(
      RasterImage::new_impl(data, ExchangeFormat::Png, Bytes::from_string("no profile")).value(), std::nullopt,
      std::nullopt);
  PagedDocument document = document_of({});
  PdfOptions options = untagged();
  pw::Document writer{pw::Settings{}};
  pw::Surface surface = writer.start_page(*pw::PageSettings::from_wh(100, 100));
  pdf_export::ExportContext ec{document, options, {}, 0, {}, 0, {}, {}, {}, {}, nullptr};
  pdf_export::FrameContext fc;
  // No frame is walked here, so the stack of drawing states gets its first entry by hand.
  fc.states.push_back(pdf_export::DrawState{});
  Span first = Span::from_raw(0x0001'0000'0000'0101), second = Span::from_raw(0x0001'0000'0000'0102);
  Size box(Abs::pt(4), Abs::pt(2));
  ASSERT_TRUE(pdf_export::handle_image(ec, fc, *good, box, surface, first).is_ok());
  // The same image again, at twice the size and from another span: it must reuse the first
  // conversion.
  ASSERT_TRUE(pdf_export::handle_image(ec, fc, *good, Size(Abs::pt(8), Abs::pt(4)), surface, second).is_ok());
  EXPECT_EQ(ec.image_origins.size(), 1u);
  // The origin stays with the first use, whereas image_spans gains an entry for each of the two
  // spans.
  EXPECT_EQ(ec.image_origins.begin()->second, first);
  EXPECT_EQ(ec.image_spans.size(), 2u);

  SourceResult<void> failed = pdf_export::handle_image(ec, fc, *bad, box, surface, second);
  ASSERT_TRUE(failed.is_err());
  EXPECT_EQ(failed.error()[0].message.str(), "failed to process image (the ICC profile is not valid)");
  // The failure is reported at the span of the call that failed, since this image has no earlier
  // use.
  EXPECT_EQ(failed.error()[0].span, DiagSpan::from(second));
  // Drawing goes on after the failure, to show that the failed call closed each group it had
  // opened. The 7 in the path occurs in no image size here, which makes the path easy to find
  // among the tokens.
  surface.set_fill(pw::Fill{});
  pw::PathBuilder square;
  square.move_to(0, 0);
  square.line_to(7, 0);
  square.close();
  surface.draw_path(std::move(square).finish());
  // The page's surface is finished before the writer, which is used up by its own finish and gives
  // the bytes.
  surface.finish();
  auto pdf = std::move(writer).finish();
  ASSERT_TRUE(pdf.is_ok());
  std::string tokens = page_tokens(pdf.value(), 0);
  size_t after = tokens.find(" 7 0 l ");
  ASSERT_NE(after, std::string::npos) << tokens;
  // Only the page's own flip and the square's group are open around the square.
  EXPECT_EQ(depth_at(tokens, after), 1) << tokens;
}

TEST(PdfImages, WriterImageErrorsNameTheirImage) {
  PagedDocument doc = document_of({});
  PdfOptions options = untagged();
  pdf_export::ExportContext ec{doc, options, {}, 0, {}, 0, {}, {}, {}, {}, nullptr};
  // The image needs no content: it serves as a key, since image_origins is looked up by address.
  // The error must therefore hold this very object for its span to be found.
  auto image = std::make_shared<const pw::Image>();
  Span origin = Span::from_raw(0x0001'0000'0000'0042);
  ec.image_origins.emplace(image.get(), origin);
  pw::WriterError error;
  error.kind = pw::WriterError::Kind::SixteenBitImage;
  error.image = image;
  Diagnostics diags = pdf_export::writer_error_diagnostics(error, ec);
  ASSERT_EQ(diags.size(), 1u);
  EXPECT_EQ(diags[0].message.str(), "16 bit images are not supported in this export mode");
  EXPECT_EQ(diags[0].span, DiagSpan::from(origin));
  ASSERT_EQ(diags[0].hints.size(), 1u);
  EXPECT_EQ(diags[0].hints[0].text.str(), "convert the image to 8 bit instead");
  // Reuses the error with its image still set. This kind adds the writer's reason to the message
  // in parentheses.
  error.kind = pw::WriterError::Kind::Image;
  error.reason = "bad data";
  error.location = origin.raw();
  EXPECT_EQ(pdf_export::writer_error_diagnostics(error, ec)[0].message.str(), "failed to process image (bad data)");
}

}  // namespace image_test
}  // namespace runel::pdf_test
