#include "pdf_world.h"

#include <gtest/gtest.h>
#include <hb.h>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <array>
#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "layout_world.h"
#include "runel/layout/shaped_text.h"
#include "runel/layout/shaping.h"
#include "runel/layout/span_map.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/model/heading.h"
#include "runel/library/text/text_elem.h"

namespace runel::pdf_test {

namespace {

layout_test::LayoutWorld& shared_world() {
  static layout_test::LayoutWorld world;
  return world;
}

// One line of text as the layout package shapes and builds it.
Frame shaped_line(std::string_view text, bool bold, double size) {
  layout_test::LayoutWorld& world = shared_world();
  Styles styles = layout_test::text_styles({"Libertinus Serif"});
  if (bold) styles.push(TextElem::set_weight(FontWeight{700}));
  styles.push(TextElem::set_size(TextSize{Length(Abs::pt(size))}));
  ShapedText shaped = shape_text(world.engine(), 0, text, StyleChain(styles), Dir::LTR, Lang::english(), std::nullopt);
  return shaped.build(world.engine(), SpanMap(), 0.0, Abs::zero());
}

}  // namespace

Content heading_elem(uint64_t at, std::string_view body, std::optional<std::string_view> label) {
  HeadingElem elem;
  elem.body = layout_test::text(body);
  Content c = pack(std::move(elem)).located(Location(u128{at}));
  if (label) c = std::move(c).labelled(Label::from_name(*label));
  return c;
}

PagedDocument road_document() {
  constexpr uint64_t kRoadHeading = 0x4844;
  constexpr double kRoadMargin = 595.2756 * 2.5 / 21;
  Frame page = Frame::hard(Size(Abs::pt(595.2756), Abs::pt(841.8898)));
  Abs margin = Abs::pt(kRoadMargin);
  Abs y = margin;
  // The heading: 1.4 em of 11 pt, then the paragraphs' lines with their spacing.
  Frame heading = shaped_line("Heading", true, 15.4);
  page.push(Point(margin, y), FrameItem{Tag::start(heading_elem(kRoadHeading))});
  page.push_frame(Point(margin, y), heading);
  page.push(Point(margin, y + heading.height()), FrameItem{Tag::end(Location(u128{kRoadHeading}), kRoadHeading)});
  y += heading.height() + Abs::pt(12);
  for (std::string_view text : {"First paragraph.", "Second paragraph."}) {
    Frame line = shaped_line(text, false, 11);
    page.push_frame(Point(margin, y), line);
    y += line.height() + Abs::pt(13.2);
  }
  return document_of({page_of(page)});
}

Font libertinus(bool bold) {
  layout_test::LayoutWorld& world = shared_world();
  FontVariant variant;
  if (bold) variant.weight = FontWeight{700};
  size_t index = *world.world().book().select("libertinus serif", variant);
  return *world.world().font(index);
}

FontInstance instance(const Font& font, FontVariations coordinates) {
  return font.instantiate(FontVariant{}, Abs::pt(11), coordinates);
}

std::shared_ptr<const TextItem> run(const FontInstance& font, std::string_view text, Abs size) {
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font.ttf(), buffer, nullptr, 0);
  unsigned n = 0;
  hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &n);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
  int x_scale = 0, y_scale = 0;
  hb_font_get_scale(font.ttf(), &x_scale, &y_scale);
  auto item = std::make_shared<TextItem>(TextItem{font, size, Paint(Color(ProcessColor::luma(0))), std::nullopt,
                                                  Lang::english(), std::nullopt, SharedString(text), {}});
  for (unsigned i = 0; i < n; ++i) {
    uint32_t start = infos[i].cluster;
    uint32_t end = static_cast<uint32_t>(text.size());
    for (unsigned k = i + 1; k < n; ++k)
      if (infos[k].cluster != start) {
        end = infos[k].cluster;
        break;
      }
    TextGlyph g;
    g.id = static_cast<uint16_t>(infos[i].codepoint);
    g.x_advance = Em(static_cast<double>(pos[i].x_advance) / x_scale);
    g.x_offset = Em(static_cast<double>(pos[i].x_offset) / x_scale);
    g.y_offset = Em(static_cast<double>(pos[i].y_offset) / y_scale);
    g.range = {static_cast<uint16_t>(start), static_cast<uint16_t>(end)};
    item->glyphs.push_back(g);
  }
  hb_buffer_destroy(buffer);
  return item;
}

Page page_of(Frame frame) {
  Page page;
  page.frame = std::move(frame);
  return page;
}

PagedDocument document_of(std::vector<Page> pages) {
  SharedVec<Page> shared;
  for (Page& p : pages) shared.push(std::move(p));
  return PagedDocument::new_(std::move(shared), DocumentInfo{});
}

PdfOptions untagged() {
  PdfOptions options;
  options.tagged = false;
  return options;
}

std::vector<uint8_t> export_ok(const PagedDocument& document, const PdfOptions& options) {
  auto result = runel_pdf::pdf(document, options);
  EXPECT_TRUE(result.is_ok()) << (result.is_ok() ? "" : result.error()[0].message.view());
  return result.is_ok() ? result.release_value() : std::vector<uint8_t>{};
}

std::string export_error(const PagedDocument& document, const PdfOptions& options) {
  auto result = runel_pdf::pdf(document, options);
  if (result.is_ok()) return "";
  return std::string(result.error()[0].message.view());
}

ToolRun run_tool(const std::vector<uint8_t>& pdf, std::string_view command) {
  // One file per process and call: ctest runs the tests in parallel processes.
  static int calls = 0;
  std::string path = testing::TempDir() + "runel-pdf-test-" + std::to_string(getpid()) + "-" +
                     std::to_string(calls++) + ".pdf";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(pdf.data()), static_cast<std::streamsize>(pdf.size()));
  }
  std::string line = std::string(command) + " " + path + " 2>&1";
  if (command.starts_with("pdftotext")) line = std::string(command) + " " + path + " - 2>&1";
  ToolRun result;
  FILE* pipe = popen(line.c_str(), "r");
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), n);
  result.status = pclose(pipe);
  std::remove(path.c_str());
  return result;
}

namespace {

QPDFObjectHandle page_object(QPDF& pdf, const std::vector<uint8_t>& bytes, size_t page) {
  pdf.processMemoryFile("test", reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return QPDFPageDocumentHelper(pdf).getAllPages().at(page).getObjectHandle();
}

}  // namespace

std::string page_content(const std::vector<uint8_t>& bytes, size_t page) {
  QPDF pdf;
  auto data = page_object(pdf, bytes, page).getKey("/Contents").getStreamData();
  return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

std::string page_tokens(const std::vector<uint8_t>& bytes, size_t page) {
  auto input = std::make_shared<BufferInputSource>("content", page_content(bytes, page));
  QPDFTokenizer tokenizer;
  tokenizer.allowEOF();
  std::string out = " ";
  for (;;) {
    QPDFTokenizer::Token token = tokenizer.readToken(input, "content", true);
    if (token.getType() == QPDFTokenizer::tt_eof || token.getType() == QPDFTokenizer::tt_bad) break;
    out += token.getRawValue() + " ";
  }
  return out;
}

std::string page_box(const std::vector<uint8_t>& bytes, size_t page, std::string_view key) {
  QPDF pdf;
  QPDFObjectHandle box = page_object(pdf, bytes, page).getKey(std::string(key));
  return box.isNull() ? "" : box.unparse();
}

}  // namespace runel::pdf_test

namespace runel::pdf_test {

std::string named_destinations(const std::vector<uint8_t>& bytes) {
  QPDF pdf;
  pdf.processMemoryFile("test", reinterpret_cast<const char*>(bytes.data()), bytes.size());
  QPDFObjectHandle names = pdf.getRoot().getKey("/Names").getKey("/Dests").getKey("/Names");
  return names.isNull() ? "" : names.unparse();
}

}  // namespace runel::pdf_test
