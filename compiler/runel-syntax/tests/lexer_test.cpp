/*
 * Compares what the lexer gives for short texts with hand-written tables, then feeds it random
 * texts whose tokens must join back into the input. Table tests mostly go through the helpers
 * lex_all and lex_nodes, which build a new lexer per text and read until End. Tests of state kept
 * between tokens, such as the newline flag, the mode and the cursor, drive a Lexer by hand. The
 * scanner, link prefixes, newline splitting and label ids are called directly, without a lexer.
 */
#include "runel/syntax/lexer.h"

#include <gtest/gtest.h>

#include <new>
#include <random>
#include <string>
#include <vector>

#include "lexer_test_util.h"

namespace runel::lexer_test {
namespace lexer_test {

using K = SyntaxKind;
constexpr LexMode kModes[] = {LexMode::Markup, LexMode::Math, LexMode::Code};

// A text lexed in one mode, and the tokens it gives.
struct TokenCase {
  // This type hides the TokenCase of the enclosing namespace, which has no mode; check_tokens
  // there takes that one, expect_tokens here takes this one.
  std::string text;
  LexMode mode;
  std::vector<Tok> expected;
};

template <size_t N>
void expect_tokens(const TokenCase (&cases)[N]) {
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.text + " in " + mode_name(c.mode));
    EXPECT_EQ(lex_all(c.text, c.mode), c.expected);
  }
}

TEST(LexerTest, TokensOfEveryMode) {
  // Markup turns a whitespace run into a Parbreak from two newlines on, with CR LF counted as one:
  // ` \r\n x` gives Space, `\r\r` gives Parbreak. Code gives Space even for two. A no-break space
  // (C2 A0) is text in markup but whitespace in code and math.
  const TokenCase cases[] = {
      {"#!x", LexMode::Markup, {{K::Shebang, "#!x"}}},
      {"#!x", LexMode::Math, {{K::Shebang, "#!x"}}},
      {"#!/bin/x\ny", LexMode::Code, {{K::Shebang, "#!/bin/x"}, {K::Space, "\n"}, {K::Ident, "y"}}},
      {"a#!x", LexMode::Markup, {{K::Text, "a"}, {K::Hash, "#"}, {K::Text, "!x"}}},
      {"/* a /* b */ c */ d", LexMode::Markup,
       {{K::BlockComment, "/* a /* b */ c */"}, {K::Space, " "}, {K::Text, "d"}}},
      {"/*/ x", LexMode::Code, {{K::BlockComment, "/*/ x"}}},
      {"/**/*/", LexMode::Code, {{K::BlockComment, "/**/"}, {K::Error, "*/"}}},
      {"/* */*", LexMode::Markup, {{K::BlockComment, "/* */"}, {K::Star, "*"}}},
      {"// c\r\nx", LexMode::Markup, {{K::LineComment, "// c"}, {K::Space, "\r\n"}, {K::Text, "x"}}},
      // Comments end at every newline character, and only there: not at bytes of other characters
      // (U+00A0, U+2020) that begin like one, nor at a lone lead byte.
      {"// a\xC2\xA0\xE2\x80\xA0\xC2\xE2\x80\xC2\x85x", LexMode::Markup,
       {{K::LineComment, "// a\xC2\xA0\xE2\x80\xA0\xC2\xE2\x80"}, {K::Space, "\xC2\x85"}, {K::Text, "x"}}},
      {"//\xE2\x80\xA9x", LexMode::Code, {{K::LineComment, "//"}, {K::Space, "\xE2\x80\xA9"}, {K::Ident, "x"}}},
      {"#!a\xE2\x80\xA8", LexMode::Code, {{K::Shebang, "#!a"}, {K::Space, "\xE2\x80\xA8"}}},
      {" \n\t\n x", LexMode::Markup, {{K::Parbreak, " \n\t\n "}, {K::Text, "x"}}},
      {" \n\t\n x", LexMode::Code, {{K::Space, " \n\t\n "}, {K::Ident, "x"}}},
      {" \r\n x", LexMode::Markup, {{K::Space, " \r\n "}, {K::Text, "x"}}},
      {"\r\r", LexMode::Markup, {{K::Parbreak, "\r\r"}}},
      {"a\xC2\xA0" "b", LexMode::Markup, {{K::Text, "a"}, {K::Text, "\xC2\xA0" "b"}}},
      {"a\xC2\xA0" "b", LexMode::Code, {{K::Ident, "a"}, {K::Space, "\xC2\xA0"}, {K::Ident, "b"}}},
      {"a\xC2\xA0" "b", LexMode::Math, {{K::MathText, "a"}, {K::Space, "\xC2\xA0"}, {K::MathText, "b"}}},
      {"x\xE2\x80\xA8y", LexMode::Markup, {{K::Text, "x"}, {K::Space, "\xE2\x80\xA8"}, {K::Text, "y"}}},
  };
  expect_tokens(cases);
}

// Tokens decided from their first byte or two, and runs read as bytes: at the end of the text
// and next to characters of more than one byte, where the bytes alone do not decide.
TEST(LexerTest, ByteRunsAtTheEndAndBeforeOtherCharacters) {
  // In math the first byte can't settle the token, since the next character may join it: `e` with
  // the combining accent CC 81 is one MathText, while `x` with C3 A9 becomes a MathIdent. In
  // markup a single space between letters stays inside the Text, but a leading one is a token of
  // its own.
  const TokenCase cases[] = {
      {"1", LexMode::Code, {{K::Int, "1"}}},
      {"1\xC3\xA9", LexMode::Code, {{K::Int, "1"}, {K::Ident, "\xC3\xA9"}}},
      {"x+", LexMode::Code, {{K::Ident, "x"}, {K::Plus, "+"}}},
      {"7.", LexMode::Code, {{K::Float, "7."}}},
      {"3%", LexMode::Code, {{K::Numeric, "3%"}}},
      {"a \xC2\xA0" "b", LexMode::Code, {{K::Ident, "a"}, {K::Space, " \xC2\xA0"}, {K::Ident, "b"}}},
      {"x", LexMode::Math, {{K::MathText, "x"}}},
      {"e\xCC\x81", LexMode::Math, {{K::MathText, "e\xCC\x81"}}},
      {"+\xCC\x81", LexMode::Math, {{K::MathText, "+\xCC\x81"}}},
      {"1\xD9\xA3", LexMode::Math, {{K::MathText, "1\xD9\xA3"}}},
      {"x\xC3\xA9", LexMode::Math, {{K::MathIdent, "x\xC3\xA9"}}},
      {"a-", LexMode::Math, {{K::MathText, "a"}, {K::MathShorthand, "-"}}},
      {"'", LexMode::Math, {{K::MathPrimes, "'"}}},
      {" ", LexMode::Markup, {{K::Space, " "}}},
      {"caf\xC3\xA9 b", LexMode::Markup, {{K::Text, "caf\xC3\xA9 b"}}},
      {"a \xC3\xA9t\xC3\xA9", LexMode::Markup, {{K::Text, "a \xC3\xA9t\xC3\xA9"}}},
      {" \xC2\xA0x", LexMode::Markup, {{K::Space, " "}, {K::Text, "\xC2\xA0x"}}},
      {" \n\xE2\x80\xA8x", LexMode::Markup, {{K::Parbreak, " \n\xE2\x80\xA8"}, {K::Text, "x"}}},
      {"\r\xC2\x85\n", LexMode::Markup, {{K::Parbreak, "\r\xC2\x85\n"}}},
  };
  expect_tokens(cases);
}

TEST(LexerTest, StrayEndOfBlockCommentInEveryMode) {
  for (LexMode mode : kModes) {
    SCOPED_TRACE(mode_name(mode));
    auto tokens = lex_nodes("*/", mode);
    // ASSERT leaves the test when the count is wrong, since the lines below index the first
    // element.
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].first, K::Error);
    EXPECT_EQ(tokens[0].second.leaf_text(), "*/");
    EXPECT_EQ(error_of(tokens[0].second),
              (Problem{"unexpected end of block comment",
                       std::nullopt,
                       {{"consider escaping the `*` with a backslash or opening the block comment with `/*`"}}}));
  }
}

// The flag tells whether the token just returned holds a newline. In `a // c\nb` it is false after
// the comment, which stops before the line feed, true after the Space that follows, and false
// again after `b`.
TEST(LexerTest, NewlineFlagFollowsTheLastToken) {
  struct Case {
    std::string text;
    LexMode mode;
    std::vector<bool> flags;  // after each token
  };
  const Case cases[] = {
      {" \n\t\n x", LexMode::Markup, {true, false}},
      {" \n\t\n x", LexMode::Code, {true, false}},
      {"a b\n", LexMode::Code, {false, false, false, true}},
      {"a // c\nb", LexMode::Math, {false, false, false, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " in " + mode_name(c.mode));
    Lexer lexer(c.text, c.mode);
    std::vector<bool> flags;
    while (lexer.next().first != K::End) flags.push_back(lexer.newline());
    EXPECT_EQ(flags, c.flags);
  }
}

TEST(LexerTest, EndRepeats) {
  Lexer lexer("a", LexMode::Markup);
  EXPECT_EQ(lexer.next().first, K::Text);
  for (int i = 0; i < 3; i++) {
    auto [kind, node] = lexer.next();
    EXPECT_EQ(kind, K::End);
    EXPECT_EQ(node.kind(), K::End);
    EXPECT_EQ(node.leaf_text(), "");
    EXPECT_EQ(lexer.cursor(), 1u);
  }
}

// A backslash takes the next character with it. In `"a\\" x` the first backslash escapes the
// second, so the quote closes the string; in `"a\\\" x"` the third one escapes the quote and the
// string runs on to the last one.
TEST(LexerTest, StringsInMathAndCode) {
  struct Case {
    std::string text;
    std::vector<Tok> expected;
  };
  const Case cases[] = {
      {R"("a\"b" x)", {{K::Str, R"("a\"b")"}, {K::Space, " "}, {K::Ident, "x"}}},
      {R"("a\\" x)", {{K::Str, R"("a\\")"}, {K::Space, " "}, {K::Ident, "x"}}},
      {R"("a\\\" x")", {{K::Str, R"("a\\\" x")"}}},
      {R"("")", {{K::Str, R"("")"}}},
      {"\"a\nb\"", {{K::Str, "\"a\nb\""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(lex_all(c.text, LexMode::Code), c.expected);
  }
  for (LexMode mode : {LexMode::Code, LexMode::Math}) {
    // The second text reads `"abc\"`: its last quote is escaped, so it is as unclosed as the
    // first, and the whole text becomes one Error token.
    for (std::string text : {"\"abc", "\"abc\\\""}) {
      SCOPED_TRACE(text + " in " + mode_name(mode));
      auto tokens = lex_nodes(text, mode);
      ASSERT_EQ(tokens.size(), 1u);
      EXPECT_EQ(tokens[0].first, K::Error);
      EXPECT_EQ(tokens[0].second.leaf_text(), text);
      EXPECT_EQ(error_of(tokens[0].second), (Problem{"unclosed string", std::nullopt, {}}));
    }
  }
}

TEST(LexerTest, ModeChangesApplyToTheNextToken) {
  // The parser re-lexes a token under another mode by jumping back over it.
  Lexer lexer("#x*y", LexMode::Markup);
  EXPECT_EQ(lexer.next().first, K::Hash);
  lexer.set_mode(LexMode::Code);
  EXPECT_EQ(lexer.mode(), LexMode::Code);
  EXPECT_EQ(lexer.next().first, K::Ident);
  // The cursor is 2 here, past `#x`. It must be saved before the Star is read, because that read
  // moves it on.
  const size_t before_star = lexer.cursor();
  EXPECT_EQ(lexer.next().first, K::Star);
  lexer.set_mode(LexMode::Markup);
  lexer.jump(before_star);
  auto [kind, node] = lexer.next();
  EXPECT_EQ(kind, K::Text);  // "*" between "x" and "y" stands inside a word
  EXPECT_EQ(node.leaf_text(), "*y");
}

// The euro sign fills bytes 1 to 3, so offsets 2 and 3 move back to 1, and 99 is cut to the text's
// size of 5. Without the snap the next read would start inside a character.
TEST(LexerTest, JumpClampsAndSnapsToCharacters) {
  const std::string text = "a\xE2\x82\xAC" "b";  // a, euro sign, b
  Lexer lexer(text, LexMode::Code);
  struct Case {
    size_t offset;
    size_t expected;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 1}, Case{4, 4}, Case{5, 5}, Case{99, 5}}) {
    SCOPED_TRACE(c.offset);
    lexer.jump(c.offset);
    EXPECT_EQ(lexer.cursor(), c.expected);
  }
}

TEST(LexerTest, Column) {
  struct Case {
    std::string text;
    size_t offset;
    size_t expected;
  };
  const Case cases[] = {
      {"ab\ncd", 5, 2},
      {"ab", 2, 2},
      {"ab\ncd", 3, 0},
      {"ab\r\ncd", 4, 0},
      {"\xC3\xA9\xC3\xA9x", 5, 3},  // characters, not bytes
      {"a\xE2\x80\xA8" "bc", 6, 2},    // after a line separator
      {"ab", 1, 1},
      {"ab", 9, 2},  // clamped to the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " @" + std::to_string(c.offset));
    EXPECT_EQ(Lexer(c.text, LexMode::Markup).column(c.offset), c.expected);
  }
}

// The prefix ends before a character that can't belong to the link, such as a space, a quote, a
// letter outside ASCII or a closing bracket without an opener. Trailing punctuation is then
// dropped: `a/b_(c)d.` loses its dot and `?!` leaves nothing.
TEST(LexerTest, LinkPrefix) {
  struct Case {
    std::string text;
    std::string prefix;
    // False when the text runs out with a bracket still open, as in `a/(b`; the prefix is returned
    // all the same.
    bool balanced;
  };
  const Case cases[] = {
      {"a/b_(c)d.", "a/b_(c)d", true},
      {"a/(b", "a/(b", false},
      {"x)y", "x", true},
      {"x/(a]", "x/(a", true},
      {"ab!?", "ab", true},
      {"wiki/M\xC3\xBCller", "wiki/M", true},
      {"a[b(c)]d e", "a[b(c)]d", true},
      {"a(b).", "a(b)", true},
      {"", "", true},
      {"?!", "", true},
      {"a\"b", "a", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    lexer::LinkPrefix found = lexer::link_prefix(c.text);
    EXPECT_EQ(found.prefix, c.prefix);
    EXPECT_EQ(found.balanced, c.balanced);
  }
}

// The result has one line more than there are newlines, so empty text still gives one empty line.
// CR LF is a single newline, but LF CR is two and gives three lines.
TEST(LexerTest, SplitNewlines) {
  struct Case {
    std::string text;
    std::vector<std::string_view> lines;
  };
  // In the 16-byte cases, fifteen plain bytes put CR at byte 15 and LF at byte 16. Treating the
  // two rounds apart would add an empty line there, and would miss the line separator that begins
  // at byte 14.
  const Case cases[] = {
      {"a\r\nb\n", {"a", "b", ""}},
      {"", {""}},
      {"a", {"a"}},
      {"\n\r", {"", "", ""}},
      {"a\xC2\x85" "b\xE2\x80\xA9" "c\vd", {"a", "b", "c", "d"}},
      {"\r\r\n", {"", "", ""}},
      // Cut-off and broken sequences next to newline characters, at the end and before one.
      {"a\xE2\x80", {"a\xE2\x80"}},
      {"\xC2", {"\xC2"}},
      {"\xE2\x80\n", {"\xE2\x80", ""}},
      {"\xE2\xE2\x80\xA8", {"\xE2", ""}},
      {"x\xE2\x80\xA8", {"x", ""}},
      // Texts of 16 bytes and more, read 16 at a time: a newline split across two rounds, lead
      // bytes and near misses that are no newline, a newline only in the tail or the second round.
      {"aaaaaaaaaaaaaaa\r\nb", {"aaaaaaaaaaaaaaa", "b"}},
      {"aaaaaaaaaaaaaa\xE2\x80\xA8" "b", {"aaaaaaaaaaaaaa", "b"}},
      {"\t\x0E\xC2\xA0\xE2\x80\xA7" "aaaaaaaaaa\r", {"\t\x0E\xC2\xA0\xE2\x80\xA7" "aaaaaaaaaa", ""}},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\x0C" "b", {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "b"}},
      {"aaaaaaaaaaaaaaa\xC2", {"aaaaaaaaaaaaaaa\xC2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(lexer::split_newlines(c.text), c.lines);
  }
}

TEST(LexerTest, LabelLiteralIds) {
  EXPECT_FALSE(lexer::is_valid_label_literal_id(""));
  EXPECT_FALSE(lexer::is_valid_label_literal_id("a b"));
  EXPECT_FALSE(lexer::is_valid_label_literal_id("a>"));
  EXPECT_TRUE(lexer::is_valid_label_literal_id("sec:intro.v2-b"));
  EXPECT_TRUE(lexer::is_valid_label_literal_id("_"));
  EXPECT_TRUE(lexer::is_valid_label_literal_id("\xC3\xA9t\xC3\xA9"));
}

// A byte that completes no character is read as U+FFFD and moves the cursor by one, so the cut-off
// E2 82 takes two reads and the `a` after it is not lost. After four reads the cursor is at 4,
// where the emoji starts.
TEST(LexerTest, ScannerReadsMalformedBytesOneAtATime) {
  const std::string text = "\xE2\x82" "a\x80\xF0\x9F\x98\x80";  // truncated euro, a, stray byte, emoji
  Scanner s(text);
  EXPECT_EQ(s.eat(), U'\uFFFD');
  EXPECT_EQ(s.eat(), U'\uFFFD');
  EXPECT_EQ(s.eat(), U'a');
  EXPECT_EQ(s.eat(), U'\uFFFD');
  EXPECT_EQ(s.scout(-1), U'\uFFFD');
  EXPECT_EQ(s.eat(), U'\U0001F600');
  EXPECT_TRUE(s.done());
  // Reading at the end leaves the cursor alone: the emoji is still the character before it, and
  // uneat() steps back over its four bytes, from 8 to 4.
  EXPECT_EQ(s.eat(), Scanner::kEnd);
  EXPECT_EQ(s.scout(-1), U'\U0001F600');
  s.uneat();
  EXPECT_EQ(s.cursor(), 4u);
  s.jump(6);  // inside the emoji
  EXPECT_EQ(s.cursor(), 4u);
  s.jump(1);  // the truncated sequence is no character to move back into
  EXPECT_EQ(s.cursor(), 1u);
}

// Inputs made of the pieces every mode treats specially, mixed with plain and multi-byte text.
std::string generate(std::mt19937& rng) {
  // The pieces are joined with nothing between them, so they also form longer and broken tokens:
  // `/` and `*` together open a comment, and a lone `"` may stay unclosed.
  static const char* const kPieces[] = {
      "*", "_", "`", "```", "``", "\"", "'", "\\", "#", "$", "[", "]", "{", "}", "(", ")", "<", ">", "@",
      "=", "+", "-", "/", ".", ",", ":", ";", "!", "&", "|", "^", "~", "%", "?", " ", "  ", "\n", "\r\n",
      "\r", "\t", "//", "/*", "*/", "a", "b", "x1", "http://", "h", "1", "0x", "0b", "e", "pt", "12.5",
      "\xC3\xA9",           // é
      "e\xCC\x81",          // e + combining acute
      "\xE6\xBC\xA2",       // 漢
      "\xF0\x9F\x98\x80",   // emoji
      "\xC2\xA0",           // no-break space
      "\xE2\x80\xA8",       // line separator
      "\xE2\x88\x9A",       // square root
      "\xE2\x88\x92",       // minus sign
      "\xE2\x9F\xA8",       // mathematical left angle bracket
      "\xC2\xBD",           // one half
      "u{", "\\u{1F600}", "<a", "let", "in", "if", "-?", "...", "..", "[|", "|]", "->",
  };
  std::uniform_int_distribution<size_t> length(0, 40);
  std::uniform_int_distribution<size_t> pick(0, std::size(kPieces) - 1);
  std::string text;
  // The piece count is drawn once, in the loop's init. It can be 0, so empty text is covered too.
  for (size_t i = 0, n = length(rng); i < n; i++) text += kPieces[pick(rng)];
  return text;
}

// Also: building each token in place, as the parser does, gives the same tokens.
TEST(LexerTest, TokensGiveBackTheInput) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 3000; round++) {
    const std::string text = generate(rng);
    for (LexMode mode : kModes) {
      Lexer lexer(text, mode);
      // Reads the same text in step with the first lexer; both must agree after each token, End
      // included.
      Lexer in_place(text, mode);
      std::string joined;
      size_t tokens = 0;
      for (;;) {
        const size_t before = lexer.cursor();
        auto [kind, node] = lexer.next();
        // next_into() builds a node in this memory, so it is raw bytes with a SyntaxNode's size
        // and alignment. Nothing destroys that node automatically, hence the explicit destructor
        // call below.
        alignas(SyntaxNode) unsigned char slot[sizeof(SyntaxNode)];
        const SyntaxKind slot_kind = in_place.next_into(reinterpret_cast<SyntaxNode*>(slot));
        SyntaxNode& slot_node = *std::launder(reinterpret_cast<SyntaxNode*>(slot));
        // The verdict is stored while the node is alive and asserted after its destruction: a
        // failing ASSERT returns from the test and would skip the destructor.
        const bool same = slot_kind == kind && slot_node.kind() == node.kind() && slot_node.spanless_eq(node) &&
                          in_place.cursor() == lexer.cursor() && in_place.newline() == lexer.newline();
        slot_node.~SyntaxNode();
        ASSERT_TRUE(same) << "built in place, token " << tokens << " differs in " << mode_name(mode) << ": " << text;
        // End has no text, so it must leave the loop before the check for empty tokens.
        if (kind == K::End) break;
        ASSERT_EQ(kind, node.kind()) << text;
        ASSERT_GT(node.len(), 0u) << "empty token in " << mode_name(mode) << ": " << text;
        ASSERT_EQ(lexer.cursor(), before + node.len()) << text;
        joined += node.full_text().view();
        ASSERT_LE(++tokens, text.size()) << "no end in " << mode_name(mode) << ": " << text;
      }
      ASSERT_EQ(joined, text) << "in " << mode_name(mode);
    }
  }
}

TEST(LexerTest, MalformedBytesAreLexedSafely) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 500; round++) {
    std::string text = generate(rng);
    // OR with 0x80 gives bytes from 0x80 to 0xFF. The size is read again for each insertion, so a
    // text of 8 bytes gets them at 0, 2, 5 and 8. A position may lie inside a multi-byte character
    // and break it.
    for (int i = 0; i < 4; i++) text.insert(text.size() * i / 4, 1, static_cast<char>(byte(rng) | 0x80));
    for (LexMode mode : kModes) {
      Lexer lexer(text, mode);
      std::string joined;
      // The bound leaves room for one token per byte and the End call, so the loop stops even if
      // End does not come.
      for (size_t guard = 0; guard <= text.size(); guard++) {
        auto [kind, node] = lexer.next();
        if (kind == K::End) break;
        joined += node.full_text().view();
      }
      ASSERT_EQ(joined, text) << "in " << mode_name(mode);
    }
  }
}

}  // namespace lexer_test
}  // namespace runel::lexer_test
