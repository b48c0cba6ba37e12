// Documentation summaries: the comments collected above a definition and the first sentence of a
// documentation text.
#include "runel/ide/docs.h"

#include <gtest/gtest.h>

#include "ide_fixture.h"
#include "runel/ide/analyze.h"

namespace runel::docs_test {

namespace {

using ide_fixture::TestIdeWorld;

TEST(Summary, TakesTheFirstSentenceWithoutMarkup) {
  struct Case {
    const char* text;
    const char* summary;
  };
  const Case cases[] = {
      {"Adds two numbers.\nSecond line.", "Adds two numbers."},
      {"Block. ", "Block."},
      {"*Bold* and _it_ here.", "Bold and it here."},
      {"Use e.g. this one. Next.", "Use e.g. this one."},
      {"Version 1.5 works", "Version 1.5 works"},
      {"First paragraph\n\nSecond.", "First paragraph"},
      {"\n\nSecond.", ""},
      {"Creates a [link](target) to, then a code span holding `[x]`, then a full stop. More.",
       "Creates a link to, then a code span holding `x`, then a full stop."},
      {"See [the guide][ref] now.", "See the guide now."},
      {"Code `{a.b}` and `*raw*`.", "Code `a.b` and `*raw*`."},
      {"A.", "A."},
      {"Broken [link](never closed", "Broken link"},
      {"A sentence.\u00a0Next.", "A sentence."},
      {"Unclosed `code. span", "Unclosed `code. span`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(summarize_docs(c.text).view(), c.summary);
  }
}

// The comments above the first `let` of each source, as the docs of that binding.
TEST(CollectDocComment, ReadsTheCommentsDirectlyAbove) {
  struct Case {
    const char* path;
    const char* text;
    std::optional<std::string_view> docs;
  };
  const Case cases[] = {
      {"docs/triple.rnl", "/// Adds two numbers.\n/// Second line.\n#let add(a, b) = a + b", "Adds two numbers.\nSecond line."},
      {"docs/plain.rnl", "// Plain comment\n#let x = 1", "Plain comment"},
      {"docs/spaces.rnl", "//    four\n#let x = 1", "   four"},
      {"docs/block.rnl", "/* Block. */\n#let x = 1", "Block. "},
      {"docs/blank.rnl", "// Far above\n\n\n#let x = 1", "Far above"},
      {"docs/code.rnl", "// Not mine\n#x\n#let x = 1", std::nullopt},
      {"docs/none.rnl", "#let x = 1", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TestIdeWorld world(c.path, c.text);
    Source source = world.main_source();
    size_t at = source.text().find("let");
    LinkedNode leaf = ide_fixture::leaf_before(source, at + 1);
    // The `let` keyword's parent is the binding.
    std::optional<Docs> docs = Docs::collect_doc_comment(*leaf.parent());
    ASSERT_EQ(docs.has_value(), c.docs.has_value());
    if (docs) {
      EXPECT_FALSE(docs->is_fixed());
      EXPECT_EQ(docs->text(), *c.docs);
    }
  }
}

TEST(ValueDocs, ReadsBuiltInAndUserDocumentation) {
  TestIdeWorld world("docs/value.rnl", "/// Adds two numbers.\n/// Second line.\n#let add(a, b) = a + b\n#add");
  Source source = world.main_source();
  LinkedNode leaf = ide_fixture::leaf_before(source, source.text().size());
  SharedVec<TracedValue> values = analyze_expr(world, leaf);
  ASSERT_FALSE(values.empty());
  std::optional<Docs> docs = value_docs(world, values[0].first);
  ASSERT_TRUE(docs);
  EXPECT_EQ(docs->summary().view(), "Adds two numbers.");

  const Binding* heading = world.library().global().scope().get("heading");
  ASSERT_TRUE(heading);
  std::optional<Docs> builtin = value_docs(world, heading->value());
  ASSERT_TRUE(builtin);
  EXPECT_TRUE(builtin->is_fixed());
  EXPECT_FALSE(value_docs(world, Value(int64_t{1})).has_value());
}

}  // namespace

}  // namespace runel::docs_test
