// Completions by syntax mode: markup, math and code, with their snippets and raw languages.
#include "runel/ide/complete/markup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ide_fixture.h"
#include "runel/library/gen/text/raw.gen.h"
#include "runel/test_support/golden.h"
#include "complete/snippets.h"

namespace runel::markup_test {

namespace {

using ide_fixture::apply_from;
using ide_fixture::complete_marked;
using ide_fixture::Offered;

bool has(const Offered& run, std::string_view label) { return run.find(label) != nullptr; }

// The three tables are written into one text, a line for each row as label, text and detail, and
// compared with a stored file. A change to a snippet therefore shows up as a changed line in the
// golden file.
TEST(Snippets, TablesAsWritten) {
  std::string dump;
  auto table = [&](const char* mode, std::span<const snippets::Snippet> rows) {
    dump += std::string("# ") + mode + "\n";
    for (const snippets::Snippet& row : rows) {
      std::string text(row.text);
      // Newlines and tabs become two-character escapes so that a multi-line snippet stays on one
      // line of the dump. One character turns into two, so the search moves on by 2 to start
      // behind the escape.
      for (size_t at = 0; (at = text.find_first_of("\n\t", at)) != std::string::npos; at += 2) {
        text.replace(at, 1, text[at] == '\n' ? "\\n" : "\\t");
      }
      dump += std::string(row.label) + " | " + text + " | " + std::string(row.detail) + "\n";
    }
  };
  table("markup", snippets::markup());
  table("math", snippets::math());
  table("code", snippets::code());
  test_support::expect_golden(RUNEL_IDE_TEST_DATA "/snippets.golden", dump);
}

TEST(JoinWithOr, ListsTheWords) {
  using Words = std::vector<std::string>;
  // Two words are joined without a comma, while three get commas and one more before "or". No
  // words give an empty string, not a stray "or".
  EXPECT_EQ(join_with_or(Words{}), "");
  EXPECT_EQ(join_with_or(Words{"py"}), "py");
  EXPECT_EQ(join_with_or(Words{"py", "python"}), "py or python");
  EXPECT_EQ(join_with_or(Words{"a", "b", "c"}), "a, b, or c");
}

TEST(CompleteMarkup, ReferencesLetBindingsAndSnippets) {
  // The first line takes 16 characters with its newline and "See @" takes 5 more, so 21 is the
  // place right after the @. The sign itself stays in the text when a label is applied.
  Offered at = complete_marked("markup/at.rnl", "= Intro <intro>\nSee @|", true, 16);
  EXPECT_EQ(apply_from(at), 21u);
  EXPECT_TRUE(has(at, "intro"));
  // The cursor is now at 24, but the start stays at 21, so applying "intro" replaces the typed
  // "int" instead of being added behind it.
  Offered inside = complete_marked("markup/ref.rnl", "= Intro <intro>\nSee @int|", true, 16);
  EXPECT_EQ(apply_from(inside), 21u);
  ASSERT_TRUE(has(inside, "intro"));
  EXPECT_EQ(inside.find("intro")->kind, CompletionEntryKind::Label);

  for (const char* text : {"#let x = |", "#context |"}) {
    SCOPED_TRACE(text);
    Offered code = complete_marked(std::string("markup/code-") + (text[1] == 'l' ? "let" : "context") + ".rnl", text);
    // The text ends with the cursor mark, which is not part of the document. Its size less one is
    // therefore the cursor's offset, and nothing before the cursor is replaced.
    EXPECT_EQ(apply_from(code), std::string_view(text).size() - 1);
    ASSERT_FALSE(code.labels().empty());
    EXPECT_EQ(code.labels().back(), "function");
    EXPECT_TRUE(has(code, "text"));
  }

  Offered plain = complete_marked("markup/plain.rnl", "Some words |");
  std::vector<std::string> labels = plain.labels();
  // The count and both ends of the list are pinned, so adding, removing or reordering snippets at
  // the edges has to be matched here. The 11 below is the cursor after "Some words ", which means
  // the word before it is kept.
  ASSERT_EQ(labels.size(), 16u);
  EXPECT_EQ(labels.front(), "expression");
  EXPECT_EQ(labels.back(), "math (block)");
  EXPECT_EQ(apply_from(plain), 11u);
}

TEST(CompleteMarkup, RawLanguagesAfterThreeBackticks) {
  Offered fresh = complete_marked("markup/raw.rnl", "```|");
  EXPECT_EQ(apply_from(fresh), 3u);
  // The expected count comes from the language table itself, so a new language needs no edit here.
  // A language counts when one of its extensions or its lowercased name can be written as an
  // identifier.
  size_t expected = 0;
  for (const RawLanguage& language : RawElem::languages()) {
    std::vector<std::string> tags = language.extensions;
    std::string name = language.name;
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    tags.push_back(name);
    // A language with several usable tags still adds one, because it is offered as a single entry
    // and not once per tag.
    if (std::any_of(tags.begin(), tags.end(), [](const std::string& tag) { return is_identifier(tag); })) expected++;
  }
  EXPECT_EQ(fresh.labels().size(), expected);
  const CompletionEntry* runel = fresh.find("Runel");
  ASSERT_NE(runel, nullptr);
  // The tag inserted is the extension, not the display name. The detail lists the usable tags with
  // the extensions first and the lowercased name last, joined as in the JoinWithOr test.
  EXPECT_EQ(runel->apply_text->view(), "rnl");
  EXPECT_EQ(runel->detail->view(), "rnl or runel");
  EXPECT_EQ(runel->kind, CompletionEntryKind::Constant);
  // "runel (code)" is no identifier: only the tag is left.
  EXPECT_EQ(fresh.find("Runel (code)")->detail->view(), "rnlc");

  // Typing "rn" neither moves the start from 3, right behind the backticks, nor shortens the list:
  // entries that do not begin with "rn" are still returned.
  Offered partial = complete_marked("markup/raw-partial.rnl", "```rn|");
  EXPECT_EQ(apply_from(partial), 3u);
  EXPECT_EQ(partial.labels().size(), expected);

  // Typing past the tag ends the request: handled, nothing offered.
  Offered past = complete_marked("markup/raw-past.rnl", "```rust x|");
  ASSERT_TRUE(past.completions);
  EXPECT_TRUE(past.labels().empty());
}

TEST(CompleteMath, IdentifiersFromTheirStartElseFromTheCursor) {
  // The identifier "alp" starts at offset 2 and is replaced as a whole. After "$ x + " there is no
  // identifier to extend, so the start in the second run is the cursor itself, 6.
  Offered ident = complete_marked("math/ident.rnl", "$ alp| $");
  EXPECT_EQ(apply_from(ident), 2u);
  EXPECT_TRUE(has(ident, "alpha"));
  Offered elsewhere = complete_marked("math/plus.rnl", "$ x + | $");
  EXPECT_EQ(apply_from(elsewhere), 6u);
  std::vector<std::string> labels = elsewhere.labels();
  // Guards the step back by three from the end below, which would be invalid on a shorter list.
  ASSERT_GE(labels.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(labels.end() - 3, labels.end()),
            (std::vector<std::string>{"subscript", "superscript", "fraction"}));
}

TEST(CompleteCode, NamesAndSnippetsWhereAnExpressionStarts) {
  // A word in front of a colon is the key of a pair, not an expression, so no names in scope are
  // offered for it.
  Offered name = complete_marked("code/named.rnl", "#(wid|: 1pt)");
  EXPECT_TRUE(name.labels().empty());

  // Outside argument lists, which complete their own parameters.
  for (const char* text : {"#{|}", "#(1,|)", "#{ (red, |) }"}) {
    SCOPED_TRACE(text);
    // The length of the text makes the file name: 4, 6 and 13 for these cases. A new case of an
    // equal length would repeat a path.
    Offered run = complete_marked(std::string("code/open-") + std::to_string(std::string_view(text).size()) + ".rnl", text);
    EXPECT_TRUE(has(run, "red"));
    ASSERT_FALSE(run.labels().empty());
    EXPECT_EQ(run.labels().back(), "function");
  }
  // The earlier pair makes the parentheses a dictionary, where a new key comes next. "#(1,|)"
  // above is an array and does offer names.
  Offered dict = complete_marked("code/dict.rnl", "#(a: 1, |)");
  EXPECT_TRUE(dict.labels().empty());

  Offered hash = complete_marked("code/hash.rnl", "Hi #|");
  EXPECT_EQ(apply_from(hash), 4u);
  EXPECT_TRUE(has(hash, "text"));
  // These values are held back straight after a hash in markup, although "red" is offered inside a
  // code block above.
  for (const char* left_out : {"red", "left", "ltr"}) {
    SCOPED_TRACE(left_out);
    EXPECT_FALSE(has(hash, left_out));
  }
  // The type named function stays; the snippet of that name does not.
  ASSERT_TRUE(has(hash, "function"));
  EXPECT_NE(hash.find("function")->kind, CompletionEntryKind::Syntax);
  std::vector<std::string> labels = hash.labels();
  // Without this check the subtraction below could wrap around, as sizes are unsigned. The last 22
  // entries are the snippets, from "function call" to "dictionary literal".
  ASSERT_GE(labels.size(), 22u);
  EXPECT_EQ(labels[labels.size() - 22], "function call");
  EXPECT_EQ(labels.back(), "dictionary literal");
}

}  // namespace

}  // namespace runel::markup_test
