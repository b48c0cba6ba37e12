// How long image indexes live: an index answers while a display list the bridge keeps names it,
// answers as unknown once none does, and is never handed to another image; so a preview that
// edits an image on every keystroke holds the images of its pages and little more.
#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "arena.h"
#include "display_list_dump.h"
#include "runel_bridge.h"
#include "temp_folder.h"

namespace runel::bridge::image_lifetime_test {

namespace {

// A two-page document: the first page keeps one drawing, the second shows one in `colour`.
std::string document(uint32_t colour) {
  auto svg = [](uint32_t rgb) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                  "<rect width='10' height='10' fill='#%06x'/></svg>",
                  rgb & 0xffffffu);
    return std::string(text);
  };
  return "#set page(width: 240pt, height: 240pt, margin: 10pt)\nStill\n#image(bytes(\"" + svg(0x0000ff) +
         "\"), width: 50pt)\n#pagebreak()\nEdit " + std::to_string(colour) + "\n#image(bytes(\"" + svg(colour) +
         "\"), width: 150pt)\n";
}

size_t compile(const std::string& root, const std::string& source) {
  return runel_compile_in_project(root.c_str(), "main.rnl", source.c_str(), nullptr, nullptr);
}

// The first pixel of the image as 0xRRGGBB, or nothing for an index the bridge does not know.
std::optional<uint32_t> first_pixel(uint32_t index) {
  size_t length = 99;
  uint8_t* data = runel_image_data(index, nullptr, nullptr, &length);
  EXPECT_EQ(data == nullptr, length == 0);
  std::optional<uint32_t> rgb;
  if (data != nullptr && length >= 4) rgb = uint32_t{data[0]} << 16 | uint32_t{data[1]} << 8 | data[2];
  free_image_buffer(data);
  return rgb;
}

// The preview's side of each compile: every page's revision, the list of each page that changed,
// and each image those lists name that it has not fetched before, PDF first.
class Preview {
 public:
  void refresh() {
    size_t count = runel_page_count();
    m_revisions.resize(count, 0);
    m_images.resize(count);
    for (size_t page = 0; page < count; ++page) {
      uint64_t revision = runel_page_revision(page);
      if (revision == m_revisions[page]) continue;
      m_revisions[page] = revision;
      m_images[page] = list_images(page);
      for (uint32_t index : m_images[page]) {
        if (!m_fetched.insert(index).second) continue;
        size_t length = 0;
        uint8_t* pdf = runel_image_pdf_data(index, nullptr, &length);
        free_image_buffer(pdf);
        EXPECT_TRUE(first_pixel(index)) << "image " << index << " of page " << page;
      }
    }
  }
  // The one image of the page's list.
  uint32_t image(size_t page) const {
    EXPECT_EQ(m_images.at(page).size(), 1u);
    return m_images.at(page).empty() ? UINT32_MAX : m_images.at(page).front();
  }
  const std::set<uint32_t>& fetched() const { return m_fetched; }

 private:
  static std::vector<uint32_t> list_images(size_t page) {
    size_t length = 0;
    uint8_t* list = runel_page_display_list(page, &length);
    auto dump = display_list_dump::dump_display_list(std::span<const uint8_t>(list, length));
    free_image_buffer(list);
    std::vector<uint32_t> out;
    EXPECT_TRUE(dump.is_ok());
    if (!dump.is_ok()) return out;
    static const std::regex image("image ([0-9]+) ");
    const std::string& text = dump.value();
    for (std::sregex_iterator it(text.begin(), text.end(), image), end; it != end; ++it)
      out.push_back(static_cast<uint32_t>(std::stoul((*it)[1].str())));
    return out;
  }

  std::vector<uint64_t> m_revisions;
  std::vector<std::vector<uint32_t>> m_images;
  std::set<uint32_t> m_fetched;
};

bool unknown(uint32_t index) {
  size_t length = 99;
  uint32_t width = 7;
  uint8_t* pixels = runel_image_data(index, &width, nullptr, &length);
  bool none = pixels == nullptr && length == 0 && width == 7;
  free_image_buffer(pixels);
  length = 99;
  uint8_t* pdf = runel_image_pdf_data(index, nullptr, &length);
  none = none && pdf == nullptr && length == 0;
  free_image_buffer(pdf);
  return none;
}

// The entries the image table holds, counted in both its maps.
size_t images_held() {
  StateAccess access = lock_state();
  const ImageTable& table = access.state.image_table;
  return std::max(table.images.size(), table.index.size());
}

size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  size_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

size_t heap_in_use() {
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

constexpr double kMiB = 1024.0 * 1024.0;

}  // namespace

TEST(ImageLifetime, AnIndexLivesWhileAKeptListNamesIt) {
  test::TempFolder tmp;
  Preview preview;
  ASSERT_EQ(compile(tmp.root(), document(0xff0000)), 2u);
  preview.refresh();
  const uint32_t still = preview.image(0), red = preview.image(1);
  EXPECT_EQ(first_pixel(red), 0xff0000u);

  // The lists of the document before stay kept through one compile, so a page drawn from them
  // while the next compile ran still finds its image.
  ASSERT_EQ(compile(tmp.root(), document(0x00ff00)), 2u);
  preview.refresh();
  const uint32_t green = preview.image(1);
  EXPECT_NE(green, red);
  EXPECT_EQ(first_pixel(red), 0xff0000u);

  ASSERT_EQ(compile(tmp.root(), document(0xffff00)), 2u);
  preview.refresh();
  EXPECT_TRUE(unknown(red));
  EXPECT_EQ(first_pixel(green), 0x00ff00u);

  // A drawing that comes back is a new image to the preview, which may still hold the old one.
  ASSERT_EQ(compile(tmp.root(), document(0xff0000)), 2u);
  preview.refresh();
  const uint32_t red_again = preview.image(1);
  EXPECT_EQ(preview.fetched().count(red_again), 1u);
  EXPECT_GT(red_again, green);
  EXPECT_EQ(first_pixel(red_again), 0xff0000u);
  EXPECT_TRUE(unknown(red));

  // Failed compiles keep the document, whose lists keep naming its images however many there are.
  for (const char* broken : {"#let", "#let x =", "#image(\"missing.svg\")"}) {
    ASSERT_EQ(compile(tmp.root(), broken), 2u);
    preview.refresh();
  }
  EXPECT_EQ(first_pixel(red_again), 0xff0000u);
  EXPECT_EQ(preview.image(0), still);
  EXPECT_EQ(first_pixel(still), 0x0000ffu);

  // Compiles nobody asked pages of free nothing: the kept lists are still the preview's.
  ASSERT_EQ(compile(tmp.root(), document(0x000001)), 2u);
  ASSERT_EQ(compile(tmp.root(), document(0x000002)), 2u);
  EXPECT_EQ(first_pixel(red_again), 0xff0000u);
  preview.refresh();
  EXPECT_EQ(first_pixel(preview.image(1)), 0x000002u);
}

TEST(ImageLifetime, AThousandChangedImagesLeaveTheMemoryWhereItWas) {
  test::TempFolder tmp;
  Preview preview;
  std::set<uint32_t> seen;
  uint32_t still = UINT32_MAX;
  size_t resident_before = 0, heap_before = 0;
  constexpr uint32_t kWarmUp = 50, kCompiles = 1000;
  for (uint32_t round = 0; round < kCompiles; ++round) {
    // Never the still drawing's blue.
    ASSERT_EQ(compile(tmp.root(), document(0x800000 | round)), 2u);
    preview.refresh();
    if (round == 0) still = preview.image(0);
    ASSERT_EQ(preview.image(0), still);
    ASSERT_TRUE(seen.insert(preview.image(1)).second) << "round " << round << " reused an index";
    // The still drawing, this compile's and the one before's, once the lists of earlier tests
    // have gone.
    if (round >= 2) {
      ASSERT_LE(images_held(), 3u) << "round " << round;
    }
    if (round + 1 == kWarmUp) {
      resident_before = resident_bytes();
      heap_before = heap_in_use();
    }
    if (round + 1 == 150 || round + 1 == kCompiles) {
      RecordProperty("resident_mib_after_" + std::to_string(round + 1), std::to_string(resident_bytes() / kMiB));
    }
  }
  EXPECT_EQ(first_pixel(still), 0x0000ffu);
  EXPECT_TRUE(unknown(*seen.begin()));
  // Each changed drawing is 450 × 450 pixels, 0.8 MiB: were they kept, the run would add 750 MiB.
  // Freed, the 950 compiles after the warm-up add less than 8 MiB in use and 32 MiB resident.
  const double heap_growth = (static_cast<double>(heap_in_use()) - static_cast<double>(heap_before)) / kMiB;
  const double resident_growth = (static_cast<double>(resident_bytes()) - static_cast<double>(resident_before)) / kMiB;
  RecordProperty("heap_growth_mib", std::to_string(heap_growth));
  RecordProperty("resident_growth_mib", std::to_string(resident_growth));
  EXPECT_LT(heap_growth, 8.0);
  EXPECT_LT(resident_growth, 32.0);
}

}  // namespace runel::bridge::image_lifetime_test
