// The outline of the compiled document: titles, levels, places on pages and in files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runel_bridge.h"
#include "temp_folder.h"

namespace runel::bridge::outline_test {

namespace {

// An owned copy of one outline record. The bridge's strings belong to the result, so title and
// path are copied before it is freed, and a null path becomes an empty optional.
struct Item {
  uint32_t location, level, page;
  float x, y;
  std::string title;
  std::optional<std::string> path;
};

std::vector<Item> outline(const std::string& root, const char* source) {
  EXPECT_GT(runel_compile_in_project(root.c_str(), "main.rnl", source, nullptr, nullptr), 0u);
  DocumentOutlineResult result = runel_document_outline();
  EXPECT_EQ(result.ok, 1);
  // The list pointer is null exactly when the count is zero, so the loop below never indexes a
  // null list.
  EXPECT_EQ(result.items == nullptr, result.count == 0);
  std::vector<Item> items;
  for (size_t i = 0; i < result.count; i++) {
    const OutlineItemRecord& r = result.items[i];
    items.push_back(Item{r.location, r.level, r.page, r.x, r.y, r.title,
                         r.path ? std::optional<std::string>(r.path) : std::nullopt});
  }
  runel_free_document_outline_result(result);
  return items;
}

std::vector<std::string> titles(const std::vector<Item>& items) {
  std::vector<std::string> out;
  for (const Item& item : items) out.push_back(item.title);
  return out;
}

bool no_document_outline() {
  DocumentOutlineResult result = runel_document_outline();
  return result.ok == 0 && result.count == 0 && result.items == nullptr;
}

}  // namespace

TEST(DocumentOutline, WithoutADocumentIsNotOk) {
  // In a fresh process, so no other test's compile has left a document behind.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child process can only report through its exit status, so the helper's answer becomes 0
  // for the expected state and 1 otherwise.
  EXPECT_EXIT(std::exit(no_document_outline() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(DocumentOutline, ADocumentWithoutHeadingsIsAnEmptyList) {
  runel::test::TempFolder tmp;
  // The helper has already checked that ok is 1, which tells this empty list apart from having no
  // document.
  EXPECT_TRUE(outline(tmp.root(), "Just text.").empty());
}

TEST(DocumentOutline, TitlesCarryNumbersAndSingleSpaces) {
  runel::test::TempFolder tmp;
  // The line break and indent inside "One two" collapse to one space, and the last heading, blank
  // and unnumbered, gets no item. The location checked below adds up as 31 characters for the set
  // rule, 4 for "= A" and 5 for "== B", line breaks included: 40.
  std::vector<Item> items = outline(tmp.root(),
                                    "#set heading(numbering: \"1.1\")\n= A\n== B\n== Body text\n"
                                    "#heading(level: 3)[One\n      two]\n#heading(numbering: none)[ ]\n");
  EXPECT_EQ(titles(items), (std::vector<std::string>{"1 A", "1.1 B", "1.2 Body text", "1.2.1 One two"}));
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[2].level, 2u);
  EXPECT_EQ(items[3].level, 3u);
  // "== Body text" starts after "#set heading(numbering: \"1.1\")\n= A\n== B\n".
  EXPECT_EQ(items[2].location, 40u);
  EXPECT_EQ(items[2].path, tmp.root() + "/main.rnl");
}

TEST(DocumentOutline, PlacesHeadingsOnTheirPagesAndInTheirFiles) {
  runel::test::TempFolder tmp;
  // The first character is four bytes in the file but two UTF-16 units. With the line break, the
  // heading starts at 3, where a byte offset would give 5.
  tmp.write("chapter.rnl", "\xF0\x9F\x98\x80\n= Included\n");
  std::vector<Item> items = outline(tmp.root(), "= First\n#pagebreak()\n#include \"chapter.rnl\"\n");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].page, 0u);
  EXPECT_EQ(items[1].page, 1u);
  EXPECT_GT(items[1].x, 0);
  EXPECT_GT(items[1].y, 0);
  EXPECT_EQ(items[1].title, "Included");
  // Two characters before it, the first outside the basic plane.
  EXPECT_EQ(items[1].location, 3u);
  EXPECT_EQ(items[1].path, tmp.root() + "/chapter.rnl");
}

}  // namespace runel::bridge::outline_test
