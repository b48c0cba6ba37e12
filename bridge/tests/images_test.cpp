// Images in display lists: one index per image whatever its placements, pixels made at the first
// placement, PDF pages handed out as their file and drawn on request.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "display_list_dump.h"
#include "runel_bridge.h"
#include "temp_folder.h"

namespace runel::bridge::images_test {

namespace {

// QtPdf draws only inside an application, which the app has and this test makes once.
void ensure_qt_application() {
  static int argc = 1;
  static char name[] = "runel-bridge-tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  (void)app;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The image indexes of the document's display lists, in drawing order.
std::vector<uint32_t> drawn_images() {
  std::vector<uint32_t> out;
  static const std::regex image("image ([0-9]+) ");
  for (size_t page = 0; page < runel_page_count(); ++page) {
    size_t length = 0;
    uint8_t* list = runel_page_display_list(page, &length);
    auto dump = display_list_dump::dump_display_list(std::span<const uint8_t>(list, length));
    free_image_buffer(list);
    EXPECT_TRUE(dump.is_ok());
    if (!dump.is_ok()) continue;
    const std::string& text = dump.value();
    for (std::sregex_iterator it(text.begin(), text.end(), image), end; it != end; ++it) {
      out.push_back(static_cast<uint32_t>(std::stoul((*it)[1].str())));
    }
  }
  return out;
}

struct Pixels {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> bytes;
};

Pixels image_pixels(uint32_t index) {
  Pixels out;
  size_t length = 0;
  uint8_t* data = runel_image_data(index, &out.width, &out.height, &length);
  if (data) out.bytes.assign(data, data + length);
  free_image_buffer(data);
  return out;
}

TEST(Images, EachImageHasOneIndexAndThePixelsOfItsFirstPlacement) {
  ensure_qt_application();
  // A 100 × 50 pt page to place as a PDF image, made by the bridge itself.
  std::string pdf;
  {
    test::TempFolder other;
    size_t length = 0;
    uint8_t* bytes = compile_runel_to_pdf_in_project(other.root().c_str(), "main.rnl",
                                                     "#set page(width: 100pt, height: 50pt)\nHi", nullptr, nullptr, 0,
                                                     &length);
    ASSERT_NE(bytes, nullptr);
    pdf.assign(reinterpret_cast<const char*>(bytes), length);
    free_pdf_buffer(bytes);
  }
  test::TempFolder root;
  root.write("wide.png", read_file(std::string(RUNEL_LAYOUT_DATA) + "/wide.png"));
  root.write("square.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
                           "<rect width='100' height='100' fill='#0000ff'/></svg>");
  root.write("band.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='400' height='100'/>");
  root.write("page.pdf", pdf);
  std::string source =
      "#set page(width: auto, height: auto, margin: 0pt)\n"
      "#image(\"wide.png\", width: 10pt)\n#image(\"wide.png\", width: 40pt)\n"
      "#image(\"square.svg\", width: 1000pt)\n#image(\"square.svg\", width: 1500pt)\n"
      "#image(\"band.svg\", width: 2000pt)\n"
      "#image(\"page.pdf\", width: 20pt)\n#image(\"page.pdf\", width: 60pt)\n";
  size_t length = 0;
  uint8_t* out = compile_runel_to_pdf_in_project(root.root().c_str(), "main.rnl", source.c_str(), nullptr, nullptr, 0,
                                                 &length);
  ASSERT_NE(out, nullptr);
  std::string written = root.write("out.pdf", std::string(reinterpret_cast<const char*>(out), length));
  free_pdf_buffer(out);
  EXPECT_EQ(std::system(("qpdf --check " + written + " > /dev/null 2>&1").c_str()), 0);

  std::vector<uint32_t> drawn = drawn_images();
  ASSERT_EQ(drawn.size(), 7u);
  const uint32_t png = drawn[0], square = drawn[2], band = drawn[4], page = drawn[5];
  EXPECT_EQ(drawn[1], png);
  EXPECT_EQ(drawn[3], square);
  EXPECT_EQ(drawn[6], page);
  EXPECT_EQ(std::set<uint32_t>(drawn.begin(), drawn.end()).size(), 4u);

  struct Case {
    const char* name;
    uint32_t index, width, height;
  };
  // A raster keeps its own size; drawings come at 3 pixels a point of their first placement.
  const Case cases[] = {{"png", png, 720, 360}, {"square", square, 3000, 3000}, {"band", band, 4000, 1500},
                        {"pdf", page, 60, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pixels pixels = image_pixels(c.index);
    EXPECT_EQ(pixels.width, c.width);
    EXPECT_EQ(pixels.height, c.height);
    EXPECT_EQ(pixels.bytes.size(), size_t{c.width} * c.height * 4);
  }
  // Straight RGBA: the square is blue all over.
  Pixels blue = image_pixels(square);
  ASSERT_FALSE(blue.bytes.empty());
  EXPECT_EQ(std::vector<uint8_t>(blue.bytes.begin(), blue.bytes.begin() + 4), (std::vector<uint8_t>{0, 0, 255, 255}));

  // Only the PDF image has a PDF behind it: the whole file and its page.
  for (uint32_t index : {png, square, band}) {
    size_t none = 9;
    int32_t none_page = -1;
    EXPECT_EQ(runel_image_pdf_data(index, &none_page, &none), nullptr);
    EXPECT_EQ(none, 0u);
  }
  int32_t page_index = -1;
  size_t pdf_length = 0;
  uint8_t* file = runel_image_pdf_data(page, &page_index, &pdf_length);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file), pdf_length), pdf);
  EXPECT_EQ(page_index, 0);
  free_image_buffer(file);
}

TEST(Images, UnknownIndexesGiveNothing) {
  size_t length = 9;
  uint32_t w = 7;
  EXPECT_EQ(runel_image_data(UINT32_MAX, &w, nullptr, &length), nullptr);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(w, 7u);
  length = 9;
  EXPECT_EQ(runel_image_pdf_data(UINT32_MAX, nullptr, &length), nullptr);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(runel_image_data(0, nullptr, nullptr, nullptr), nullptr);
}

}  // namespace

}  // namespace runel::bridge::images_test
