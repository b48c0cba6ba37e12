// Completions after a dot (the members of the value before it) and after an open "<" (labels).
#include "runel/ide/complete/field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ide_fixture.h"

namespace runel::field_test {

namespace {

using ide_fixture::complete_marked;
using ide_fixture::Offered;

size_t position(const std::vector<std::string>& labels, std::string_view label) {
  return std::find(labels.begin(), labels.end(), label) - labels.begin();
}

TEST(FieldAccess, OffersModuleMembersAfterAnEmbeddedDot) {
  Offered run = complete_marked("field/emoji.rnl", "#emoji.|");
  ASSERT_TRUE(run.completions);
  EXPECT_EQ(run.completions->apply_from, 7u);
  EXPECT_NE(run.find("face"), nullptr);

  // In markup only an expression embedded with "#" has members; a spaced dot is text, where only
  // the markup snippets are offered.
  Offered bare = complete_marked("field/bare.rnl", "emoji.|");
  EXPECT_EQ(bare.find("face"), nullptr);
  Offered spaced = complete_marked("field/spaced.rnl", "#emoji .|");
  EXPECT_EQ(spaced.find("face"), nullptr);
}

TEST(FieldAccess, OffersSymbolModifiersWithTheirSymbols) {
  Offered run = complete_marked("field/arrow.rnl", "#sym.arrow.r.|");
  ASSERT_TRUE(run.completions);
  const CompletionEntry* l = run.find("l");
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->kind, CompletionEntryKind::Symbol);
  EXPECT_TRUE(l->symbol_text.view().starts_with("\u2194"));  // the arrow to the right, made two-headed
  EXPECT_FALSE(l->apply_text.has_value());

  Offered partial = complete_marked("field/partial.rnl", "#sym.arrow.r.lo|");
  ASSERT_TRUE(partial.completions);
  EXPECT_EQ(partial.completions->apply_from, 13u);
  EXPECT_NE(partial.find("long"), nullptr);
}

TEST(FieldAccess, OffersFixedFieldsAfterTheMethods) {
  Offered run = complete_marked("field/length.rnl", "#let l = 2pt + 1em\n#l.|");
  std::vector<std::string> labels = run.labels();
  // A method first, then the fixed fields in their order.
  const char* fields[] = {"to-absolute", "em", "abs"};
  std::optional<size_t> previous;
  for (const char* field : fields) {
    SCOPED_TRACE(field);
    size_t at = position(labels, field);
    ASSERT_LT(at, labels.size());
    if (previous) {
      EXPECT_GT(at, *previous);
    }
    previous = at;
  }
  EXPECT_EQ(run.find("em")->detail->view(), "1.0");
}

TEST(FieldAccess, OffersDictionaryKeysAndStyledFields) {
  Offered dict = complete_marked("field/dict.rnl", "#let d = (a: 1, \"b c\": 2)\n#d.|");
  const CompletionEntry* a = dict.find("a");
  const CompletionEntry* bc = dict.find("b c");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(bc, nullptr);
  EXPECT_FALSE(a->apply_text.has_value());
  EXPECT_EQ(bc->apply_text->view(), "at(\"b c\")");
  EXPECT_EQ(a->detail->view(), "1");

  Offered text = complete_marked("field/text.rnl", "#set text(size: 14pt)\n#context text.|");
  const CompletionEntry* size = text.find("size");
  ASSERT_NE(size, nullptr);
  ASSERT_TRUE(size->detail);
  EXPECT_EQ(size->detail->view(), "14pt");
}

TEST(OpenLabels, BracketsLabelsAsTheTextNeeds) {
  const char* doc =
      "= Intro <intro>\n#figure(rect(), caption: [A box]) <fig>\n"
      "#bibliography(bytes(\"a:\\n  title: Alpha\\nb c:\\n  title: Bee\\n\"))\n";
  struct Case {
    const char* path;
    const char* tail;
    std::optional<std::string> intro_apply;
  };
  const Case cases[] = {
      {"field/lab1.rnl", "#(<|)", "intro>"},
      {"field/lab2.rnl", "#(<|>)", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    Offered run = complete_marked(c.path, std::string(doc) + c.tail, true, std::strlen(doc));
    ASSERT_TRUE(run.completions);
    const CompletionEntry* intro = run.find("intro");
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->kind, CompletionEntryKind::Label);
    EXPECT_EQ(intro->detail->view(), "Intro");
    EXPECT_EQ(intro->apply_text ? std::optional<std::string>(intro->apply_text->str()) : std::nullopt,
              c.intro_apply);
    EXPECT_NE(run.find("fig"), nullptr);
    EXPECT_EQ(run.find("a"), nullptr);
  }

  // After "cite(" only bibliography keys are offered, in entry order, with their titles.
  Offered cite = complete_marked("field/cite.rnl", std::string(doc) + "#cite(<|", true, std::strlen(doc));
  ASSERT_TRUE(cite.completions);
  EXPECT_EQ(cite.labels(), (std::vector<std::string>{"a", "b c"}));
  const CompletionEntry* a = cite.find("a");
  ASSERT_TRUE(a->detail);
  EXPECT_EQ(a->detail->view(), "Alpha");
  EXPECT_EQ(a->apply_text->view(), "a>");
  EXPECT_EQ(cite.find("b c")->apply_text->view(), "b c>");
}

TEST(PushLabelEntries, AfterAnAtTakeNoBrackets) {
  const std::string doc = "= Intro <intro>\n#bibliography(bytes(\"@misc{knuth, title = {Art}}\"))\n";
  ide_fixture::TestIdeWorld laid_out("field/at.before.rnl", doc);
  std::optional<PagedDocument> document = laid_out.document();
  ASSERT_TRUE(document);
  ide_fixture::TestIdeWorld world("field/at.rnl", doc + "See @");
  Source source = world.main_source();
  size_t cursor = source.text().size();
  CompletionContext ctx(world, &*document, source, ide_fixture::leaf_before(source, cursor), cursor, true);
  push_label_entries(ctx);
  // The document's labels, then the bibliography's keys.
  ASSERT_EQ(ctx.entries.size(), 2u);
  EXPECT_EQ(ctx.entries[0].label.view(), "intro");
  EXPECT_EQ(ctx.entries[1].label.view(), "knuth");
  for (const CompletionEntry& entry : ctx.entries) EXPECT_FALSE(entry.apply_text.has_value());
}

TEST(OpenLabels, WithoutADocumentEndTheSearchEmpty) {
  Offered run = complete_marked("field/nodoc.rnl", "#(<|)");
  ASSERT_TRUE(run.completions);
  EXPECT_TRUE(run.completions->entries.empty());
  EXPECT_EQ(run.completions->apply_from, 3u);
}

// A cursor before a "<" at the very start of the text has no open label to complete.
TEST(OpenLabels, NothingIsOpenBeforeTheAngle) {
  Offered run = complete_marked("field/start.rnl", "|<g", true);
  if (run.completions) {
    EXPECT_EQ(run.completions->apply_from, 0u);
  }
}

}  // namespace

}  // namespace runel::field_test
