/*
 * Checks the properties attached to each syntax kind, namely names, mode class and group
 * membership, and separately which texts count as identifiers.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "runel/syntax/syntax_kind.h"

namespace runel {
namespace syntax_kind_test {

TEST(SyntaxKind, NamesAndDebugNames) {
  EXPECT_EQ(SyntaxKind(SyntaxKind::DestructAssignment).name(), "destructuring assignment expression");
  EXPECT_EQ(SyntaxKind(SyntaxKind::Parenthesized).name(), "group");
  EXPECT_EQ(SyntaxKind(SyntaxKind::Ident).name(), "identifier");
  EXPECT_EQ(SyntaxKind(SyntaxKind::End).name(), "end of tokens");
  EXPECT_EQ(SyntaxKind(SyntaxKind::Not).name(), "operator `not`");
  EXPECT_EQ(SyntaxKind(SyntaxKind::MathFieldAccess).debug_name(), "MathFieldAccess");
  std::ostringstream out;
  out << SyntaxKind(SyntaxKind::LeftParen);
  EXPECT_EQ(out.str(), "LeftParen");
  // Ties a kind to its numeric value, so inserting another kind ahead of it fails here.
  EXPECT_EQ(SyntaxKind::from_u8(136), SyntaxKind::DestructAssignment);
}

// The classes are written as plain numbers, so renumbering them means updating this table as well.
TEST(SyntaxKind, ModeAfterClasses) {
  struct Case {
    SyntaxKind kind;
    uint8_t cls;
  } cases[] = {
      {SyntaxKind::Text, 5},     {SyntaxKind::RawDelim, 6},     {SyntaxKind::Dollar, 7},
      {SyntaxKind::Space, 8},    {SyntaxKind::Raw, 9},          {SyntaxKind::Label, 9},
      {SyntaxKind::Equation, 9}, {SyntaxKind::Ident, 9},        {SyntaxKind::Str, 9},
      {SyntaxKind::ContentBlock, 9}, {SyntaxKind::LeftBracket, 0}, {SyntaxKind::RightBracket, 3},
      {SyntaxKind::Hat, 1},      {SyntaxKind::Root, 1},         {SyntaxKind::Bang, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind.debug_name());
    EXPECT_EQ(c.kind.mode_after_class(), c.cls);
  }
}

// Walks each value below kCount, so a kind added to one of these groups changes a total even if no
// other test names it.
TEST(SyntaxKind, Classes) {
  int trivia = 0, keywords = 0, grouping = 0;
  for (int v = 0; v < SyntaxKind::kCount; v++) {
    SyntaxKind k = SyntaxKind::from_u8(static_cast<uint8_t>(v));
    trivia += k.is_trivia();
    keywords += k.is_keyword();
    grouping += k.is_grouping();
  }
  EXPECT_EQ(trivia, 5);
  EXPECT_EQ(keywords, 20);
  EXPECT_EQ(grouping, 6);
  EXPECT_TRUE(SyntaxKind(SyntaxKind::Auto).is_keyword());
  EXPECT_TRUE(SyntaxKind(SyntaxKind::Error).is_error());
  EXPECT_FALSE(SyntaxKind(SyntaxKind::Ident).is_keyword());
}

// Digits and hyphens may follow the first character but not be it, while an underscore or a
// non-ASCII letter may start. The byte 0xFF never occurs in valid UTF-8 and must be refused.
TEST(IsIdentifier, Cases) {
  struct Case {
    std::string_view text;
    bool ok;
  } cases[] = {
      {"a-b_c1", true}, {"_x", true}, {"\xC3\xA9mile", true}, {"x", true},
      {"1a", false},    {"-a", false}, {"", false},            {"a b", false}, {"a\xFF", false},
  };
  for (const Case& c : cases) {
    // Quotes and escapes the text, which keeps the empty string and the invalid byte readable in a
    // failure message.
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(is_identifier(c.text), c.ok);
  }
}

}  // namespace syntax_kind_test
}  // namespace runel
