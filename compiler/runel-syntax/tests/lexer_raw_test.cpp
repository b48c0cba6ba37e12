/*
 * Pins how raw text between backticks is lexed into one node, and how that node is split into
 * delimiters, language tag, trimmed white space and text. A helper lexes a text that must be a
 * single token and returns its node, whose children, joined text, warnings or error the tests then
 * compare. Long blocks are generated along with their expected children instead of being written
 * out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lexer_test_util.h"
#include "runel/syntax/lexer.h"

namespace runel::lexer_test {
namespace lexer_raw_test {

using K = SyntaxKind;

// The single token of a text that is one raw construct.
SyntaxNode lex_raw(const std::string& text, LexMode mode = LexMode::Markup) {
  auto tokens = lex_nodes(text, mode);
  EXPECT_EQ(tokens.size(), 1u);
  // ASSERT macros return without a value and so can't be used in a function that returns a node;
  // this check keeps the lines below from indexing an empty list.
  if (tokens.empty()) return SyntaxNode();
  EXPECT_EQ(tokens[0].first, tokens[0].second.kind());
  return tokens[0].second;
}

// Errors are left out, so callers check those separately.
std::vector<Problem> warnings_of(const SyntaxNode& node) {
  std::vector<Problem> out;
  for (const SyntaxDiagnostic& d : node.errors_and_warnings().warnings) out.push_back(problem_of(d));
  return out;
}

TEST(RawLexerTest, Children) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Tok> children;
  };
  // A single backtick trims only line breaks. With three or more, the lines after the first lose
  // their smallest common indentation, and the closing line counts: in "last line counts for
  // dedent" the unindented "b" keeps the two spaces before "a". Indentation is counted in
  // characters, not bytes: with a dedent of 2, "b" loses a space and the three-byte U+3000, while
  // "a" loses two spaces and keeps its U+3000. A space before the closing backticks is trimmed
  // when the text ends in a backtick, as in "backticks inside", but not after "a".
  const Case cases[] = {
      {"empty", "``", {{K::RawDelim, "`"}, {K::RawDelim, "`"}}},
      {"inline", "`a`", {{K::RawDelim, "`"}, {K::Text, "a"}, {K::RawDelim, "`"}}},
      {"inline lines", "`a\nb`", {{K::RawDelim, "`"}, {K::Text, "a"}, {K::RawTrimmed, "\n"}, {K::Text, "b"},
                                  {K::RawDelim, "`"}}},
      {"inline crlf first", "`\r\nb`", {{K::RawDelim, "`"}, {K::Text, ""}, {K::RawTrimmed, "\r\n"}, {K::Text, "b"},
                                        {K::RawDelim, "`"}}},
      {"inline keeps spaces", "` a `", {{K::RawDelim, "`"}, {K::Text, " a "}, {K::RawDelim, "`"}}},
      {"block with tag", "```rust\nfn main() {}\n```",
       {{K::RawDelim, "```"}, {K::RawLang, "rust"}, {K::RawTrimmed, "\n"}, {K::Text, "fn main() {}"},
        {K::RawTrimmed, "\n"}, {K::RawDelim, "```"}}},
      {"backticks inside", "``` `x` ```",
       {{K::RawDelim, "```"}, {K::RawTrimmed, " "}, {K::Text, "`x`"}, {K::RawTrimmed, " "}, {K::RawDelim, "```"}}},
      {"dedent", "```\n    a\n      b\n    ```",
       {{K::RawDelim, "```"}, {K::RawTrimmed, "\n    "}, {K::Text, "a"}, {K::RawTrimmed, "\n    "}, {K::Text, "  b"},
        {K::RawTrimmed, "\n    "}, {K::RawDelim, "```"}}},
      {"blank line inside", "```\na\n\n  b\n```",
       {{K::RawDelim, "```"}, {K::RawTrimmed, "\n"}, {K::Text, "a"}, {K::RawTrimmed, "\n"}, {K::Text, ""},
        {K::RawTrimmed, "\n"}, {K::Text, "  b"}, {K::RawTrimmed, "\n"}, {K::RawDelim, "```"}}},
      {"dedent over other white space", "```\n  \xE3\x80\x80" "a\n \xE3\x80\x80" "b\n  ```",
       {{K::RawDelim, "```"}, {K::RawTrimmed, "\n  "}, {K::Text, "\xE3\x80\x80" "a"},
        {K::RawTrimmed, "\n \xE3\x80\x80"}, {K::Text, "b"}, {K::RawTrimmed, "\n  "}, {K::RawDelim, "```"}}},
      {"last line counts for dedent", "```\n  a\nb```",
       {{K::RawDelim, "```"}, {K::RawTrimmed, "\n"}, {K::Text, "  a"}, {K::RawTrimmed, "\n"}, {K::Text, "b"},
        {K::RawDelim, "```"}}},
      {"text on the first line", "``` a\n  b\n  ```",
       {{K::RawDelim, "```"}, {K::RawTrimmed, " "}, {K::Text, "a"}, {K::RawTrimmed, "\n  "}, {K::Text, "b"},
        {K::RawTrimmed, "\n  "}, {K::RawDelim, "```"}}},
      {"trailing whitespace kept", "``` a  ```",
       {{K::RawDelim, "```"}, {K::RawTrimmed, " "}, {K::Text, "a  "}, {K::RawDelim, "```"}}},
      {"only whitespace", "```  \n ```", {{K::RawDelim, "```"}, {K::RawTrimmed, "  \n "}, {K::RawDelim, "```"}}},
      {"tag and crlf", "```py\r\nx\r\n```",
       {{K::RawDelim, "```"}, {K::RawLang, "py"}, {K::RawTrimmed, "\r\n"}, {K::Text, "x"}, {K::RawTrimmed, "\r\n"},
        {K::RawDelim, "```"}}},
      {"four backticks", "````a ``` b````",
       {{K::RawDelim, "````"}, {K::RawLang, "a"}, {K::RawTrimmed, " "}, {K::Text, "``` b"}, {K::RawDelim, "````"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SyntaxNode node = lex_raw(c.text);
    EXPECT_EQ(node.kind(), K::Raw);
    EXPECT_EQ(children_of(node), c.children);
    // Trimmed pieces stay in the tree as nodes, so the source can be rebuilt byte for byte.
    EXPECT_EQ(node.full_text(), c.text);
  }
}

// Blocks of many lines are split the same way, around the counts the lexer keeps without
// allocating: lines and pieces. The lexer sizes its pieces by the "\n" it counts, so blocks whose
// lines end otherwise outgrow that guess.
TEST(RawLexerTest, LongBlocksDedentEveryLine) {
  for (const std::string newline : {"\n", "\r", "\r\n", "\xE2\x80\xA8"}) {
    // A block of n lines has 2n + 3 children, 31 for 14 lines and 33 for 15; its inline
    // counterpart below has 2n + 1.
    for (int lines : {14, 15, 18, 19, 40}) {
      SCOPED_TRACE(testing::Message() << lines << " lines ending in " << testing::PrintToString(newline));
      std::string text = "```";
      std::vector<Tok> children = {{K::RawDelim, "```"}};
      for (int i = 0; i < lines; i++) {
        text += newline + "  l" + std::to_string(i);
        children.push_back({K::RawTrimmed, newline + "  "});
        children.push_back({K::Text, "l" + std::to_string(i)});
      }
      // The closing line needs the same two spaces as the others; with fewer, the common
      // indentation would shrink and every expected piece would be wrong.
      text += newline + "  ```";
      children.push_back({K::RawTrimmed, newline + "  "});
      children.push_back({K::RawDelim, "```"});
      SyntaxNode node = lex_raw(text);
      EXPECT_EQ(children_of(node), children);
      EXPECT_EQ(node.full_text(), text);

      // Inline raw text isn't dedented, so these lines carry no indentation, and the first follows
      // the backtick directly, which is why the loop starts at 1.
      std::string inline_text = "`l0";
      std::vector<Tok> inline_children = {{K::RawDelim, "`"}, {K::Text, "l0"}};
      for (int i = 1; i < lines; i++) {
        inline_text += newline + "l" + std::to_string(i);
        inline_children.push_back({K::RawTrimmed, newline});
        inline_children.push_back({K::Text, "l" + std::to_string(i)});
      }
      inline_text += "`";
      inline_children.push_back({K::RawDelim, "`"});
      SyntaxNode inline_node = lex_raw(inline_text);
      EXPECT_EQ(children_of(inline_node), inline_children);
      EXPECT_EQ(inline_node.full_text(), inline_text);
    }
  }
}

// Math has no raw text: the backticks become plain MathText, three tokens in all, so that half
// can't go through the one-token helper.
TEST(RawLexerTest, RawInCodeButNotMath) {
  EXPECT_EQ(lex_raw("`a`", LexMode::Code).kind(), K::Raw);
  EXPECT_EQ(lex_all("`a`", LexMode::Math),
            (std::vector<Tok>{{K::MathText, "`"}, {K::MathText, "a"}, {K::MathText, "`"}}));
}

TEST(RawLexerTest, Warnings) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Tok> children;
    std::vector<Problem> warnings;
  };
  // Ranges are byte offsets from the start of the node, with the end excluded: in "```a++ x```" 3
  // to 6 covers "a++" and 3 to 4 just the tag "a". A dot can't start a tag, so ".txt x" is all
  // text and gets its own warning. A space or newline after the backticks or the tag avoids these
  // warnings, and a warned text is still a Raw node without errors.
  const Case cases[] = {
      {"no warning with a tag and a newline", "```rust\nx\n```",
       {{K::RawDelim, "```"}, {K::RawLang, "rust"}, {K::RawTrimmed, "\n"}, {K::Text, "x"}, {K::RawTrimmed, "\n"},
        {K::RawDelim, "```"}},
       {}},
      {"tag only", "```rust```",
       {{K::RawDelim, "```"}, {K::RawLang, "rust"}, {K::RawDelim, "```"}},
       {{"empty raw text",
         std::nullopt,
         {{"Runel is treating `rust` as the language tag"},
          {"to treat this as text, add a space after the initial backticks", std::pair{3u, 7u}}}}}},
      {"tag glued to text", "```a++ x```",
       {{K::RawDelim, "```"}, {K::RawLang, "a"}, {K::Text, "++ x"}, {K::RawDelim, "```"}},
       {{"no whitespace between language tag and raw text",
         std::pair{3u, 6u},
         {{"currently, Runel is treating `a` as the language tag"},
          {"in the next version of Runel, this will change and we will treat all text until the first whitespace "
           "as the language tag"},
          {"if the current behavior is correct, please add a space after `a`", std::pair{3u, 4u}},
          {"otherwise, add a space or newline after the initial backticks", std::pair{3u, 4u}}}}}},
      {"no tag", "```.txt x```",
       {{K::RawDelim, "```"}, {K::Text, ".txt x"}, {K::RawDelim, "```"}},
       {{"no whitespace before raw text",
         std::pair{3u, 7u},
         {{"in the next version of Runel, this text will be treated as the language tag for this element"},
          {"to avoid this, add a space after the initial backticks"}}}}},
      {"space first", "``` rust```", {{K::RawDelim, "```"}, {K::RawTrimmed, " "}, {K::Text, "rust"},
                                      {K::RawDelim, "```"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SyntaxNode node = lex_raw(c.text);
    EXPECT_EQ(node.kind(), K::Raw);
    EXPECT_EQ(children_of(node), c.children);
    EXPECT_EQ(warnings_of(node), c.warnings);
    EXPECT_TRUE(node.errors_and_warnings().errors.empty());
  }
}

// One backtick takes no language tag, so "rust" is ordinary text here, though between three
// backticks it would be a tag with a warning.
TEST(RawLexerTest, InlineRawNeverWarns) {
  EXPECT_TRUE(warnings_of(lex_raw("`rust`")).empty());
}

TEST(RawLexerTest, Unclosed) {
  // Raw text closes only on as many backticks as opened it, so three can't end a block of four,
  // and a run of six opens a block of six instead of closing an empty one of three. Without a
  // close, the whole rest of the source becomes one Error leaf with no children for tag or text.
  for (std::string text : {"```rust\nfn main()", "`abc", "````a```", "``````"}) {
    SCOPED_TRACE(text);
    SyntaxNode node = lex_raw(text);
    EXPECT_EQ(node.kind(), K::Error);
    EXPECT_EQ(node.leaf_text(), text);
    EXPECT_EQ(error_of(node), (Problem{"unclosed raw text", std::nullopt, {}}));
  }
  // The first run of three closes a block of three; the fourth backtick opens raw text anew.
  EXPECT_EQ(lex_all("```x ````", LexMode::Markup), (std::vector<Tok>{{K::Raw, "```x ```"}, {K::Error, "`"}}));
}

}  // namespace lexer_raw_test
}  // namespace runel::lexer_test
