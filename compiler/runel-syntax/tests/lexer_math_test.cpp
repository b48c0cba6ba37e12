/*
 * Pins how math source is cut into tokens, and how the lexer looks ahead for call arguments. Plain
 * tokens are compared through tables of kinds and texts, while dotted names are opened up to check
 * how their nodes nest. The look-ahead tests drive a lexer directly, because the cursor matters as
 * much as the result: it ends behind the returned node, or stays put when there is none.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lexer_test_util.h"
#include "runel/syntax/lexer.h"

namespace runel::lexer_test {
namespace lexer_math_test {

using K = SyntaxKind;

void check_math(const std::vector<TokenCase>& cases) { check_tokens(LexMode::Math, cases); }

// One grapheme is MathText and a longer name is MathIdent, so "x" and an e with its accent are
// text while "xy" is an identifier. A number takes in a dot only when a digit follows: "12.50x"
// gives "12.50" and "x", but "1." gives "1" and Dot. Underscore and hyphen split names here.
TEST(MathLexerTest, TextAndIdentifiers) {
  check_math({
      {"x", {{K::MathText, "x"}}},
      {"xy", {{K::MathIdent, "xy"}}},
      {"x1", {{K::MathIdent, "x1"}}},
      {"e\xCC\x81", {{K::MathText, "e\xCC\x81"}}},  // e with a combining acute: one grapheme
      {"e\xCC\x81x", {{K::MathIdent, "e\xCC\x81x"}}},
      {"a.b", {{K::MathText, "a"}, {K::Dot, "."}, {K::MathText, "b"}}},
      {"ab.1", {{K::MathIdent, "ab"}, {K::Dot, "."}, {K::MathText, "1"}}},
      {"a_b", {{K::MathText, "a"}, {K::Underscore, "_"}, {K::MathText, "b"}}},
      {"a-b", {{K::MathText, "a"}, {K::MathShorthand, "-"}, {K::MathText, "b"}}},
      {"1.5", {{K::MathText, "1.5"}}},
      {"12.50x", {{K::MathText, "12.50"}, {K::MathText, "x"}}},
      {"1.", {{K::MathText, "1"}, {K::Dot, "."}}},
      {"\xC2\xBD", {{K::MathText, "\xC2\xBD"}}},
      {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", {{K::MathText, "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"}}},  // a flag
      {"`", {{K::MathText, "`"}}},
      {"\xE2\x88\x9Ax", {{K::Root, "\xE2\x88\x9A"}, {K::MathText, "x"}}},
      {"\xE2\x88\x9B\xE2\x88\x9C", {{K::Root, "\xE2\x88\x9B"}, {K::Root, "\xE2\x88\x9C"}}},
      {"\\$ \\", {{K::Escape, "\\$"}, {K::Space, " "}, {K::Linebreak, "\\"}}},
      {"\"a\"", {{K::Str, "\"a\""}}},
  });
}

// The chain comes out as a single token that nests to the left: "arrow.r.long" is an access to
// "long" on the node for "arrow.r". Inside a chain even the one-letter "r" is a MathIdent, though
// alone it would be MathText.
TEST(MathLexerTest, FieldAccessChains) {
  auto tokens = lex_nodes("arrow.r.long x", LexMode::Math);
  ASSERT_EQ(tokens.size(), 3u);
  const auto& [kind, node] = tokens[0];
  EXPECT_EQ(kind, K::MathFieldAccess);
  EXPECT_EQ(node.kind(), K::MathFieldAccess);
  EXPECT_EQ(children_of(node),
            (std::vector<Tok>{{K::MathFieldAccess, "arrow.r"}, {K::Dot, "."}, {K::MathIdent, "long"}}));
  EXPECT_EQ(children_of(node.children()[0]),
            (std::vector<Tok>{{K::MathIdent, "arrow"}, {K::Dot, "."}, {K::MathIdent, "r"}}));
  EXPECT_EQ(tokens[1].first, K::Space);

  // A plain identifier is a leaf; a dot not followed by a name stays outside.
  auto plain = lex_nodes("ab.", LexMode::Math);
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_TRUE(plain[0].second.is_leaf());
  EXPECT_EQ(plain[0].first, K::MathIdent);
  EXPECT_EQ(plain[1].first, K::Dot);
}

// The longest shorthand wins at each position, so ">->>>>>=>>" splits into ">->", ">>>", ">=" and
// ">>". Alone, "*", "-" and "~" are still shorthands, whereas "|", "<", "=", ":" and ">" are text.
// Two dots stay two Dot tokens; it takes three to make a shorthand.
TEST(MathLexerTest, ShorthandsAndDelimiters) {
  check_math({
      {"->", {{K::MathShorthand, "->"}}},
      {"<=>", {{K::MathShorthand, "<=>"}}},
      {"<==>", {{K::MathShorthand, "<==>"}}},
      {"<-->", {{K::MathShorthand, "<-->"}}},
      {"<<<", {{K::MathShorthand, "<<<"}}},
      {"<~", {{K::MathShorthand, "<~"}}},
      {"|->", {{K::MathShorthand, "|->"}}},
      {"|=>", {{K::MathShorthand, "|=>"}}},
      {"||", {{K::MathShorthand, "||"}}},
      {"[|", {{K::LeftBrace, "[|"}}},
      {"|]", {{K::RightBrace, "|]"}}},
      {"|", {{K::MathText, "|"}}},
      {"<", {{K::MathText, "<"}}},
      {"=", {{K::MathText, "="}}},
      {":", {{K::MathText, ":"}}},
      {">", {{K::MathText, ">"}}},
      {"*", {{K::MathShorthand, "*"}}},
      {"-", {{K::MathShorthand, "-"}}},
      {"~", {{K::MathShorthand, "~"}}},
      {"->>-->", {{K::MathShorthand, "->>"}, {K::MathShorthand, "-->"}}},
      {"~~>~>", {{K::MathShorthand, "~~>"}, {K::MathShorthand, "~>"}}},
      {"::=:=", {{K::MathShorthand, "::="}, {K::MathShorthand, ":="}}},
      {"==>=>=:", {{K::MathShorthand, "==>"}, {K::MathShorthand, "=>"}, {K::MathShorthand, "=:"}}},
      {">->>>>>=>>", {{K::MathShorthand, ">->"}, {K::MathShorthand, ">>>"}, {K::MathShorthand, ">="},
                      {K::MathShorthand, ">>"}}},
      {"!=!", {{K::MathShorthand, "!="}, {K::Bang, "!"}}},
      {"...", {{K::MathShorthand, "..."}}},
      {"..", {{K::Dot, "."}, {K::Dot, "."}}},
      {"(", {{K::LeftParen, "("}}},
      {")", {{K::RightParen, ")"}}},
      {"[{\xE2\x9F\xA8", {{K::LeftBrace, "["}, {K::LeftBrace, "{"}, {K::LeftBrace, "\xE2\x9F\xA8"}}},
      {"]}\xE2\x9F\xA9", {{K::RightBrace, "]"}, {K::RightBrace, "}"}, {K::RightBrace, "\xE2\x9F\xA9"}}},
      {"#$&'',;/^_", {{K::Hash, "#"}, {K::Dollar, "$"}, {K::MathAlignPoint, "&"}, {K::MathPrimes, "''"},
                      {K::Comma, ","}, {K::Semicolon, ";"}, {K::Slash, "/"}, {K::Hat, "^"},
                      {K::Underscore, "_"}}},
  });
}

TEST(MathLexerTest, NamedArgumentLookAhead) {
  struct Case {
    std::string text;
    std::optional<Tok> expected;
    size_t cursor;  // afterwards; the lexer starts at 0
  };
  // A name counts only if a colon follows at once and does not begin ":=" or "::=". The colon is
  // left unread, so "size: 2" stops at 4. Hyphens belong to the name here, unlike in ordinary math
  // tokens. A lone underscore is still taken, but as an Error node, and the cursor moves past it.
  const Case cases[] = {
      {"size: 2", Tok{K::Ident, "size"}, 4},
      {"a-b:x", Tok{K::Ident, "a-b"}, 3},
      {"a::b", Tok{K::Ident, "a"}, 1},
      {"_: 1", Tok{K::Error, "_"}, 1},
      {"a:=2", std::nullopt, 0},
      {"a::=b", std::nullopt, 0},
      {"a :2", std::nullopt, 0},
      {"1: x", std::nullopt, 0},
      {"a", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Lexer lexer(c.text, LexMode::Math);
    std::optional<SyntaxNode> node = lexer.peek_math_named_arg(0);
    ASSERT_EQ(node.has_value(), c.expected.has_value());
    EXPECT_EQ(lexer.cursor(), c.cursor);
    if (!node) continue;
    EXPECT_EQ((Tok{node->kind(), node->full_text().str()}), *c.expected);
    if (node->kind() == K::Error) {
      EXPECT_EQ(error_of(*node), (Problem{"expected identifier, found underscore", std::nullopt, {}}));
    }
  }

  // The look-ahead starts where it is told and restores the cursor it found.
  Lexer lexer("(x, a:=1)", LexMode::Math);
  lexer.jump(1);
  // Offset 4 is the "a" of "a:=1", which is refused, so the cursor must return to 1 and not to 4.
  EXPECT_FALSE(lexer.peek_math_named_arg(4).has_value());
  EXPECT_EQ(lexer.cursor(), 1u);
}

TEST(MathLexerTest, SpreadArgumentLookAhead) {
  struct Case {
    std::string text;
    bool spread;
  };
  // Two dots make a spread only when an argument can follow directly. The end, white space, a
  // closing parenthesis, a separator, a dollar sign, a third dot or a comment rules it out. "../2"
  // passes because a slash before a digit opens no comment.
  const Case cases[] = {
      {"..xs", true},  {"..", false},   {"..)", false},  {"..,", false},   {".. x", false},
      {"..$", false},  {"..;", false},  {"...", false},  {"..//c", false}, {"../*c*/", false},
      {"../2", true},  {"x..", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Lexer lexer(c.text, LexMode::Math);
    std::optional<SyntaxNode> node = lexer.peek_math_spread_arg(0);
    ASSERT_EQ(node.has_value(), c.spread);
    if (node) {
      EXPECT_EQ(node->kind(), K::Dots);
      EXPECT_EQ(node->leaf_text(), "..");
      EXPECT_EQ(lexer.cursor(), 2u);
    } else {
      EXPECT_EQ(lexer.cursor(), 0u);
    }
  }
}

}  // namespace lexer_math_test
}  // namespace runel::lexer_test
