// The completion entry through the C interface: the compiler's completions against the last
// compile, the retry right after "#", labels after "@" and offsets in UTF-16 units.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "arena.h"
#include "autocomplete.h"
#include "runel/syntax/source.h"
#include "runel_bridge.h"
#include "temp_folder.h"

namespace runel::bridge::autocomplete_test {

namespace {

struct Item {
  std::string label;
  std::string apply;
  std::string detail;
  uint32_t kind = 0;
};

struct Answer {
  uint32_t apply_offset = 0;
  std::vector<Item> items;
  const Item* find(const std::string& label) const {
    for (const Item& item : items) {
      if (item.label == label) return &item;
    }
    return nullptr;
  }
};

Answer autocomplete(const char* text, uint32_t caret) {
  AutocompleteResult result = runel_autocomplete(text, caret);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.items == nullptr, result.count == 0);
  Answer out{result.apply_offset, {}};
  for (uint64_t i = 0; i < result.count; ++i) {
    const CompletionItemRecord& item = result.items[i];
    out.items.push_back(Item{item.label, item.apply, item.detail, item.kind});
  }
  runel_free_autocomplete_result(result);
  return out;
}

void compile(const test::TempFolder& root, const std::string& text) {
  EXPECT_GT(runel_compile_in_project(root.root().c_str(), "main.rnl", text.c_str(), nullptr, nullptr), 0u);
}

TEST(Autocomplete, AbsentOrBrokenTextGivesNothingAtTheCaret) {
  const char* const texts[] = {nullptr, "#\xff\xfe"};
  for (const char* text : texts) {
    AutocompleteResult result = runel_autocomplete(text, 2);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.count, 0u);
    EXPECT_EQ(result.items, nullptr);
    EXPECT_EQ(result.apply_offset, 2u);
    runel_free_autocomplete_result(result);
  }
  runel_free_autocomplete_result(AutocompleteResult{0, nullptr, 0, true});
}

TEST(Autocomplete, AfterAHashAndLettersOffersWhatTheHashWould) {
  test::TempFolder root;
  compile(root, "Text");
  // Characters outside the BMP count two units each before the apply offset.
  struct Case {
    std::string text;
    uint32_t hash_end;
  };
  const Case cases[] = {{"Some #zqxv", 6}, {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80 #zqxv", 6}, {"\xC3\xA9 #zqxv", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uint32_t caret = c.hash_end + 4;
    Answer answer = autocomplete(c.text.c_str(), caret);
    EXPECT_EQ(answer.apply_offset, c.hash_end);
    const Item* heading = answer.find("heading");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->kind, 1u);
  }
}

TEST(Autocomplete, LabelsAfterAnAtIncludeThoseWrittenSinceTheCompile) {
  test::TempFolder root;
  compile(root, "= Intro <intro>\n#bibliography(bytes(\"@misc{knuth, title = {Art}}\"))\n");
  std::string text = "= Intro <intro>\n= Fresh <fresh>\n#bibliography(bytes(\"@misc{knuth, title = {Art}}\"))\nSee @";
  Answer answer = autocomplete(text.c_str(), static_cast<uint32_t>(text.size()));
  EXPECT_EQ(answer.apply_offset, text.size());
  for (const char* name : {"intro", "knuth", "fresh"}) {
    SCOPED_TRACE(name);
    const Item* item = answer.find(name);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->kind, 7u);
    EXPECT_EQ(item->apply, "");
  }
  EXPECT_EQ(answer.find("knuth")->detail, "Art");
  EXPECT_EQ(answer.find("fresh")->detail, "");
}

TEST(CollectSourceLabels, NamesEachWrittenLabelOnce) {
  Source source = Source::new_(project_file_id("labels.rnl"), "= A <a>\n#[nested <b.c>] <a>\n#let x = <d>\n");
  EXPECT_EQ(collect_source_labels(source), (std::vector<std::string>{"a", "b.c", "d"}));
}

}  // namespace

}  // namespace runel::bridge::autocomplete_test
