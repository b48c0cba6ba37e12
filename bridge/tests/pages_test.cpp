// The page entries as the preview calls them: counts, sizes, revisions, display lists and fonts,
// all answered from the last good document.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "arena.h"
#include "display_list_dump.h"
#include "render.h"
#include "runel_bridge.h"
#include "temp_folder.h"

namespace runel::bridge::pages_test {

namespace {

size_t compile(const std::string& root, const char* source) {
  return runel_compile_in_project(root.c_str(), "main.rnl", source, nullptr, nullptr);
}

std::vector<uint8_t> display_list(size_t page) {
  size_t length = 99;
  uint8_t* bytes = runel_page_display_list(page, &length);
  EXPECT_EQ(bytes == nullptr, length == 0);
  std::vector<uint8_t> out(bytes, bytes + length);
  free_image_buffer(bytes);
  return out;
}

std::vector<uint8_t> font_data(uint32_t index, int32_t* face = nullptr) {
  size_t length = 99;
  uint8_t* bytes = runel_font_data(index, &length, face);
  EXPECT_EQ(bytes == nullptr, length == 0);
  std::vector<uint8_t> out(bytes, bytes + length);
  free_image_buffer(bytes);
  return out;
}

// The font index of the list's first glyph run.
std::optional<uint32_t> first_font(const std::vector<uint8_t>& list) {
  auto text = display_list_dump::dump_display_list(list);
  if (text.is_err()) return std::nullopt;
  size_t at = text.value().find("glyphs font ");
  if (at == std::string::npos) return std::nullopt;
  return static_cast<uint32_t>(std::stoul(text.value().substr(at + 12)));
}

bool no_pages_yet() {
  float w = -1, h = -1;
  size_t length = 99;
  uint8_t* list = runel_page_display_list(0, &length);
  return runel_page_count() == 0 && runel_page_size(0, &w, &h) == 0 && w == -1 && runel_page_revision(0) == 0 &&
         list == nullptr && length == 0;
}

}  // namespace

TEST(PageEntries, BeforeAnyCompileThereAreNoPages) {
  // In a fresh process, so no other test's compile has left a document behind.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(no_pages_yet() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(PageEntries, AnswerFromTheLastGoodDocument) {
  runel::test::TempFolder tmp;
  ASSERT_EQ(compile(tmp.root(), "A\n#pagebreak()\nB"), 2u);
  EXPECT_EQ(runel_page_count(), 2u);
  float w = 0, h = 0;
  ASSERT_EQ(runel_page_size(1, &w, &h), 1);
  EXPECT_NEAR(w, 595.28, 0.01);
  EXPECT_NEAR(h, 841.89, 0.01);
  uint64_t first = runel_page_revision(0);
  uint64_t second = runel_page_revision(1);
  EXPECT_NE(first, 0u);
  EXPECT_NE(first, second);
  EXPECT_EQ(display_list_revision(display_list(0)), first);

  // The page count is out of range everywhere.
  size_t length = 99;
  EXPECT_EQ(runel_page_size(2, &w, &h), 0);
  EXPECT_EQ(runel_page_revision(2), 0u);
  EXPECT_EQ(runel_page_display_list(2, &length), nullptr);
  EXPECT_EQ(length, 0u);

  // A failed compile keeps the pages.
  EXPECT_EQ(compile(tmp.root(), "#let"), 2u);
  EXPECT_EQ(runel_page_count(), 2u);
  EXPECT_EQ(runel_page_revision(0), first);
  EXPECT_EQ(runel_page_revision(1), second);
}

TEST(PageEntries, APageIsEncodedOnceForAsLongAsItStaysTheSame) {
  runel::test::TempFolder tmp;
  ASSERT_EQ(compile(tmp.root(), "A\n#pagebreak()\nB"), 2u);
  const uint64_t first = runel_page_revision(0);
  const uint64_t second = runel_page_revision(1);
  const auto encoded = [](uint64_t page) { return lock_state().state.display_lists.at(page)->bytes.data(); };
  const uint8_t* firstBytes = encoded(0);
  const uint8_t* secondBytes = encoded(1);
  EXPECT_EQ(runel_page_revision(0), first);
  display_list(0);
  EXPECT_EQ(encoded(0), firstBytes);

  // An edit of the second page: the first keeps its list, the second is encoded anew.
  ASSERT_EQ(compile(tmp.root(), "A\n#pagebreak()\nC"), 2u);
  EXPECT_EQ(runel_page_revision(0), first);
  EXPECT_EQ(encoded(0), firstBytes);
  const uint64_t changed = runel_page_revision(1);
  EXPECT_NE(changed, second);
  EXPECT_NE(encoded(1), secondBytes);
  EXPECT_EQ(display_list_revision(display_list(1)), changed);

  const uint8_t* changedBytes = encoded(1);

  // A page that moved takes the list of its content, whatever its index was.
  ASSERT_EQ(compile(tmp.root(), "Z\n#pagebreak()\nA\n#pagebreak()\nC"), 3u);
  EXPECT_EQ(runel_page_revision(2), changed);
  EXPECT_EQ(encoded(2), changedBytes);
  EXPECT_EQ(display_list_revision(display_list(0)), runel_page_revision(0));

  // A failed compile keeps the document, whose lists then serve it after any number of them.
  ASSERT_EQ(compile(tmp.root(), "#let"), 3u);
  ASSERT_EQ(compile(tmp.root(), "#let x ="), 3u);
  EXPECT_EQ(runel_page_revision(2), changed);
  EXPECT_EQ(encoded(2), changedBytes);
}

TEST(PageEntries, AnEmptyListIsNullWithARevision) {
  runel::test::TempFolder tmp;
  ASSERT_EQ(compile(tmp.root(), "#set page(fill: none)\n"), 1u);
  EXPECT_TRUE(display_list(0).empty());
  EXPECT_EQ(runel_page_revision(0), display_list_revision({}));
}

TEST(PageEntries, AFontIndexKeepsItsFontAcrossCompiles) {
  runel::test::TempFolder tmp;
  ASSERT_EQ(compile(tmp.root(), "Hello"), 1u);
  std::optional<uint32_t> index = first_font(display_list(0));
  ASSERT_TRUE(index);
  int32_t face = -1;
  std::vector<uint8_t> bytes = font_data(*index, &face);
  EXPECT_FALSE(bytes.empty());
  EXPECT_GE(face, 0);
  const char* later[] = {"*Bold*", "_Italic_", "$x^2$", "`raw`", "#text(font: \"DejaVu Sans Mono\")[mono]"};
  for (const char* text : later) {
    ASSERT_EQ(compile(tmp.root(), text), 1u);
    display_list(0);
  }
  EXPECT_EQ(font_data(*index), bytes);
  EXPECT_TRUE(font_data(UINT32_MAX).empty());
}

TEST(PageEntries, NullOutPointersReturnAtOnce) {
  float w = 0;
  EXPECT_EQ(runel_page_size(0, &w, nullptr), 0);
  EXPECT_EQ(runel_page_size(0, nullptr, &w), 0);
  EXPECT_EQ(runel_page_display_list(0, nullptr), nullptr);
  EXPECT_EQ(runel_font_data(0, nullptr, nullptr), nullptr);
  EXPECT_EQ(runel_image_data(0, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(runel_image_pdf_data(0, nullptr, nullptr), nullptr);
}

}  // namespace runel::bridge::pages_test
