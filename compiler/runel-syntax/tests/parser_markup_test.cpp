// Markup parsing: golden dumps of the markup constructs and their failure modes.
#include <gtest/gtest.h>

#include <string>

#include "parser_test_util.h"
#include "runel/syntax/parser.h"

namespace runel {
namespace parser_markup_test {

using parser_test::dump;
using parser_test::error_messages;
using parser_test::expect_lossless;

struct DumpCase {
  const char* text;
  // Two spaces of indent for a level, then the node kind, with the source text in quotes on
  // tokens. `!` leads in an error message, `~` a message on a node that is not an error, and lines
  // with `?` hold hints. Line breaks inside the quotes are real ones, so a Parbreak spreads over
  // several lines of the dump.
  const char* tree;
};

// Unlike the shape tables for code, these dumps keep whitespace nodes, so a row also fixes which
// node owns a space.
void check_dumps(std::span<const DumpCase> cases) {
  for (const DumpCase& c : cases) {
    SCOPED_TRACE(c.text);
    SyntaxNode root = parse(c.text);
    expect_lossless(root, c.text);
    EXPECT_EQ(dump(root), c.tree);
  }
}

TEST(ParserMarkup, EmphasisSpans) {
  // A span is delimiter, Markup, delimiter, and the Markup is there even when empty, as in `**`,
  // which is a complete span with a message and a hint but no error. When the closing delimiter is
  // absent, the opening one becomes an Error that keeps its text, and the body stays in place
  // behind it.
  const DumpCase cases[] = {
      {"*a _b_*",
       "Markup\n"
       "  Strong\n"
       "    Star \"*\"\n"
       "    Markup\n"
       "      Text \"a\"\n"
       "      Space \" \"\n"
       "      Emph\n"
       "        Underscore \"_\"\n"
       "        Markup\n"
       "          Text \"b\"\n"
       "        Underscore \"_\"\n"
       "    Star \"*\"\n"},
      // The whitespace just inside the delimiters belongs to the body.
      {"* *",
       "Markup\n"
       "  Strong\n"
       "    Star \"*\"\n"
       "    Markup\n"
       "      Space \" \"\n"
       "    Star \"*\"\n"},
      {"**",
       "Markup\n"
       "  Strong ~no text within stars\n"
       "    ? using multiple consecutive stars (e.g. **) has no additional effect\n"
       "    Star \"*\"\n"
       "    Markup\n"
       "    Star \"*\"\n"},
      {"__",
       "Markup\n"
       "  Emph ~no text within underscores\n"
       "    ? using multiple consecutive underscores (e.g. __) has no additional effect\n"
       "    Underscore \"_\"\n"
       "    Markup\n"
       "    Underscore \"_\"\n"},
      // A paragraph break ends an unclosed span; the text after it is outside.
      {"*a\n\nb",
       "Markup\n"
       "  Strong\n"
       "    Error \"*\" !unclosed delimiter\n"
       "    Markup\n"
       "      Text \"a\"\n"
       "      Parbreak \"\n\n\"\n"
       "  Text \"b\"\n"},
      // A single line break does not.
      {"_a\nb_",
       "Markup\n"
       "  Emph\n"
       "    Underscore \"_\"\n"
       "    Markup\n"
       "      Text \"a\"\n"
       "      Space \"\n\"\n"
       "      Text \"b\"\n"
       "    Underscore \"_\"\n"},
  };
  check_dumps(cases);
}

TEST(ParserMarkup, BracketsInRunningText) {
  // Whether a bracket is text depends on what is open. In plain markup `[a]` gives three Text
  // nodes that are not merged, and a lone `]` has no partner and is an error. Within `#[x [y] z]`
  // pairs have to be matched: the first `]` answers the inner `[`, so it must not end the block.
  const DumpCase cases[] = {
      {"[a]",
       "Markup\n"
       "  Text \"[\"\n"
       "  Text \"a\"\n"
       "  Text \"]\"\n"},
      {"]",
       "Markup\n"
       "  Error \"]\" !unexpected closing bracket\n"
       "    ? try using a backslash escape: \\]\n"},
      // Inside a content block, balanced brackets are text and the last one closes the block.
      {"#[x [y] z]",
       "Markup\n"
       "  Hash \"#\"\n"
       "  ContentBlock\n"
       "    LeftBracket \"[\"\n"
       "    Markup\n"
       "      Text \"x\"\n"
       "      Space \" \"\n"
       "      Text \"[\"\n"
       "      Text \"y\"\n"
       "      Text \"]\"\n"
       "      Space \" \"\n"
       "      Text \"z\"\n"
       "    RightBracket \"]\"\n"},
      {"#[ a",
       "Markup\n"
       "  Hash \"#\"\n"
       "  ContentBlock\n"
       "    Error \"[\" !unclosed delimiter\n"
       "    Markup\n"
       "      Space \" \"\n"
       "      Text \"a\"\n"},
  };
  check_dumps(cases);
}

TEST(ParserMarkup, HeadingsEndAtLineEndAndBeforeLabels) {
  // The space before `<intro>` is left outside the Heading, and so is the line break after `== A`,
  // so the bodies are exactly `Intro` and `A`. The space after the marker is a child of the
  // Heading and not of its body.
  const DumpCase cases[] = {
      {"= Intro <intro>",
       "Markup\n"
       "  Heading\n"
       "    HeadingMarker \"=\"\n"
       "    Space \" \"\n"
       "    Markup\n"
       "      Text \"Intro\"\n"
       "  Space \" \"\n"
       "  Label \"<intro>\"\n"},
      {"== A\nb",
       "Markup\n"
       "  Heading\n"
       "    HeadingMarker \"==\"\n"
       "    Space \" \"\n"
       "    Markup\n"
       "      Text \"A\"\n"
       "  Space \"\n\"\n"
       "  Text \"b\"\n"},
      // Markers that do not begin a line are text.
      {"a = b - c",
       "Markup\n"
       "  Text \"a\"\n"
       "  Space \" \"\n"
       "  Text \"=\"\n"
       "  Space \" \"\n"
       "  Text \"b\"\n"
       "  Space \" \"\n"
       "  Text \"-\"\n"
       "  Space \" \"\n"
       "  Text \"c\"\n"},
  };
  check_dumps(cases);
}

TEST(ParserMarkup, ItemsReachOverFurtherIndentedLines) {
  // A following line joins the item if it is indented further than the marker: `  b` belongs to `-
  // a`, while `- c` in the marker's own column starts a new item. A body may itself open with a
  // marker, as in `- - x`. For `/ Term` without a colon, an empty Error and an empty Markup fill
  // the places of colon and description.
  const DumpCase cases[] = {
      {"- a\n  b\n- c",
       "Markup\n"
       "  ListItem\n"
       "    ListMarker \"-\"\n"
       "    Space \" \"\n"
       "    Markup\n"
       "      Text \"a\"\n"
       "      Space \"\n  \"\n"
       "      Text \"b\"\n"
       "  Space \"\n\"\n"
       "  ListItem\n"
       "    ListMarker \"-\"\n"
       "    Space \" \"\n"
       "    Markup\n"
       "      Text \"c\"\n"},
      // A blank line alone does not end an item; the indentation decides.
      {"+ a\n\n  b",
       "Markup\n"
       "  EnumItem\n"
       "    EnumMarker \"+\"\n"
       "    Space \" \"\n"
       "    Markup\n"
       "      Text \"a\"\n"
       "      Parbreak \"\n\n  \"\n"
       "      Text \"b\"\n"},
      {"- - x",
       "Markup\n"
       "  ListItem\n"
       "    ListMarker \"-\"\n"
       "    Space \" \"\n"
       "    Markup\n"
       "      ListItem\n"
       "        ListMarker \"-\"\n"
       "        Space \" \"\n"
       "        Markup\n"
       "          Text \"x\"\n"},
      {"/ Term: desc\n  more",
       "Markup\n"
       "  TermItem\n"
       "    TermMarker \"/\"\n"
       "    Space \" \"\n"
       "    Markup\n"
       "      Text \"Term\"\n"
       "    Colon \":\"\n"
       "    Space \" \"\n"
       "    Markup\n"
       "      Text \"desc\"\n"
       "      Space \"\n  \"\n"
       "      Text \"more\"\n"},
      {"/ Term\nx",
       "Markup\n"
       "  TermItem\n"
       "    TermMarker \"/\"\n"
       "    Space \" \"\n"
       "    Markup\n"
       "      Text \"Term\"\n"
       "    Error \"\" !expected colon\n"
       "    Markup\n"
       "  Space \"\n\"\n"
       "  Text \"x\"\n"},
  };
  check_dumps(cases);
}

TEST(ParserMarkup, ReferencesAndEquations) {
  // A content block belongs to a reference only when attached: `@fig[see]` takes it, while in
  // `@fig [x]` the brackets are text. The spaces inside the dollar signs are children of the
  // Equation and not of Math, unlike the inner spaces of a strong span, which go into its body.
  const DumpCase cases[] = {
      {"@fig[see]",
       "Markup\n"
       "  Ref\n"
       "    RefMarker \"@fig\"\n"
       "    ContentBlock\n"
       "      LeftBracket \"[\"\n"
       "      Markup\n"
       "        Text \"see\"\n"
       "      RightBracket \"]\"\n"},
      {"@fig [x]",
       "Markup\n"
       "  Ref\n"
       "    RefMarker \"@fig\"\n"
       "  Space \" \"\n"
       "  Text \"[\"\n"
       "  Text \"x\"\n"
       "  Text \"]\"\n"},
      {"$ a $",
       "Markup\n"
       "  Equation\n"
       "    Dollar \"$\"\n"
       "    Space \" \"\n"
       "    Math\n"
       "      MathText \"a\"\n"
       "    Space \" \"\n"
       "    Dollar \"$\"\n"},
      // Everything to the end of the text is math.
      {"$a *b",
       "Markup\n"
       "  Equation\n"
       "    Error \"$\" !unclosed delimiter\n"
       "    Math\n"
       "      MathText \"a\"\n"
       "      Space \" \"\n"
       "      MathShorthand \"*\"\n"
       "      MathText \"b\"\n"},
  };
  check_dumps(cases);
}

// After a hash one expression is read as code, and then markup resumes. `#x;` takes the attached
// semicolon along, while in `#x ;` the space has already ended the code and the semicolon is text.
// In `# x` the empty Error comes before the space, so `x` is plain text.
TEST(ParserMarkup, EmbeddedCode) {
  // In `#a. b` no name follows the dot directly, so it is no field access. The dot is read again
  // as markup and forms one Text token, `. b`, with what follows. `#context` takes a space and one
  // expression; the next word is text again.
  const DumpCase cases[] = {
      {"#x;",
       "Markup\n"
       "  Hash \"#\"\n"
       "  Ident \"x\"\n"
       "  Semicolon \";\"\n"},
      {"#x ;",
       "Markup\n"
       "  Hash \"#\"\n"
       "  Ident \"x\"\n"
       "  Space \" \"\n"
       "  Text \";\"\n"},
      {"# x",
       "Markup\n"
       "  Hash \"#\"\n"
       "  Error \"\" !expected expression\n"
       "  Space \" \"\n"
       "  Text \"x\"\n"},
      // Atomic: a call and a field access when attached, no binary operator.
      {"#f(x).y + z",
       "Markup\n"
       "  Hash \"#\"\n"
       "  FieldAccess\n"
       "    FuncCall\n"
       "      Ident \"f\"\n"
       "      Args\n"
       "        LeftParen \"(\"\n"
       "        Ident \"x\"\n"
       "        RightParen \")\"\n"
       "    Dot \".\"\n"
       "    Ident \"y\"\n"
       "  Space \" \"\n"
       "  Text \"+\"\n"
       "  Space \" \"\n"
       "  Text \"z\"\n"},
      {"#a. b",
       "Markup\n"
       "  Hash \"#\"\n"
       "  Ident \"a\"\n"
       "  Text \". b\"\n"},
      {"#-x",
       "Markup\n"
       "  Hash \"#\"\n"
       "  Error \"-\" !unexpected minus\n"
       "    ? to use a unary operator here, wrap the entire expression in parentheses\n"
       "  Text \"x\"\n"},
      {"#context x y",
       "Markup\n"
       "  Hash \"#\"\n"
       "  Contextual\n"
       "    Context \"context\"\n"
       "    Space \" \"\n"
       "    Ident \"x\"\n"
       "  Space \" \"\n"
       "  Text \"y\"\n"},
  };
  check_dumps(cases);
}

// A statement may end at a line break, a semicolon, the end of the text or the bracket that closes
// its block, as in `#[#let x = 1]`. Another word on the same line is an error.
TEST(ParserMarkup, StatementsAfterHashNeedATerminator) {
  struct Case {
    const char* text;
    // An empty list demands that the row parses without errors. `#import "a": b c` expects only
    // the missing comma; the stray `c` must not bring a second message about the end of the
    // statement.
    std::vector<std::string> errors;
  } cases[] = {
      {"#let x = 1 y", {"expected semicolon or line break"}},
      {"#let x = 1\ny", {}},
      {"#let x = 1; y", {}},
      {"#[#let x = 1]", {}},
      {"#set text(red) if x", {}},
      {"#import \"a\": b c", {"expected comma"}},
      {"#show: x => x", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SyntaxNode root = parse(c.text);
    expect_lossless(root, c.text);
    EXPECT_EQ(error_messages(root), c.errors);
  }
}

TEST(ParserMarkup, OtherTokensAreRejected) {
  SyntaxNode root = parse("a #} b");
  // A brace cannot start the expression that the hash calls for. One message names the brace, with
  // no further complaint about a missing expression, and the `b` after it adds none.
  EXPECT_EQ(error_messages(root), std::vector<std::string>{"unexpected closing brace"});
}

}  // namespace parser_markup_test
}  // namespace runel
