// The parser core: entry points, trivia and line breaks, error recording, the depth limit and the
// reparser's entry points.
#include "runel/syntax/parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "parser_internal.h"
#include "runel/syntax/linked_node.h"
#include "runel/utils/hash.h"
#include "parser_test_util.h"

namespace runel {
namespace parser_test {

using parser_test::dump;
using parser_test::Entry;
using parser_test::error_messages;
using parser_test::expect_lossless;

TEST(ParserCore, EmptyTextGivesEmptyRootOfEachEntry) {
  struct Case {
    Entry entry;
    SyntaxKind kind;
  } cases[] = {{Entry::Markup, SyntaxKind::Markup}, {Entry::Code, SyntaxKind::Code}, {Entry::Math, SyntaxKind::Math}};
  for (const Case& c : cases) {
    SCOPED_TRACE(parser_test::entry_name(c.entry));
    SyntaxNode root = parser_test::parse_as(c.entry, "");
    EXPECT_EQ(root.kind(), c.kind);
    EXPECT_TRUE(root.is_inner());
    EXPECT_TRUE(root.children().empty());
  }
}

TEST(ParserCore, TriviaStayLeavesOfTheRoot) {
  const std::string text = "a // c\nb  /* x */ ";
  SyntaxNode root = parse(text);
  expect_lossless(root, text);
  EXPECT_EQ(dump(root),
            "Markup\n"
            "  Text \"a\"\n"
            "  Space \" \"\n"
            "  LineComment \"// c\"\n"
            "  Space \"\n\"\n"
            "  Text \"b\"\n"
            "  Space \"  \"\n"
            "  BlockComment \"/* x */\"\n"
            "  Space \" \"\n");
}

TEST(ParserCore, PrecedingBreakCarriesMarkupColumnOnly) {
  parser::Parser p("a // c\nb", 0, LexMode::Markup);
  EXPECT_FALSE(p.has_preceding_break());
  p.advance();
  ASSERT_EQ(p.current_kind(), SyntaxKind::Text);
  EXPECT_EQ(p.current().trivia, 3u);
  ASSERT_TRUE(p.current().preceding_break.has_value());
  EXPECT_EQ(p.current().preceding_break->column, 0u);
  EXPECT_FALSE(p.current().preceding_break->paragraph_break);

  parser::Parser code("a\n\n  b", 0, LexMode::Code);
  code.advance();
  ASSERT_TRUE(code.current().preceding_break.has_value());
  EXPECT_FALSE(code.current().preceding_break->column.has_value());
}

TEST(ParserCore, StopRuleTurnsTokenAfterBreakIntoEndAndBack) {
  parser::Parser p("a\nelse\n.b\nc", 0, LexMode::Code);
  p.under_stop_rule(parser::StopRule::AtLineBreakExceptContinuation(), [&] {
    p.advance();
    EXPECT_EQ(p.current_kind(), SyntaxKind::Else);  // a continuation
    p.advance();
    EXPECT_EQ(p.current_kind(), SyntaxKind::Dot);
    p.advance();
    p.advance();
    EXPECT_EQ(p.current_kind(), SyntaxKind::End);  // c begins a new line
    parser::StopRule old = p.set_stop_rule(parser::StopRule::Never());
    EXPECT_EQ(p.current_kind(), SyntaxKind::Ident);
    p.set_stop_rule(old);
    EXPECT_EQ(p.current_kind(), SyntaxKind::End);
  });
  EXPECT_EQ(p.current_kind(), SyntaxKind::Ident);
}

// A `#` behind a line break that ends the construct waits unlexed; whatever looks at it first gets
// the token an eager lex gives in the mode in force, judged as before.
TEST(ParserCore, TokenLeftUnlexedBehindBreakIsLexedWhenLookedAt) {
  enum class Look { Text, Node, Snapshot, NeverRule, ScopeEnd };
  for (Look look : {Look::Text, Look::Node, Look::Snapshot, Look::NeverRule, Look::ScopeEnd}) {
    SCOPED_TRACE(static_cast<int>(look));
    parser::Parser p("a\n#b", 0, LexMode::Code);
    p.under_stop_rule(parser::StopRule::AtLineBreak(), [&] {
      p.advance();
      EXPECT_EQ(p.current_kind(), SyntaxKind::End);
      EXPECT_TRUE(p.current().unlexed);
      EXPECT_EQ(p.current().start, 2u);
      EXPECT_EQ(p.current().trivia, 1u);
      switch (look) {
        case Look::Text: EXPECT_EQ(p.current_text(), "#"); break;
        case Look::Node: EXPECT_EQ(p.current_node().kind(), SyntaxKind::Error); break;
        case Look::Snapshot: EXPECT_EQ(p.snapshot().node.kind(), SyntaxKind::Error); break;
        case Look::NeverRule:
          p.set_stop_rule(parser::StopRule::Never());
          EXPECT_EQ(p.current_kind(), SyntaxKind::Error);
          p.set_stop_rule(parser::StopRule::AtLineBreak());
          break;
        case Look::ScopeEnd: return;
      }
      EXPECT_FALSE(p.current().unlexed);
      EXPECT_EQ(p.current_kind(), SyntaxKind::End);
    });
    EXPECT_FALSE(p.current().unlexed);
    EXPECT_EQ(p.current_kind(), SyntaxKind::Error);
    EXPECT_EQ(p.current_text(), "#");
    p.advance();
    EXPECT_EQ(p.nodes()[2].kind(), SyntaxKind::Error);
    EXPECT_EQ(p.current_kind(), SyntaxKind::Ident);
  }
}

TEST(ParserCore, SnapshotAndRewindRestoreTokenAndNodes) {
  parser::Parser p("x + y", 0, LexMode::Code);
  const parser::Snapshot s = p.snapshot();
  p.advance();
  p.advance();
  EXPECT_EQ(p.current_kind(), SyntaxKind::Ident);
  p.rewind(s);
  EXPECT_EQ(p.current_kind(), SyntaxKind::Ident);
  EXPECT_EQ(p.current_text(), "x");
  EXPECT_EQ(p.mark(), 0u);
}

TEST(ParserCore, MissingPatternSuppressesMissingEquals) {
  SyntaxNode root = parse_code("let");
  EXPECT_EQ(error_messages(root), std::vector<std::string>{"expected pattern"});
}

TEST(ParserCore, KeywordWhereIdentifierIsRequired) {
  SyntaxNode root = parse_code("set if(x)");
  EXPECT_EQ(error_messages(root), std::vector<std::string>{"expected identifier, found keyword `if`"});
  EXPECT_EQ(parser_test::error_hints(root),
            std::vector<std::string>{"keyword `if` is not allowed as an identifier; try `if_` instead"});
}

TEST(ParserCore, LexerErrorKeepsItsOwnMessage) {
  SyntaxNode root = parse_code("x = \"abc");
  EXPECT_EQ(error_messages(root), std::vector<std::string>{"unclosed string"});
  SyntaxNode markup = parse("a */");
  EXPECT_EQ(error_messages(markup), std::vector<std::string>{"unexpected end of block comment"});
}

// 300 groups around a digit: the outer 256 parse normally, the rest is skipped as one error.
TEST(ParserCore, NestingBeyondTheLimitBecomesOneError) {
  const std::string text = std::string(300, '(') + "1" + std::string(300, ')');
  SyntaxNode root = parse_code(text);
  expect_lossless(root, text);
  ASSERT_EQ(root.children().size(), 1u);
  const SyntaxNode* node = &root.children()[0];
  for (int level = 0; level < 256; level++) {
    ASSERT_EQ(node->kind(), SyntaxKind::Parenthesized) << "level " << level;
    ASSERT_EQ(node->children().size(), 3u) << "level " << level;
    EXPECT_EQ(node->children()[0].kind(), SyntaxKind::LeftParen);
    EXPECT_EQ(node->children()[2].kind(), SyntaxKind::RightParen);
    node = &node->children()[1];
  }
  EXPECT_EQ(node->kind(), SyntaxKind::Error);
  EXPECT_EQ(node->leaf_text().view(), std::string(44, '(') + "1" + std::string(44, ')'));
  EXPECT_EQ(error_messages(root), std::vector<std::string>{"maximum parsing depth exceeded"});
}

// Deep or truncated nesting of every opener in every mode: no stack overflow, no hang, lossless.
TEST(ParserCore, HundredThousandOpenersOfEachKind) {
  struct Case {
    const char* opener;
    int count;
  } cases[] = {{"(", 100000},   {"[", 100000},  {"{", 100000},   {"$", 100000},     {"#(", 100000},
               {"#[", 100000},  {"#{", 100000}, {"*", 20000},    {"_", 20000},      {"- ", 20000},
               {"$(", 20000},   {"#f(", 20000}, {"f(", 20000},   {"√", 20000},      {"(x, ", 20000},
               {"let (", 20000}, {"#[#{", 20000}, {"\"", 20000}, {"/*", 20000},     {"-", 20000},
               {"*#[", 20000},  {"x^(", 20000}, {"#(a: ", 20000}, {"#let (", 20000}, {"#import (", 20000}};
  const Entry entries[] = {Entry::Markup, Entry::Code, Entry::Math};
  for (const Case& c : cases) {
    const char* opener = c.opener;
    std::string text;
    for (int i = 0; i < c.count; i++) text += opener;
    for (Entry entry : entries) {
      SCOPED_TRACE(std::string(parser_test::entry_name(entry)) + " " + opener);
      SyntaxNode root = parser_test::parse_as(entry, text);
      EXPECT_EQ(root.len(), text.size());
      EXPECT_EQ(root.full_text().view(), text);
    }
  }
}

// Postfix, binary and attachment loops build left-nested chains whose depth the grammar's limit
// does not bound, so a tree can nest as deep as its text is long. Every walk over it, and its
// release, must keep working far beyond what the call stack could hold.
TEST(ParserCore, LongLeftNestedChainsDoNotOverflow) {
  // Five times the depth at which recursive walks ran out of stack in a debug build.
  constexpr size_t kLinks = 50000;
  struct Case {
    const char* head;
    const char* link;
    Entry entry;
  } cases[] = {{"a", ".a", Entry::Code},  {"x", "+x", Entry::Code},  {"f", "()", Entry::Code},
               {"", "*_", Entry::Math},   {"x", "/x", Entry::Math},  {"#a", ".a", Entry::Markup}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.head) + c.link);
    std::string text = c.head;
    for (size_t i = 0; i < kLinks; i++) text += c.link;
    SyntaxNode root = parser_test::parse_as(c.entry, text);
    SyntaxNode again = parser_test::parse_as(c.entry, text);

    // The chain runs down the heaviest child at each level; its end is the deepest node.
    const SyntaxNode* deepest = &root;
    size_t depth = 0;
    while (!deepest->children().empty()) {
      const SyntaxNode* heaviest = &deepest->children().front();
      for (const SyntaxNode& child : deepest->children())
        if (child.descendants() > heaviest->descendants()) heaviest = &child;
      deepest = heaviest;
      depth++;
    }
    ASSERT_GE(depth, kLinks);

    EXPECT_EQ(root.full_text().view(), text);
    SyntaxDiagnostics problems = root.errors_and_warnings();
    SyntaxDiagnostics expected = again.errors_and_warnings();
    EXPECT_TRUE(problems.errors == expected.errors && problems.warnings == expected.warnings);
    EXPECT_TRUE(root.spanless_eq(again));
    EXPECT_TRUE(hash128(root) == hash128(again));

    FileId file = FileId::from_raw(1);
    ASSERT_TRUE(root.assign_numbers(file, std::nullopt, Span::kNumberStart, Span::kFullRange).is_ok());
    // Now the spans differ, which structural equality ignores.
    EXPECT_TRUE(root.spanless_eq(again));
    std::optional<LinkedNode> found = LinkedNode(root).find(deepest->span());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(&found->get(), deepest);
    size_t ancestors = 0;
    for (const LinkedNode* up = found->parent(); up; up = up->parent()) ancestors++;
    EXPECT_EQ(ancestors, depth);
    found.reset();

    // Dropping the last reference releases the whole chain.
    root = SyntaxNode();
  }
}

TEST(ParserCore, ParseBlockAlone) {
  struct Case {
    const char* text;
    size_t start, end;
    std::optional<SyntaxKind> result;
  } cases[] = {
      {"a [b *c*] d", 2, 9, SyntaxKind::ContentBlock},
      {"a [b *c*] d", 2, 8, std::nullopt},   // ends before the bracket
      {"a [b *c*] d", 2, 10, std::nullopt},  // ends behind the space
      {"#{ let x = 1; x }", 1, 17, SyntaxKind::CodeBlock},
      {"[#}]", 0, 4, std::nullopt},  // the brace was rejected inside
      {"[a", 0, 2, SyntaxKind::ContentBlock},  // unclosed, but it ends at the end of the range
      {"x [a b", 2, 4, std::nullopt},         // unclosed, it runs to the end of the text
      {"a b", 0, 3, std::nullopt},   // no block there
      {"a [b]", 1, 5, std::nullopt},  // the range starts at a space, not at the bracket
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.start) + ".." + std::to_string(c.end));
    std::optional<SyntaxNode> block = parse_block_alone(c.text, {c.start, c.end});
    ASSERT_EQ(block.has_value(), c.result.has_value());
    if (!block) continue;
    EXPECT_EQ(block->kind(), *c.result);
    EXPECT_EQ(block->full_text().view(), std::string_view(c.text).substr(c.start, c.end - c.start));
  }
}

TEST(ParserCore, ParseMarkupRunStopsAtUnopenedBracketOutsideTopLevel) {
  const std::string text = "[a *b* c] d";
  bool at_start = false;
  size_t nesting = 0;
  auto nodes = parse_markup_run(text, {1, 8}, at_start, nesting, false);
  ASSERT_TRUE(nodes.has_value());
  std::string joined;
  for (const SyntaxNode& n : *nodes) joined += n.full_text().view();
  EXPECT_EQ(joined, "a *b* c");
  EXPECT_FALSE(at_start);

  // Stopping at the "]" anywhere but the range end is a refusal.
  at_start = false;
  EXPECT_FALSE(parse_markup_run(text, {1, 10}, at_start, nesting, false).has_value());
  // At the top level the "]" is an element (a rejected one, so the run does not balance).
  at_start = false;
  EXPECT_FALSE(parse_markup_run(text, {1, 10}, at_start, nesting, true).has_value());
}

TEST(ParserCore, ParseMarkupRunCarriesStateAcrossRuns) {
  const std::string text = "x [a\n- b] c";
  bool at_start = false;
  size_t nesting = 0;
  auto first = parse_markup_run(text, {0, 5}, at_start, nesting, true);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(nesting, 1u);  // the "[" stands as text and is still open
  EXPECT_TRUE(at_start);
  auto second = parse_markup_run(text, {5, 11}, at_start, nesting, true);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(nesting, 0u);
  ASSERT_FALSE(second->empty());
  EXPECT_EQ(second->front().kind(), SyntaxKind::ListItem);
}

}  // namespace parser_test
}  // namespace runel
