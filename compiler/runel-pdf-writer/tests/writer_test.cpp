// The writer on its own: pages, surfaces and the file qpdf reads back.
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <cmath>
#include <fstream>
#include <iterator>

#include "runel/pdf_writer/document.h"

namespace runel::pdf_writer {
namespace writer_test {

std::vector<uint8_t> bytes_of(std::variant<std::vector<uint8_t>, WriterError> finished) {
  EXPECT_TRUE(std::holds_alternative<std::vector<uint8_t>>(finished));
  if (auto* bytes = std::get_if<std::vector<uint8_t>>(&finished)) return *bytes;
  return {};
}

std::string content_of(const std::vector<uint8_t>& bytes, size_t page) {
  QPDF pdf;
  pdf.processMemoryFile("test", reinterpret_cast<const char*>(bytes.data()), bytes.size());
  auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
  auto buffer = pages.at(page).getObjectHandle().getKey("/Contents").getStreamData();
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

TEST(PdfWriter, PageSizesAreCheckedAndTrimBoxesFlip) {
  EXPECT_FALSE(PageSettings::from_wh(INFINITY, 10));
  EXPECT_FALSE(PageSettings::from_wh(10, 0));
  EXPECT_FALSE(PageSettings::from_wh(NAN, 10));

  Document doc(Settings{});
  auto settings = *PageSettings::from_wh(100, 200);
  settings.trim_box = std::array<float, 4>{5, 10, 95, 190};
  doc.start_page(settings).finish();
  auto bytes = bytes_of(std::move(doc).finish());
  QPDF pdf;
  pdf.processMemoryFile("test", reinterpret_cast<const char*>(bytes.data()), bytes.size());
  auto page = QPDFPageDocumentHelper(pdf).getAllPages().at(0).getObjectHandle();
  EXPECT_EQ(page.getKey("/MediaBox").unparse(), "[ 0 0 100 200 ]");
  EXPECT_EQ(page.getKey("/TrimBox").unparse(), "[ 5 10 95 190 ]");
  EXPECT_EQ(pdf.getPDFVersion(), "1.7");
}

TEST(PdfWriter, DrawingIsBalancedAndColoured) {
  Document doc(Settings{});
  Surface s = doc.start_page(*PageSettings::from_wh(100, 100));
  s.push_transform(Transform::translate(10, 20));
  PathBuilder b;
  ASSERT_TRUE(b.rect(0, 0, 30, 40));
  EXPECT_FALSE(b.rect(0, 0, NAN, 1));
  Path path = std::move(b).finish();
  s.set_fill(Fill{Color::from(ProcessColor{ProcessColor::Space::Srgb, {255, 0, 0, 0}}), 0.5f, FillRule::EvenOdd});
  Stroke stroke;
  stroke.paint = Color::from(Separation{false, "Gold", {ProcessColor::Space::Cmyk, {0, 40, 255, 0}}, 128});
  stroke.dash = Dash{{3, 1}, 1};
  s.set_stroke(stroke);
  s.draw_path(path);
  s.set_fill(std::nullopt);
  s.set_stroke(std::nullopt);
  s.draw_path(path);  // nothing to draw with
  s.finish();  // closes the transform
  std::string content = content_of(bytes_of(std::move(doc).finish()), 0);
  EXPECT_NE(content.find("1 0 0 1 10 20 cm"), std::string::npos) << content;
  EXPECT_NE(content.find("/Crgb cs 1 0 0 scn"), std::string::npos) << content;
  EXPECT_NE(content.find("/Cs0 CS 0.502 SCN"), std::string::npos) << content;
  EXPECT_NE(content.find("[3 1] 1 d"), std::string::npos) << content;
  EXPECT_NE(content.find("B*"), std::string::npos) << content;
  EXPECT_EQ(std::count(content.begin(), content.end(), 'q'), std::count(content.begin(), content.end(), 'Q'));
  // One drawing only: the second had neither fill nor stroke.
  EXPECT_EQ(content.find("B*"), content.rfind("B*"));
}

TEST(PdfWriter, DuplicateDestinationFailsTheFinish) {
  Document doc(Settings{});
  doc.start_page(*PageSettings::from_wh(10, 10)).finish();
  doc.add_named_destination({"a", {0, 0, 0}});
  doc.add_named_destination({"a", {0, 1, 1}});
  auto finished = std::move(doc).finish();
  ASSERT_TRUE(std::holds_alternative<WriterError>(finished));
  EXPECT_EQ(std::get<WriterError>(finished).kind, WriterError::Kind::DuplicateNamedDestination);
}

TEST(PdfWriter, FontsAreRefusedWithoutOutlines) {
  std::vector<uint8_t> junk(64, 0);
  EXPECT_EQ(Font::new_(nullptr, junk, 0, {}), nullptr);
}

}  // namespace writer_test
}  // namespace runel::pdf_writer
