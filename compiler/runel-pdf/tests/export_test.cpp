// The export end to end on hand-built pages, read back with qpdf and the poppler tools.
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>

#include <cmath>

#include "convert.h"
#include "pdf_world.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/pdf/attach.gen.h"
#include "runel/library/model/heading.h"
#include "runel/library/text/text_settings.h"
#include "runel/memo/eviction.h"
#include "runel/test_support/full_worlds.h"

namespace runel::pdf_test {
namespace export_test {

// A4 is 210 by 297 mm; at 72 points to 25.4 mm that gives 210 · 72 / 25.4 = 595.2756 and 297 · 72
// / 25.4 = 841.8898. The destination test writes the height out again in its expected coordinates,
// so both must change together.
constexpr double kA4Width = 595.2756;
constexpr double kA4Height = 841.8898;

Frame a4() { return Frame::hard(Size(Abs::pt(kA4Width), Abs::pt(kA4Height))); }

// Copies the item into the frame, so the caller's shared run stays whole and can still be read
// after the push, as the ligature test does with its glyphs.
void push_text(Frame& frame, Point at, std::shared_ptr<const TextItem> text) { frame.push(at, FrameItem{*text}); }

PagedDocument heading_document() { return road_document(); }

// The value pdfinfo prints for the key, spaces trimmed.
std::string info_field(const std::string& output, std::string_view key) {
  // The first match wins and a missing key gives an empty string, which then fails the caller's
  // comparison instead of throwing.
  size_t at = output.find(std::string(key) + ":");
  if (at == std::string::npos) return "";
  // Starts just past the colon and skips the padding: for "Pages:           1" the key has 5
  // letters, the search begins at offset 6, and the result is "1".
  size_t start = output.find_first_not_of(' ', at + key.size() + 1);
  return output.substr(start, output.find('\n', start) - start);
}

TEST(PdfExport, HeadingAndParagraphsPassTheTools) {
  PagedDocument doc = heading_document();
  std::vector<uint8_t> pdf = export_ok(doc);
  ASSERT_FALSE(pdf.empty());

  ToolRun check = run_tool(pdf, "qpdf --check");
  EXPECT_EQ(check.status, 0) << check.output;

  ToolRun info = run_tool(pdf, "pdfinfo");
  EXPECT_EQ(info_field(info.output, "PDF version"), "1.7");
  EXPECT_EQ(info_field(info.output, "Pages"), "1");
  // pdfinfo rounds to six significant digits, so 595.2756 shows as 595.276 and 841.8898 as 841.89.
  // The "(A4)" is pdfinfo's own recognition of the size.
  EXPECT_EQ(info_field(info.output, "Page size"), "595.276 x 841.89 pts (A4)");
  // export_ok called without options has to give an untagged file; tests that want tagging pass
  // PdfOptions::default_().
  EXPECT_EQ(info_field(info.output, "Tagged"), "no");

  ToolRun fonts = run_tool(pdf, "pdffonts");
  // The plus sign ends the tag that PDF puts before the name of a subset font, and the trailing
  // space stops the name from matching a longer one that begins alike.
  for (std::string_view face : {"+LibertinusSerif-Regular ", "+LibertinusSerif-Bold "}) {
    size_t at = fonts.output.find(face);
    ASSERT_NE(at, std::string::npos) << fonts.output;
    // Cuts out this face's row alone, so that the encoding and flags of the other face cannot
    // satisfy the two checks below.
    std::string line = fonts.output.substr(at, fonts.output.find('\n', at) - at);
    EXPECT_NE(line.find("Identity-H"), std::string::npos) << line;
    EXPECT_NE(line.find("yes yes yes"), std::string::npos) << line;  // emb, sub, uni
  }

  ToolRun text = run_tool(pdf, "pdftotext");
  size_t heading = text.output.find("Heading");
  size_t first = text.output.find("First paragraph.");
  size_t second = text.output.find("Second paragraph.");
  // A failed find gives npos, the largest size_t. With the strict order and the last position
  // known to be real, all three texts must have been found.
  EXPECT_TRUE(heading < first && first < second && second != std::string::npos) << text.output;

  // A second export of the same document must match byte for byte, so nothing that varies between
  // runs, such as the clock or a random identifier, may reach the file.
  EXPECT_EQ(export_ok(doc), pdf);
}

TEST(PdfExport, LigaturesExtractAsWritten) {
  Frame frame = a4();
  // Both words contain "ffi", which the font can draw as one glyph. The string has 13 bytes, so
  // any joining leaves fewer than 13 glyphs, and extraction must then turn one glyph back into
  // several letters.
  auto text = run(instance(libertinus(false)), "office affine");
  push_text(frame, Point(Abs::mm(20), Abs::mm(20)), text);
  std::vector<uint8_t> pdf = export_ok(document_of({page_of(frame)}));
  // The shaping did join letters, or the case shows nothing.
  EXPECT_LT(text->glyphs.size(), std::string_view("office affine").size());
  EXPECT_NE(run_tool(pdf, "pdftotext").output.find("office affine"), std::string::npos);
}

TEST(PdfExport, FontsAreBuiltOncePerInstance) {
  // One Font shared by two separate text items: the file must hold a single font object, although
  // each item asks for it on its own.
  Font font = libertinus(false);
  Frame frame = a4();
  push_text(frame, Point(Abs::mm(20), Abs::mm(20)), run(instance(font), "one"));
  push_text(frame, Point(Abs::mm(20), Abs::mm(30)), run(instance(font), "two"));
  std::string fonts = run_tool(export_ok(document_of({page_of(frame)})), "pdffonts").output;
  // Equal first and last positions mean that no second row names the face.
  EXPECT_EQ(fonts.find("LibertinusSerif-Regular"), fonts.rfind("LibertinusSerif-Regular")) << fonts;
  // The export's cache hands out the font it built for the first run.
  PagedDocument none = document_of({});
  PdfOptions options = untagged();
  // The context is put together by hand so that writer_font can be called without an export and
  // its table of fonts counted. The empty document adds no fonts of its own.
  pdf_export::ExportContext ec{none, options, {}, 0, {}, 0, {}, {}, {}, {}, nullptr};
  pdf_writer::FontRef first = *pdf_export::writer_font(ec, instance(font)).value();
  EXPECT_EQ(*pdf_export::writer_font(ec, instance(font)).value(), first);
  EXPECT_EQ(ec.fonts.size(), 1u);
  // Another font between two runs of the first: the first is found again, not built again.
  pdf_writer::FontRef other = *pdf_export::writer_font(ec, instance(libertinus(true))).value();
  // The bold face must get its own reference. The calls then alternate regular, bold, regular,
  // bold, which a cache that remembered just the latest font would not pass.
  EXPECT_NE(other, first);
  EXPECT_EQ(*pdf_export::writer_font(ec, instance(font)).value(), first);
  EXPECT_EQ(*pdf_export::writer_font(ec, instance(libertinus(true))).value(), other);
  // Five calls in all, for two distinct fonts, leave two entries.
  EXPECT_EQ(ec.fonts.size(), 2u);

  // One face at two coordinates is two fonts.
  Font variable = test_support::test_font("variable.ttf");
  // Two weights of the same font file. Both runs below draw the same letter, so the axis
  // coordinates are the only thing that can keep the two fonts apart.
  FontVariations light{{{parse_font_tag("wght").value(), 300.0f}}};
  FontVariations heavy{{{parse_font_tag("wght").value(), 700.0f}}};
  Frame varied = a4();
  push_text(varied, Point(Abs::mm(20), Abs::mm(20)), run(instance(variable, light), "A"));
  push_text(varied, Point(Abs::mm(20), Abs::mm(30)), run(instance(variable, heavy), "A"));
  std::vector<uint8_t> pdf = export_ok(document_of({page_of(varied)}));
  EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
  std::string lines = run_tool(pdf, "pdffonts").output;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 4) << lines;  // two headers, two fonts
}

TEST(PdfExport, FaceWithoutOutlinesFails) {
  Font font = test_support::test_font("regular.ttf");
  // Works on a copy, because the loaded font's bytes are not to be changed. The file starts with a
  // 12-byte header, then 16-byte records that each open with a four-letter table tag, so the loop
  // looks at offsets 12, 28, 44 and so on, for at most 64 records.
  std::vector<uint8_t> data(font.data().as_slice().begin(), font.data().as_slice().end());
  // Renames the glyf table in the directory: the face still loads but has no outlines.
  for (size_t i = 12; i + 4 <= data.size() && i < 12 + 16 * 64; i += 16)
    if (std::string_view(reinterpret_cast<const char*>(&data[i]), 4) == "glyf") data[i] = 'x';
  // Loading has to succeed here; the failure is meant to come from the export, when it processes
  // the font for the run below.
  Font broken = *Font::new_(Bytes::from_vec(data), 0);
  Frame frame = a4();
  push_text(frame, Point(), run(instance(broken), "A"));
  auto result = runel_pdf::pdf(document_of({page_of(frame)}), untagged());
  ASSERT_TRUE(result.is_err());
  const CompilerDiagnostic& error = result.error()[0];
  // The family name stands in double quotes inside the backticks, and is read from the broken font
  // itself, so renaming the fixture does not disturb the check.
  EXPECT_EQ(error.message.view(), "failed to process font `\"" + broken.info().family + "\"`");
  EXPECT_TRUE(error.hints.empty());
  EXPECT_EQ(error.span, DiagSpan::from(Span::detached()));
}

TEST(PdfExport, PageSizesAndBleed) {
  // A page of no size is raised to the minimum of 3 points on each side. Without bleed no trim box
  // is written, which page_box reports as an empty string.
  std::vector<uint8_t> empty = export_ok(document_of({page_of(Frame::hard(Size()))}));
  EXPECT_EQ(page_box(empty, 0, "/MediaBox"), "[ 0 0 3 3 ]");
  EXPECT_EQ(page_box(empty, 0, "/TrimBox"), "");

  // Frames are finite; an endless bleed makes the page endless.
  Page endless = page_of(Frame::hard(Size(Abs::pt(10), Abs::pt(10))));
  endless.bleed.left = Abs::inf();
  auto result = runel_pdf::pdf(document_of({endless}), untagged());
  ASSERT_TRUE(result.is_err());
  EXPECT_NE(std::string(result.error()[0].message.view()).find("invalid page size"), std::string::npos);
  ASSERT_FALSE(result.error()[0].hints.empty());
  EXPECT_EQ(result.error()[0].hints[0].text.view(), "please report this as a bug");

  // Opposite endless bleeds sum to no number, which counts as 0 and then as the minimum.
  Page nan = page_of(Frame::hard(Size(Abs::pt(10), Abs::pt(10))));
  nan.bleed.left = Abs::inf();
  nan.bleed.right = -Abs::inf();
  // Only the width is affected: the vertical bleeds are zero, so the height keeps its 10 points
  // while the width falls to 3.
  EXPECT_EQ(page_box(export_ok(document_of({nan})), 0, "/MediaBox"), "[ 0 0 3 10 ]");

  Page bled = page_of(Frame::hard(Size(Abs::mm(100), Abs::mm(100))));
  bled.bleed = Sides<Abs>(Abs::mm(5), Abs::mm(5), Abs::mm(5), Abs::mm(5));
  std::vector<uint8_t> pdf = export_ok(document_of({bled}));
  // The media box includes the bleed: 100 + 5 + 5 = 110 mm, or 311.811 points.
  EXPECT_EQ(page_box(pdf, 0, "/MediaBox"), "[ 0 0 311.811 311.811 ]");
  // The trim box is the page without its bleed, from 5 mm (14.1732) to 105 mm (297.6378) on both
  // axes.
  EXPECT_EQ(page_box(pdf, 0, "/TrimBox"), "[ 14.1732 14.1732 297.6378 297.6378 ]");
}

TEST(PdfExport, BleedMovesItemsButTheFillCoversThePage) {
  Page page = page_of(Frame::hard(Size(Abs::pt(100), Abs::pt(100))));
  // Left 5 mm and top 3 mm, with nothing on the right and bottom. The sides differ so that a
  // mix-up shows: 14.1732 must appear in x and 8.5039 in y, and the page grows to 114.1732 by
  // 108.5039 points.
  page.bleed = Sides<Abs>(Abs::mm(5), Abs::mm(3), Abs(), Abs());
  page.fill = Smart<std::optional<Paint>>::custom(Paint(Color(ProcessColor::luma(0.5))));
  Shape dot{Geometry::rect(Size(Abs::pt(1), Abs::pt(1))), Paint(Color(ProcessColor::luma(0))), FillRule::NonZero,
            std::nullopt, Span::detached()};
  // The dot sits at the frame's origin, so the translation written for it is exactly the left and
  // top bleed.
  page.frame.push(Point(), FrameItem{dot});
  std::string content = page_content(export_ok(document_of({page})), 0);
  // The background first, at the page's corner and over the bleed; the item inside the bleed.
  size_t fill = content.find("0 0 m\n114.1732 0 l\n114.1732 108.5039 l");
  size_t item = content.find("1 0 0 1 14.1732 8.5039 cm");
  EXPECT_NE(fill, std::string::npos) << content;
  // PDF paints in the order of the content stream, so a fill written after the item would cover
  // it.
  EXPECT_LT(fill, item) << content;
}

TEST(PdfExport, NamedDestinationsOfLabelledHeadings) {
  Frame frame = a4();
  // At y = 4, ten points higher would be -6; it is held at 0, the page's top edge, which is
  // 841.8898 in PDF coordinates, where y grows upwards.
  frame.push(Point(Abs::pt(20), Abs::pt(4)), FrameItem{Tag::start(heading_elem(1, "A", "intro"))});
  frame.push(Point(), FrameItem{Tag::end(Location(1), 1)});
  // Repeats the label "intro" at another place. A destination at x = 30 would mean that the later
  // heading had replaced the first.
  frame.push(Point(Abs::pt(30), Abs::pt(100)), FrameItem{Tag::start(heading_elem(2, "B", "intro"))});
  frame.push(Point(), FrameItem{Tag::end(Location(2), 2)});
  // At y = 100 there is room for the full offset: 100 - 10 = 90 from the top, and 841.8898 - 90 =
  // 751.8898 from the bottom.
  frame.push(Point(Abs::pt(0), Abs::pt(100)), FrameItem{Tag::start(heading_elem(3, "C", "later"))});
  frame.push(Point(), FrameItem{Tag::end(Location(3), 3)});
  std::vector<uint8_t> pdf = export_ok(document_of({page_of(frame)}));
  std::string dests = named_destinations(pdf);
  // "intro" once, at the first heading, 10pt above it but not above the page; "later" 10pt above.
  EXPECT_EQ(dests.find("(intro)"), dests.rfind("(intro)")) << dests;
  EXPECT_NE(dests.find("/XYZ 20 841.8898 null"), std::string::npos) << dests;
  // The second bracket closes the list around the destination, so "later" must come last, as the
  // sorted keys of a name tree require.
  EXPECT_NE(dests.find("/XYZ 0 751.8898 null ] ]"), std::string::npos) << dests;
  // Tagged, the tree is appended with the structure, and reads the same.
  std::vector<uint8_t> tagged = export_ok(document_of({page_of(frame)}), PdfOptions::default_());
  EXPECT_EQ(run_tool(tagged, "qpdf --check").status, 0);
  EXPECT_EQ(named_destinations(tagged), dests);
}

TEST(PdfExport, OptionsDecideTaggingRangesAndLayout) {
  PagedDocument one = heading_document();
  PdfOptions ranged = PdfOptions::default_();
  // The range runs from page 1 to an open end and so covers the whole one-page document. It is
  // refused all the same: what counts is that a range is set, not whether it leaves pages out.
  ranged.page_ranges = PageRanges({{*NonZero<uint64_t>::make(1), std::nullopt}});
  EXPECT_EQ(export_error(one, ranged), "cannot enable tagged PDF and export a page range");
  // An empty string from export_error stands for success, which shows that the range was the cause
  // above and not the document.
  EXPECT_EQ(export_error(one, PdfOptions::default_()), "");

  std::vector<Page> five;
  // The widths run from 100 to 104, so a page can be recognised in the output by its media box.
  for (int i = 0; i < 5; ++i) five.push_back(page_of(Frame::hard(Size(Abs::pt(100 + i), Abs::pt(100)))));
  PdfOptions middle = untagged();
  // Ranges count from 1 and include both ends: 2 to 3 keeps two pages, and the first of them is
  // the source page that is 101 points wide.
  middle.page_ranges = PageRanges({{*NonZero<uint64_t>::make(2), *NonZero<uint64_t>::make(3)}});
  std::vector<uint8_t> two = export_ok(document_of(five), middle);
  EXPECT_EQ(info_field(run_tool(two, "pdfinfo").output, "Pages"), "2");
  EXPECT_EQ(page_box(two, 0, "/MediaBox"), "[ 0 0 101 100 ]");

  PdfOptions readable = untagged();
  readable.readable_output = true;
  std::vector<uint8_t> plain = export_ok(one, readable);
  std::string bytes(plain.begin(), plain.end());
  EXPECT_EQ(bytes.find("FlateDecode"), std::string::npos);
  // Past the header's binary marker comment, every byte is ASCII.
  size_t body = bytes.find('\n', bytes.find('\n') + 1);
  EXPECT_TRUE(std::all_of(bytes.begin() + static_cast<long>(body), bytes.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 128; }));
  EXPECT_EQ(run_tool(plain, "qpdf --check").status, 0);
  // Readable output changes how the file is spelled, not what it says: the extracted text must be
  // the same, while the uncompressed file is larger.
  EXPECT_EQ(run_tool(plain, "pdftotext").output, run_tool(export_ok(one), "pdftotext").output);
  EXPECT_GT(plain.size(), export_ok(one).size());
}

// The export keeps compressed streams, subsets and glyph runs between exports: whatever came
// before, each set of options gives the bytes of a one-shot export, which keeps nothing.
TEST(PdfExport, KeptStreamsGiveTheBytesOfAColdExport) {
  PagedDocument doc = heading_document();
  PdfOptions readable = untagged();
  readable.readable_output = true;
  PdfOptions old = untagged();
  // Differs from untagged() in its configuration, so that anything kept from an export at one PDF
  // version and wrongly reused at another shows up as different bytes.
  old.configuration = PdfConfiguration::build(false, std::nullopt, PdfVersion::V1_4).value();
  const PdfOptions all[] = {PdfOptions::default_(), untagged(), readable, old};
  std::vector<std::vector<uint8_t>> cold;
  // Taken by value: keep_pages is switched off on the copy only, and the pairs below still run
  // with the options as they stand in the table.
  for (PdfOptions options : all) {
    // Clears what earlier exports, including those of other tests in the process, have kept, so
    // that each reference is made from nothing.
    memo::evict(0);
    options.keep_pages = false;
    cold.push_back(export_ok(doc, options));
  }
  // Every order of two: the second export meets what the first kept.
  for (size_t first = 0; first < std::size(all); ++first) {
    // Four sets give 16 ordered pairs, among them each set followed by itself, where the second
    // export has the most to reuse.
    for (size_t second = 0; second < std::size(all); ++second) {
      SCOPED_TRACE(std::to_string(first) + " then " + std::to_string(second));
      memo::evict(0);
      // The first export of a pair starts empty but does keep its results, so this also shows that
      // the keeping itself leaves the bytes alone.
      EXPECT_EQ(export_ok(doc, all[first]), cold[first]);
      EXPECT_EQ(export_ok(doc, all[second]), cold[second]);
    }
  }
}

}  // namespace export_test
}  // namespace runel::pdf_test

namespace runel::pdf_test {
namespace export_test {

TEST(PdfExport, FontWriterErrorsNameTheFontWithHints) {
  PagedDocument doc = document_of({});
  PdfOptions options = untagged();
  pdf_export::ExportContext ec{doc, options, {}, 0, {}, 0, {}, {}, {}, {}, nullptr};
  pdf_writer::WriterError error;
  // Only the kind and the reason are filled in, so the message speaks of "a font" with the reason
  // in parentheses, where a face that is known is named by its family.
  error.kind = pdf_writer::WriterError::Kind::Font;
  error.reason = "failed to subset font";
  Diagnostics diags = pdf_export::writer_error_diagnostics(error, ec);
  ASSERT_EQ(diags.size(), 1u);
  EXPECT_EQ(diags[0].message.view(), "failed to process a font (failed to subset font)");
  ASSERT_EQ(diags[0].hints.size(), 2u);
  EXPECT_EQ(diags[0].hints[0].text.view(), "make sure the font is valid");
  EXPECT_EQ(diags[0].hints[1].text.view(), "the used font might be unsupported by Runel");
}

// Attachment elements on a page, each at its own span (numbers from 40) and location.
struct Attachment {
  std::string path;
  std::string data;
  // When unset, the element keeps its own default, and the file specification is expected to say
  // /Unspecified.
  std::optional<AttachedFileRelationship> relationship = std::nullopt;
  std::optional<std::string> mime = std::nullopt;
  std::optional<std::string> description = std::nullopt;
};

PagedDocument attached(const std::vector<Attachment>& files) {
  Frame frame = a4();
  for (size_t i = 0; i < files.size(); ++i) {
    PdfAttachElem elem;
    elem.path = {PathOrStr(Str(files[i].path)), SharedString(files[i].path)};
    elem.data = Bytes(std::vector<uint8_t>(files[i].data.begin(), files[i].data.end()));
    if (files[i].relationship) elem.relationship = files[i].relationship;
    if (files[i].mime) elem.mime_type = Str(*files[i].mime);
    if (files[i].description) elem.description = Str(*files[i].description);
    // Distinct span numbers let an error be traced to its file: with two attachments of one name
    // the duplicate is reported at 41, the second file, and not at 40.
    Content content = pack(std::move(elem)).spanned(Span::from_number(FileId::from_raw(9), 40 + i)).located(
        Location(u128{5 + i}));
    // An attachment draws nothing, so its tags go around an empty soft frame.
    push_tagged(frame, Point(), content, Frame::soft(Size()));
  }
  return document_of({page_of(frame)});
}

PdfOptions stamped(PdfOptions options) {
  // Month, day, minute and second are single digits, so the expected /ModDate also shows that each
  // is padded to two.
  options.timestamp = PdfTimestamp{Datetime::datetime(Date{2024, 3, 9}, Time{14, 5, 7, 0})};
  return options;
}

// The /Filespec dictionary of the attachment named `name`, as qpdf unparses it with its stream's
// dictionary.
std::string file_spec(const std::vector<uint8_t>& pdf, const std::string& name) {
  QPDF file;
  file.processMemoryFile("attached", reinterpret_cast<const char*>(pdf.data()), pdf.size());
  // Reads the names straight from the root of the tree, as a flat array that alternates name and
  // file specification; hence the step of two below.
  QPDFObjectHandle names = file.getRoot().getKey("/Names").getKey("/EmbeddedFiles").getKey("/Names");
  for (int i = 0; i + 1 < names.getArrayNItems(); i += 2) {
    // Compares decoded text, so a key matches whether the file stores it as plain bytes or as
    // UTF-16.
    if (names.getArrayItem(i).getUTF8Value() != name) continue;
    QPDFObjectHandle spec = names.getArrayItem(i + 1);
    QPDFObjectHandle stream = spec.getKey("/EF").getKey("/F");
    // unparseResolved prints the dictionary even when the array holds a reference to it. Joining
    // both dictionaries lets a test search one string for keys of either.
    return spec.unparseResolved() + " " + stream.getDict().unparse();
  }
  return "";
}

TEST(PdfExport, AttachmentsAreEmbedded) {
  // Both files end in a long run of one character and would shrink well. The CSV is expected to be
  // compressed, the archive to be stored as it is.
  std::string zip = std::string("PK\x03\x04", 4) + std::string(200, 'z');
  std::string csv = "a,b\n1,2\n" + std::string(300, '3');
  PagedDocument doc = attached({{"data.csv", csv, AttachedFileRelationship::Supplement, "text/csv", "Raw data"},
                                {"archive.zip", zip, std::nullopt, std::nullopt, std::nullopt}});
  std::vector<uint8_t> pdf = export_ok(doc, stamped(untagged()));
  ToolRun check = run_tool(pdf, "qpdf --check");
  EXPECT_EQ(check.status, 0) << check.output;
  std::string list = run_tool(pdf, "qpdf --list-attachments").output;
  EXPECT_NE(list.find("data.csv ->"), std::string::npos) << list;
  EXPECT_EQ(run_tool(pdf, "qpdf --show-attachment=data.csv").output, csv);
  EXPECT_EQ(run_tool(pdf, "qpdf --show-attachment=archive.zip").output, zip);

  std::string spec = file_spec(pdf, "data.csv");
  // A slash inside a PDF name has to be escaped, so text/csv is written as /text#2fcsv.
  for (const char* part : {"/AFRelationship /Supplement", "/Desc (Raw data)", "/Subtype /text#2fcsv",
                           "/ModDate (D:20240309140507+00'00')", "/Filter /FlateDecode"})
    EXPECT_NE(spec.find(part), std::string::npos) << part << " in " << spec;
  std::string archive = file_spec(pdf, "archive.zip");
  // Comes before the two checks for absent keys: file_spec returns an empty string for an unknown
  // name, and that would hold no keys either.
  EXPECT_NE(archive.find("/AFRelationship /Unspecified"), std::string::npos) << archive;
  EXPECT_EQ(archive.find("/Filter"), std::string::npos) << archive;
  EXPECT_EQ(archive.find("/Subtype"), std::string::npos) << archive;
  EXPECT_NE(run_tool(pdf, "qpdf --json").output.find("\"/AF\": ["), std::string::npos);

  // Names that need escapes, and the tree's order: with one name in UTF-16, all keys are.
  std::vector<uint8_t> odd = export_ok(attached({{"z.txt", "z"}, {"b(1)\\\xC3\xA9.txt", "b"}, {"a.txt", "a"}}));
  EXPECT_EQ(run_tool(odd, "qpdf --check").status, 0);
  QPDF read;
  read.processMemoryFile("odd", reinterpret_cast<const char*>(odd.data()), odd.size());
  QPDFObjectHandle names = read.getRoot().getKey("/Names").getKey("/EmbeddedFiles").getKey("/Names");
  std::vector<std::string> keys;
  for (int i = 0; i < names.getArrayNItems(); i += 2) keys.push_back(names.getArrayItem(i).getUTF8Value());
  // Given as z, b, a and expected sorted, since readers search a name tree by order. Were only the
  // accented name in UTF-16, its leading byte FE would sort it after "z".
  EXPECT_EQ(keys, (std::vector<std::string>{"a.txt", "b(1)\\\xC3\xA9.txt", "z.txt"}));
  // The single quotes keep the shell from interpreting the parentheses and the backslash.
  EXPECT_EQ(run_tool(odd, "qpdf --show-attachment='b(1)\\\xC3\xA9.txt'").output, "b");

  // Without a date the files carry none.
  std::string dateless = file_spec(export_ok(doc, untagged()), "data.csv");
  EXPECT_EQ(dateless.find("/ModDate"), std::string::npos) << dateless;
}

TEST(PdfExport, AttachmentErrorsAndStandards) {
  struct Case {
    const char* name;
    std::vector<Attachment> files;
    PdfOptions options;
    std::string expected;
  };
  // Starts from stamped options, so a missing date is not what fails in these cases; the case
  // about the date builds its own options without one.
  auto under = [](std::optional<PdfA> pdfa) {
    PdfOptions options = stamped(untagged());
    options.configuration = PdfConfiguration::build(false, pdfa, std::nullopt).value();
    return options;
  };
  // Each expected text is the message, then "@" and the span number of the file at fault. The
  // PDF/A-2b file has a type, a description and a date, so what is refused there is the attachment
  // itself.
  const Case cases[] = {
      {"twice", {{"data.csv", "1"}, {"data.csv", "2"}}, untagged(), "attempted to attach file data.csv twice @41"},
      {"no subtype", {{"data.csv", "1", std::nullopt, "text"}}, untagged(), "invalid mime type @40"},
      {"a space", {{"data.csv", "1", std::nullopt, "text/plain; charset"}}, untagged(), "invalid mime type @40"},
      {"under PDF/A-2b", {{"data.csv", "1", std::nullopt, "text/csv", "d"}}, under(PdfA::A2b),
       "PDF/A-2b error: document contains an attached file @40"},
      {"under PDF/A-3b without a description", {{"data.csv", "1", std::nullopt, "text/csv"}}, under(PdfA::A3b),
       "PDF/A-3b error: the file description is missing @40"},
      {"under PDF/A-3b without a date", {{"data.csv", "1", std::nullopt, "text/csv", "d"}},
       [] {
         PdfOptions options = untagged();
         options.configuration = PdfConfiguration::build(false, PdfA::A3b, std::nullopt).value();
         return options;
       }(),
       "PDF/A-3b error: document date is missing @40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = runel_pdf::pdf(attached(c.files), c.options);
    ASSERT_TRUE(result.is_err());
    // One fault must give one diagnostic, with no follow-up errors from the same file.
    ASSERT_EQ(result.error().size(), 1u);
    const CompilerDiagnostic& error = result.error()[0];
    DiagSpanTarget target = error.span.get();
    EXPECT_EQ(std::string(error.message.view()) + " @" + std::to_string(target.number), c.expected);
  }
  // Under PDF/A-3b a described file with its type and date conforms, and the checker-free reader
  // finds it.
  std::vector<uint8_t> pdf =
      export_ok(attached({{"data.csv", "1", AttachedFileRelationship::Data, "text/csv", "d"}}), under(PdfA::A3b));
  EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
}

}  // namespace export_test
}  // namespace runel::pdf_test
