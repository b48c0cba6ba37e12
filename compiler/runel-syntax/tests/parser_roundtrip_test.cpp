// The lossless property over generated inputs: for every entry point the tree reads back the
// input, every inner node's length is the sum of its children's, and the parse terminates. The
// reparser's entry points, run over random ranges, yield exactly the text of their range.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "parser_test_util.h"
#include "runel/syntax/parser.h"

namespace runel {
namespace parser_roundtrip_test {

using parser_test::Entry;

// A fixed generator, so that every run sees the same inputs on every platform.
class Rng {
 public:
  explicit Rng(uint64_t seed) : m_state(seed) {}
  uint64_t next() {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 7;
    m_state ^= m_state << 17;
    return m_state;
  }
  size_t below(size_t n) { return static_cast<size_t>(next() % n); }

 private:
  uint64_t m_state;
};

// Heavy in markup, code and math syntax: delimiters, quotes, markers, keywords and line breaks.
const char* const kFragments[] = {
    "*", "_", "#", "$", "[", "]", "(", ")", "{", "}", "\n", "\n\n", " ", "  ", "\t", "\"", "'", "`", "```",
    "\\", "/", "//", "/*", "*/", ":", ";", ",", ".", "..", "=", "==", "=>", "+", "-", "^", "!", "&", "|",
    "<", ">", "<l>", "@r", "- ", "+ ", "/ ", "= ", "1. ", "x", "ab", "f", "1", "2.5", "3pt", "é", "√", "[|",
    "|]", "'", "let ", "set ", "show ", "if ", "else ", "for ", "in ", "while ", "not ", "and ", "or ",
    "context ", "import ", "include ", "return ", "break", "continue", "as ", "none", "auto", "true",
    "f(", "x: ", "..x", "#let x = ", "#f(", "#{", "#[", "$ ", " $", "http://a.b", "\\u{1F600}", "~", "---",
};

std::string generate(Rng& rng) {
  std::string text;
  const size_t pieces = rng.below(40);
  for (size_t i = 0; i < pieces; i++) text += kFragments[rng.below(std::size(kFragments))];
  return text;
}

// A boundary at or before `at` that does not split a UTF-8 sequence.
size_t char_boundary(const std::string& text, size_t at) {
  while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) at--;
  return at;
}

TEST(ParserRoundTrip, GeneratedInputsReadBackInEveryEntryPoint) {
  Rng rng(0x5eed1234abcdULL);
  const Entry entries[] = {Entry::Markup, Entry::Code, Entry::Math};
  for (int round = 0; round < 3000; round++) {
    const std::string text = generate(rng);
    for (Entry entry : entries) {
      SyntaxNode root = parser_test::parse_as(entry, text);
      if (root.full_text().view() != text || root.len() != text.size() || !parser_test::lengths_consistent(root)) {
        ADD_FAILURE() << parser_test::entry_name(entry) << " lost text for input: \"" << text << "\"";
        return;
      }
    }
  }
}

TEST(ParserRoundTrip, ReparseEntriesYieldTheirRange) {
  Rng rng(0xfeedbeef42ULL);
  for (int round = 0; round < 3000; round++) {
    const std::string text = generate(rng);
    if (text.empty()) continue;
    size_t a = char_boundary(text, rng.below(text.size() + 1));
    size_t b = char_boundary(text, rng.below(text.size() + 1));
    if (a > b) std::swap(a, b);

    if (auto block = parse_block_alone(text, {a, b})) {
      EXPECT_EQ(block->full_text().view(), std::string_view(text).substr(a, b - a)) << text;
      EXPECT_TRUE(block->kind() == SyntaxKind::CodeBlock || block->kind() == SyntaxKind::ContentBlock);
    }
    bool at_start = rng.below(2) == 0;
    size_t nesting = rng.below(3);
    if (auto nodes = parse_markup_run(text, {a, b}, at_start, nesting, rng.below(2) == 0)) {
      std::string joined;
      for (const SyntaxNode& n : *nodes) {
        EXPECT_TRUE(parser_test::lengths_consistent(n));
        joined += n.full_text().view();
      }
      EXPECT_EQ(joined, std::string_view(text).substr(a, b - a)) << text;
    }
  }
}

}  // namespace parser_roundtrip_test
}  // namespace runel
