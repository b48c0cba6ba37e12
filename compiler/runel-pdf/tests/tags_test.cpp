// Tagged output: the tag tree from the frames' tags, marked content, and the structure tree.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pdf_world.h"
#include "runel/library/text/lang.h"
#include "tags/tree/mod.h"

namespace runel::pdf_test {
namespace tags_test {

namespace tg = ::runel::pdf_export::tags;
using ::testing::HasSubstr;

FontInstance regular() { return instance(libertinus(false)); }

// A run in the language.
std::shared_ptr<const TextItem> text_in(std::string_view text, Lang lang = Lang::english()) {
  auto item = std::make_shared<TextItem>(*run(regular(), text));
  item->lang = lang;
  return item;
}

Frame line_of(std::initializer_list<std::shared_ptr<const TextItem>> runs) {
  Frame frame = Frame::soft(Size(Abs::pt(300), Abs::pt(12)));
  Abs x = Abs::zero();
  for (const auto& r : runs) {
    frame.push(Point(x, Abs::pt(10)), FrameItem{r});
    x += Abs::pt(40);
  }
  return frame;
}

Frame page_frame() { return Frame::hard(Size(Abs::pt(400), Abs::pt(400))); }

std::string message(const Diagnostics& errors) {
  return errors.empty() ? "" : std::string(errors[0].message.view());
}

TEST(PdfTags, RoadDocumentIsTaggedAsHeadingAndParagraphs) {
  PagedDocument road = road_document();
  std::vector<uint8_t> pdf = export_ok(road, PdfOptions::default_());
  ToolRun check = run_tool(pdf, "qpdf --check");
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_THAT(run_tool(pdf, "pdfinfo").output, ::testing::ContainsRegex("Tagged: +yes"));
  EXPECT_EQ(structure(pdf), "H1(mc) P(mc) P(mc)");
  std::string text = run_tool(pdf, "pdfinfo -struct-text").output;
  size_t h1 = text.find("H1"), first = text.find("First paragraph."), second = text.find("Second paragraph.");
  EXPECT_TRUE(h1 < text.find("Heading") && text.find("Heading") < first && first < second) << text;
  EXPECT_EQ(run_tool(pdf, "mutool show {} trailer/Root/Lang").output, "(en)\n");
  EXPECT_EQ(run_tool(pdf, "pdftotext").output, run_tool(export_ok(road), "pdftotext").output);
  EXPECT_EQ(pdf, export_ok(road, PdfOptions::default_()));
}

TEST(PdfTags, StrongAndEmphBecomeElementsInsideTheParagraph) {
  // «A *b* _c_ d.»
  Frame page = page_frame();
  Content par = tag_elem("par", 1), strong = tag_elem("strong", 2), emph = tag_elem("emph", 3);
  page.push(Point(), FrameItem{Tag::start(par)});
  page.push(Point(), FrameItem{text_in("A ")});
  page.push(Point(), FrameItem{Tag::start(strong)});
  page.push(Point(), FrameItem{text_in("b")});
  page.push(Point(), FrameItem{Tag::end(Location(u128{2}), 2)});
  page.push(Point(), FrameItem{text_in(" ")});
  page.push(Point(), FrameItem{Tag::start(emph)});
  page.push(Point(), FrameItem{text_in("c")});
  page.push(Point(), FrameItem{Tag::end(Location(u128{3}), 3)});
  page.push(Point(), FrameItem{text_in(" d.")});
  page.push(Point(), FrameItem{Tag::end(Location(u128{1}), 1)});
  std::vector<uint8_t> pdf = export_ok(document_of({page_of(page)}), PdfOptions::default_());
  EXPECT_EQ(structure(pdf), "P(mc Strong(mc) mc Em(mc) mc)");
  EXPECT_EQ(run_tool(pdf, "qpdf --check").status, 0);
}

}  // namespace tags_test
}  // namespace runel::pdf_test
