// The completion entry through the C interface: the compiler's completions against the last
// compile, the retry right after "#", labels after "@" and offsets in UTF-16 units.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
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

// Owned copies of one record's fields, which stay valid after the C result is freed.
struct Item {
  std::string label;
  std::string apply;
  std::string detail;
  uint32_t kind = 0;
};

struct Answer {
  uint32_t apply_offset = 0;
  std::vector<Item> items;
  // The pointer leads into `items`, so the Answer must outlive it. Null means that no item has the
  // label.
  const Item* find(const std::string& label) const {
    for (const Item& item : items) {
      if (item.label == label) return &item;
    }
    return nullptr;
  }
};

// Runs one completion at `caret`, counted in UTF-16 units, and copies the result before it frees
// it. Each call also checks that the items pointer is null exactly when the count is 0.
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

// Compiles `text` as the project's main.rnl, so that later completions have a last compile and a
// project root to work from.
void compile(const test::TempFolder& root, const std::string& text) {
  EXPECT_GT(runel_compile_in_project(root.root().c_str(), "main.rnl", text.c_str(), nullptr, nullptr), 0u);
}

TEST(Autocomplete, AbsentOrBrokenTextGivesNothingAtTheCaret) {
  // One text is absent and the other is not valid UTF-8. Both must still answer ok, with no items
  // and the caret handed back as the apply offset.
  const char* const texts[] = {nullptr, "#\xff\xfe"};
  for (const char* text : texts) {
    AutocompleteResult result = runel_autocomplete(text, 2);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.count, 0u);
    EXPECT_EQ(result.items, nullptr);
    EXPECT_EQ(result.apply_offset, 2u);
    runel_free_autocomplete_result(result);
  }
  // Freeing a result that holds no items must work too.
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
  // `hash_end` counts units up to and including the "#". Two four-byte characters, a space and the
  // "#" make 2 + 2 + 1 + 1 = 6, where bytes would give 10. In the last case it is 3 units against
  // 4 bytes.
  const Case cases[] = {{"Some #zqxv", 6}, {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80 #zqxv", 6}, {"\xC3\xA9 #zqxv", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The caret stands after the four letters, which do not begin "heading". It is offered all the
    // same, with the apply offset back at the hash.
    uint32_t caret = c.hash_end + 4;
    Answer answer = autocomplete(c.text.c_str(), caret);
    EXPECT_EQ(answer.apply_offset, c.hash_end);
    const Item* heading = answer.find("heading");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->kind, 1u);
  }
}

TEST(Autocomplete, RetriesRightAfterTheHashWhenTheFirstAttemptMisses) {
  test::TempFolder root;
  compile(root, "Text");
  // After "#12" the first attempt finds nothing; after "#-x" it starts past the "#" end.
  for (const char* text : {"#12", "A #-x"}) {
    SCOPED_TRACE(text);
    std::string view(text);
    Answer answer = autocomplete(text, static_cast<uint32_t>(view.size()));
    // This gives 1 for the first text and 3 for the second. Both are ASCII, so the byte position
    // equals the UTF-16 one.
    EXPECT_EQ(answer.apply_offset, view.find('#') + 1);
    const Item* heading = answer.find("heading");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->kind, 1u);
  }
}

TEST(Autocomplete, LabelsAfterAnAtIncludeThoseWrittenSinceTheCompile) {
  test::TempFolder root;
  compile(root, "= Intro <intro>\n#bibliography(bytes(\"@misc{knuth, title = {Art}}\"))\n");
  // The compiled text had "intro" and the bibliography entry "knuth"; "fresh" stands only in this
  // newer text and has to be found in the source.
  std::string text = "= Intro <intro>\n= Fresh <fresh>\n#bibliography(bytes(\"@misc{knuth, title = {Art}}\"))\nSee @";
  Answer answer = autocomplete(text.c_str(), static_cast<uint32_t>(text.size()));
  // Nothing is typed after the "@", so the completion applies at the very end.
  EXPECT_EQ(answer.apply_offset, text.size());
  for (const char* name : {"intro", "knuth", "fresh"}) {
    SCOPED_TRACE(name);
    const Item* item = answer.find(name);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->kind, 7u);
    EXPECT_EQ(item->apply, "");
  }
  // The detail of a bibliography entry is its title. A label found only in the source has none.
  EXPECT_EQ(answer.find("knuth")->detail, "Art");
  EXPECT_EQ(answer.find("fresh")->detail, "");
}

// A project with files, a folder and a hidden file at its root, compiled so the state knows it.
struct PathProject {
  test::TempFolder root;
  PathProject() {
    root.write("Readme.md", "");
    root.write("refs.bib", "");
    root.write("main.rnl", "");
    root.write(".hidden", "");
    root.folder("Report/parts");
    root.write("Report/one.rnl", "");
    // main.rnl is empty on disk, while the compile gets its text directly. The compile comes after
    // the files are written and makes this folder the project the completions list.
    compile(root, "Text");
  }
};

// Keeps the order of the items, so comparing the result also checks how they are sorted.
std::vector<std::string> labels_of(const Answer& answer) {
  std::vector<std::string> out;
  for (const Item& item : answer.items) out.push_back(item.label);
  return out;
}

TEST(Autocomplete, PathsFromTheRootListTheProjectFolder) {
  PathProject project;
  struct Case {
    std::string text;
    std::vector<std::string> labels;
  };
  // The expected order is by bytes, with capitals before small letters: "Readme.md" and "Report/"
  // precede "main.rnl". Folders end in a slash, and ".hidden" is absent from the root's listing.
  const Case cases[] = {
      {"#image(\"/", {"\"/Readme.md\"", "\"/Report/\"", "\"/main.rnl\"", "\"/refs.bib\""}},
      // Narrowed without regard to case; hidden names stay hidden even after a typed dot.
      {"#image(\"/re", {"\"/Readme.md\"", "\"/Report/\"", "\"/refs.bib\""}},
      {"#image(\"/REP", {"\"/Report/\""}},
      {"#image(\"/Report/", {"\"/Report/one.rnl\"", "\"/Report/parts/\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Answer answer = autocomplete(c.text.c_str(), static_cast<uint32_t>(c.text.size()));
    EXPECT_EQ(labels_of(answer), c.labels);
    // "#image(" is 7 units long, so the completion replaces the text from the opening quote on.
    // That is why the labels carry their own quotes.
    EXPECT_EQ(answer.apply_offset, 7u);
    for (const Item& item : answer.items) {
      EXPECT_EQ(item.kind, 5u);
      EXPECT_EQ(item.apply, item.label);
      EXPECT_EQ(item.detail, "");
    }
  }
}

TEST(Autocomplete, PathsKeepAClosingQuoteAndItsOffsets) {
  PathProject project;
  // Two non-BMP characters before the quote count four units.
  std::string text = "\xF0\x9F\x98\x80\xF0\x9F\x98\x80 #image(\"/Rep\")";
  // Four units and a space make 5, "#image(" adds 7, and the quote with "/Rep" adds 5: the caret
  // is at 17, just before the closing quote.
  uint32_t caret = 5 + 7 + 5;
  Answer answer = autocomplete(text.c_str(), caret);
  ASSERT_EQ(answer.items.size(), 1u);
  EXPECT_EQ(answer.apply_offset, 5u + 7u);
  EXPECT_EQ(answer.items[0].label, "\"/Report/\"");
  // The text already has a closing quote after the caret, so the applied text leaves it out while
  // the label still shows it.
  EXPECT_EQ(answer.items[0].apply, "\"/Report/");
}

TEST(Autocomplete, PathsOutsideTheProjectAreNotListed) {
  PathProject project;
  // Relative, home and climbing paths, and a hidden-only match, get no listing of the bridge.
  for (const char* text : {"#image(\"Rep", "#image(\"~/", "#image(\"/../", "#image(\"/Report/../../", "#image(\"/.hid"}) {
    SCOPED_TRACE(text);
    Answer answer = autocomplete(text, static_cast<uint32_t>(std::string(text).size()));
    // Other completions may still come back for these texts; the check is that none has the form
    // of a path from the root or from home.
    for (const Item& item : answer.items) {
      EXPECT_FALSE(item.label.starts_with("\"/") || item.label.starts_with("\"~/")) << item.label;
    }
  }
}

// Through a link, completion lists only what stays inside the project; a link is offered as a file.
TEST(Autocomplete, PathsThroughLinksStayInsideTheProject) {
  test::TempFolder outside;
  outside.write("secret.txt", "");
  PathProject project;
  // "away" leads out of the project. "near" is a relative link, resolved from the project folder,
  // and stays inside it.
  ASSERT_EQ(symlink(outside.root().c_str(), project.root.path("away").c_str()), 0);
  ASSERT_EQ(symlink("Report", project.root.path("near").c_str()), 0);
  compile(project.root, "Text");
  const auto at_end = [](const std::string& text) {
    return labels_of(autocomplete(text.c_str(), static_cast<uint32_t>(text.size())));
  };
  EXPECT_EQ(at_end("#image(\"/away/"), (std::vector<std::string>{}));
  // The link that leads out is not offered even by name, whereas "near" below is offered without a
  // trailing slash, as a file would be.
  EXPECT_EQ(at_end("#image(\"/a"), (std::vector<std::string>{}));
  EXPECT_EQ(at_end("#image(\"/near/"), (std::vector<std::string>{"\"/near/one.rnl\"", "\"/near/parts/\""}));
  EXPECT_EQ(at_end("#image(\"/n"), (std::vector<std::string>{"\"/near\""}));
}

TEST(Autocomplete, PathListingStopsAtAThousandEntries) {
  PathProject project;
  project.root.folder("many");
  // All 1200 names match the typed "f", so the limit and not the filter decides how many come
  // back.
  for (int i = 0; i < 1200; ++i) project.root.write("many/f" + std::to_string(i), "");
  std::string text = "#image(\"/many/f";
  Answer answer = autocomplete(text.c_str(), static_cast<uint32_t>(text.size()));
  EXPECT_EQ(answer.items.size(), 1000u);
  // The order is by text, so "f10" comes before "f2".
  EXPECT_TRUE(std::is_sorted(answer.items.begin(), answer.items.end(),
                             [](const Item& a, const Item& b) { return a.label < b.label; }));
}

TEST(CheckLabelCompletions, DropsStaleLabelsAndAddsWrittenOnes) {
  // The source holds "kept" and "new", and the completions start with "kept" and "stale". One
  // label is thus in both, one only in the completions and one only in the source.
  Source source = Source::new_(project_file_id("main.rnl"), "= A <kept>\n= B <new>\n");
  Completions completions{0, {}};
  auto add = [&](CompletionEntryKind kind, const char* label) {
    CompletionEntry entry;
    entry.kind = kind;
    entry.label = SharedString(label);
    completions.entries.push_back(std::move(entry));
  };
  add(CompletionEntryKind::Label, "kept");
  add(CompletionEntryKind::Label, "stale");
  // Only label completions are checked.
  add(CompletionEntryKind::Function, "stale");
  check_label_completions(completions, source, nullptr);
  std::vector<std::pair<CompletionEntryKind, std::string>> got;
  for (const CompletionEntry& entry : completions.entries) got.emplace_back(entry.kind, entry.label.str());
  using K = CompletionEntryKind;
  // The stale label is gone, the function of the same name stays, and the missing label is added
  // at the end. "kept" is not added a second time.
  EXPECT_EQ(got, (std::vector<std::pair<K, std::string>>{{K::Label, "kept"}, {K::Function, "stale"}, {K::Label, "new"}}));
}

TEST(CollectSourceLabels, NamesEachWrittenLabelOnce) {
  // The label "a" is written twice and must be named once. The others check a label inside a
  // content block, with a dot in its name, and one in code.
  Source source = Source::new_(project_file_id("labels.rnl"), "= A <a>\n#[nested <b.c>] <a>\n#let x = <d>\n");
  EXPECT_EQ(collect_source_labels(source), (std::vector<std::string>{"a", "b.c", "d"}));
}

}  // namespace

}  // namespace runel::bridge::autocomplete_test
