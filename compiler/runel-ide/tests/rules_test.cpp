// Completions after `set`, `show` and a show rule's colon, and inside imports: files, packages
// and the names a module offers.
#include "runel/ide/complete/rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ide_fixture.h"

namespace runel::rules_test {

namespace {

using ide_fixture::complete_in;
using ide_fixture::complete_marked;
using ide_fixture::Marked;
using ide_fixture::marked;
using ide_fixture::Offered;
using ide_fixture::TestIdeWorld;

using ide_fixture::apply_from;
using ide_fixture::apply_of;

TEST(CompleteRules, AfterSetShowAndTheShowColon) {
  Offered set = complete_marked("rules/set.rnl", "#set |");
  // "#set " takes 5 characters, so the name goes in at the cursor. It is inserted with its
  // parentheses, since a set rule needs an argument list.
  EXPECT_EQ(apply_from(set), 5u);
  EXPECT_EQ(apply_of(set, "text"), "text(${})");
  EXPECT_EQ(set.find("upper"), nullptr);  // nothing to set

  Offered show = complete_marked("rules/show.rnl", "#show |");
  // A selector is followed by the rule's colon and not by call parentheses, so the same kind of
  // element is inserted differently after show than after set.
  EXPECT_EQ(apply_of(show, "heading"), "heading: ");
  EXPECT_EQ(show.find("upper"), nullptr);
  std::vector<std::string> labels = show.labels();
  // Guards the step back by two. The selector snippets come after the elements here, whereas the
  // snippets for the right-hand side of a rule, further down, come first.
  ASSERT_GE(labels.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(labels.end() - 2, labels.end()),
            (std::vector<std::string>{"text selector", "regex selector"}));
  EXPECT_EQ(apply_of(show, "text selector"), "\"${text}\": ${}");
  EXPECT_EQ(apply_of(show, "regex selector"), "regex(\"${regex}\"): ${}");

  Offered recipe = complete_marked("rules/recipe.rnl", "#show heading: |");
  labels = recipe.labels();
  // Four entries are needed because names in scope must follow the three snippets. Among them is
  // "upper", a plain function that set and show refuse but that can serve as a transformation.
  ASSERT_GE(labels.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + 3),
            (std::vector<std::string>{"replacement", "replacement (string)", "transformation"}));
  EXPECT_EQ(apply_of(recipe, "upper"), "<label>");

  // Straight after the keyword the rule routine stands aside.
  Offered keyword = complete_marked("rules/keyword.rnl", "#show|");
  EXPECT_EQ(keyword.find("text selector"), nullptr);
}

TEST(CompleteImports, PackagesNewestFirstOncePerName) {
  // The packages are added out of order, with the older version of a first, so the lists below can
  // only come out right if they are sorted.
  auto world_with = [](const char* path, const char* text) {
    Marked m = marked(text);
    auto world = std::make_unique<TestIdeWorld>(path, m.text);
    world->add_package("@preview/a:0.1.0");
    world->add_package("@preview/b:1.0.0");
    world->add_package("@preview/a:0.2.0", "The second.");
    world->add_package("@local/z:1.0.0");
    return std::make_pair(std::move(world), m.cursor);
  };
  // The start is 8, the opening quote, although the cursor is at 10. Labels therefore include both
  // quotes, and applying one replaces the quote and the "@" already typed.
  auto [once, at] = world_with("imports/once.rnl", "#import \"@|\"");
  Offered newest = complete_in(*once, at);
  EXPECT_EQ(apply_from(newest), 8u);
  // One entry is left for each name, carrying its highest version: a shows 0.2.0 and drops 0.1.0.
  // The namespaces sort as text, so @local comes before @preview.
  EXPECT_EQ(newest.labels(),
            (std::vector<std::string>{"\"@local/z:1.0.0\"", "\"@preview/a:0.2.0\"", "\"@preview/b:1.0.0\""}));
  EXPECT_EQ(newest.find("\"@preview/a:0.2.0\"")->detail->view(), "The second.");
  EXPECT_EQ(newest.find("\"@preview/a:0.2.0\"")->kind, CompletionEntryKind::Package);

  // With the colon typed, a version is being chosen, so both versions of a appear, the newer one
  // first. The list is not narrowed to the typed name: z and b are still in it.
  auto [every, at2] = world_with("imports/every.rnl", "#import \"@preview/a:|\"");
  EXPECT_EQ(complete_in(*every, at2).labels(),
            (std::vector<std::string>{"\"@local/z:1.0.0\"", "\"@preview/a:0.2.0\"", "\"@preview/a:0.1.0\"",
                                      "\"@preview/b:1.0.0\""}));
}

TEST(CompleteImports, SourceFilesAndModuleItems) {
  Marked m = marked("#import \"|\"");
  TestIdeWorld files("imports/files/main.rnl", m.text);
  files.add_source("imports/files/sub/b.rnl", "");
  files.add_source("imports/files/a.rnl", "");
  files.add_bytes("imports/files/c.txt", "text");
  Offered paths = complete_in(files, m.cursor);
  EXPECT_EQ(apply_from(paths), 8u);
  // Files in subfolders are included, with paths relative to the main file. The main file itself
  // and the text file are left out.
  EXPECT_EQ(paths.labels(), (std::vector<std::string>{"\"a.rnl\"", "\"sub/b.rnl\""}));
  EXPECT_EQ(paths.find("\"a.rnl\"")->kind, CompletionEntryKind::Path);

  struct Case {
    const char* text;
    std::vector<std::string> expected;
    size_t apply_from;
  };
  // The star is offered while no item is written yet. An item imported under another name still
  // counts by its own name, so "alpha as x" removes alpha. The half-typed "be" at 26 counts as no
  // item and does not filter, so gamma stays while the start moves back from the cursor at 28.
  // Importing from a number is handled with an empty list, which differs from having no
  // completions.
  const Case cases[] = {
      {"#import \"lib.rnl\": |", {"*", "alpha", "beta", "gamma"}, 19},
      {"#import \"lib.rnl\": alpha, |", {"beta", "gamma"}, 26},
      {"#import \"lib.rnl\": alpha as x, gamma, |", {"beta"}, 38},
      {"#import \"lib.rnl\": alpha, be|", {"beta", "gamma"}, 26},
      {"#import 5: |", {}, 11},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Marked item = marked(c.text);
    // A folder of its own for each case keeps "lib.rnl" next to the main file that imports it.
    std::string folder = "imports/items" + std::to_string(index++) + "/";
    TestIdeWorld world(folder + "main.rnl", item.text);
    world.add_source(folder + "lib.rnl", "#let alpha = 1\n#let beta = 2\n#let gamma = 3\n");
    Offered run = complete_in(world, item.cursor);
    ASSERT_TRUE(run.completions);
    EXPECT_EQ(run.labels(), c.expected);
    EXPECT_EQ(run.completions->apply_from, c.apply_from);
  }
}

}  // namespace

}  // namespace runel::rules_test
