/*
 * Pins how markup source is cut into tokens. Tables pair a source text with the kinds and texts of
 * the tokens it must yield, in order and with white space included, and go to the shared checker
 * with the mode fixed to markup. Error messages are checked apart: that test lexes each text
 * itself and looks only at the first token and the problem attached to it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lexer_test_util.h"
#include "runel/syntax/lexer.h"

namespace runel::lexer_test {
namespace lexer_markup_test {

using K = SyntaxKind;

void check_markup(const std::vector<TokenCase>& cases) { check_tokens(LexMode::Markup, cases); }

// A lone space stays in the run when a letter follows, so "Hello world, again" is one token, while
// two spaces or a space before a comma become Space. A run also ends where another token can
// begin: "a//b" breaks before the comment, but "a/b-c.d" and "me@ x" stay whole because nothing
// starts there.
TEST(MarkupLexerTest, TextRuns) {
  check_markup({
      {"Hello world, again", {{K::Text, "Hello world, again"}}},
      {"Hello  world", {{K::Text, "Hello"}, {K::Space, "  "}, {K::Text, "world"}}},
      {"a ,", {{K::Text, "a"}, {K::Space, " "}, {K::Text, ","}}},
      {"a \xC3\xA9t\xC3\xA9 \xC2\xBD", {{K::Text, "a \xC3\xA9t\xC3\xA9 \xC2\xBD"}}},
      {"a/b-c.d", {{K::Text, "a/b-c.d"}}},
      {"a//b", {{K::Text, "a"}, {K::LineComment, "//b"}}},
      {"a-?", {{K::Text, "a"}, {K::Shorthand, "-?"}}},
      {"a...", {{K::Text, "a"}, {K::Shorthand, "..."}}},
      {"ha http://x", {{K::Text, "ha "}, {K::Link, "http://x"}}},
      {"ahttp://x", {{K::Text, "a"}, {K::Link, "http://x"}}},
      {"me@x", {{K::Text, "me"}, {K::RefMarker, "@x"}}},
      {"me@ x", {{K::Text, "me@ x"}}},
      {"a=b+c", {{K::Text, "a=b+c"}}},
      {"a <b", {{K::Text, "a"}, {K::Space, " "}, {K::Error, "<b"}}},
  });
}

// The bytes that text runs are scanned past or stopped at, many at a time, at every offset from
// the run's start and with the text ending right behind them: white space beyond ASCII stops a
// run (0xC2, 0xE1 to 0xE3 lead it), other characters and malformed bytes do not, "h" before "t"
// and a space before anything but a letter or digit are looked at again.
TEST(MarkupLexerTest, TextRunEdgeBytesAtEveryOffset) {
  using namespace std::string_literals;
  // Each row and its first expected token must begin with "ab", which the loop below replaces.
  // No-break space, U+1680 and U+3000 stop the run but open another Text token, whereas U+0085 and
  // U+2028 become Space. Literals are split before "cd" because a hex escape would swallow c and d
  // as digits, and the s suffix keeps what follows the zero byte.
  const std::vector<TokenCase> cases = {
      {"ab cd", {{K::Text, "ab cd"}}},
      {"ab *", {{K::Text, "ab"}, {K::Space, " "}, {K::Star, "*"}}},
      {"ab ,", {{K::Text, "ab"}, {K::Space, " "}, {K::Text, ","}}},
      {"ab  cd", {{K::Text, "ab"}, {K::Space, "  "}, {K::Text, "cd"}}},
      {"ab ", {{K::Text, "ab"}, {K::Space, " "}}},
      {"ab \xC3\xA9", {{K::Text, "ab \xC3\xA9"}}},
      {"ab\tcd", {{K::Text, "ab"}, {K::Space, "\t"}, {K::Text, "cd"}}},
      {"ab\r\ncd", {{K::Text, "ab"}, {K::Space, "\r\n"}, {K::Text, "cd"}}},
      {"ab\rcd", {{K::Text, "ab"}, {K::Space, "\r"}, {K::Text, "cd"}}},
      {"ab\ncd", {{K::Text, "ab"}, {K::Space, "\n"}, {K::Text, "cd"}}},
      {"ab\0cd"s, {{K::Text, "ab\0cd"s}}},
      {"ab\x7F""cd", {{K::Text, "ab\x7F""cd"}}},
      {"abh", {{K::Text, "abh"}}},
      {"abht", {{K::Text, "abht"}}},
      {"abhtml", {{K::Text, "abhtml"}}},
      {"abhttp://x", {{K::Text, "ab"}, {K::Link, "http://x"}}},
      {"ab\xC3\xA9""cd", {{K::Text, "ab\xC3\xA9""cd"}}},
      {"ab\xE2\x80\x94""cd", {{K::Text, "ab\xE2\x80\x94""cd"}}},
      {"ab\xE4\xB8\xAD""cd", {{K::Text, "ab\xE4\xB8\xAD""cd"}}},
      {"ab\xF0\x9F\x98\x80""cd", {{K::Text, "ab\xF0\x9F\x98\x80""cd"}}},
      {"ab\xC2\xA9""cd", {{K::Text, "ab\xC2\xA9""cd"}}},
      {"ab\xC2\xA0""cd", {{K::Text, "ab"}, {K::Text, "\xC2\xA0""cd"}}},
      {"ab\xE1\x9A\x80""cd", {{K::Text, "ab"}, {K::Text, "\xE1\x9A\x80""cd"}}},
      {"ab\xE3\x80\x80""cd", {{K::Text, "ab"}, {K::Text, "\xE3\x80\x80""cd"}}},
      {"ab\xC2\x85""cd", {{K::Text, "ab"}, {K::Space, "\xC2\x85"}, {K::Text, "cd"}}},
      {"ab\xE2\x80\xA8""cd", {{K::Text, "ab"}, {K::Space, "\xE2\x80\xA8"}, {K::Text, "cd"}}},
      {"ab\x80""cd", {{K::Text, "ab\x80""cd"}}},
      {"ab\xC2", {{K::Text, "ab\xC2"}}},
      {"ab\xC2 cd", {{K::Text, "ab\xC2 cd"}}},
      {"ab\xE2\x80", {{K::Text, "ab\xE2\x80"}}},
      {"ab\xE2\x80""cd", {{K::Text, "ab\xE2\x80""cd"}}},
  };
  for (const TokenCase& c : cases) {
    // What follows "ab" thus starts 2 to 42 bytes into the text, which covers every position
    // within a block of 16 or 32 bytes.
    for (size_t pad = 0; pad <= 40; pad++) {
      TokenCase padded = c;
      const std::string prefix = "ab" + std::string(pad, 'q');
      padded.text = prefix + c.text.substr(2);
      // The padding lies inside the first run, so only that token's text grows: at pad 3 "ab *"
      // becomes "abqqq *" with "abqqq" first, and Space and Star stay as they are.
      padded.expected[0].text = prefix + c.expected[0].text.substr(2);
      check_markup({padded});
    }
  }
}

// A star or underscore between two Latin letters or digits is text, yet it still ends the run
// before it: "a*b*" gives "a", "*b" and then a real Star. Between Han characters, which are
// written without spaces, it remains a delimiter.
TEST(MarkupLexerTest, StrongAndEmphasisDelimiters) {
  check_markup({
      {"a*b*", {{K::Text, "a"}, {K::Text, "*b"}, {K::Star, "*"}}},
      {"*a*", {{K::Star, "*"}, {K::Text, "a"}, {K::Star, "*"}}},
      {"\xE6\xBC\xA2*\xE5\xAD\x97*",
       {{K::Text, "\xE6\xBC\xA2"}, {K::Star, "*"}, {K::Text, "\xE5\xAD\x97"}, {K::Star, "*"}}},
      {"snake_case_", {{K::Text, "snake"}, {K::Text, "_case"}, {K::Underscore, "_"}}},
      {"_x_ 1*2", {{K::Underscore, "_"}, {K::Text, "x"}, {K::Underscore, "_"}, {K::Space, " "}, {K::Text, "1"},
                   {K::Text, "*2"}}},
      {"a *b", {{K::Text, "a"}, {K::Space, " "}, {K::Star, "*"}, {K::Text, "b"}}},
  });
}

// List, heading, enum and term markers need white space, the end or, as in "-// c", a comment
// behind them; otherwise the same characters are text, as in "-x" or "==x". A dash before a digit
// is a Shorthand by itself. An enum number must fit in 64 bits: 18446744073709551615 is the
// largest that does, and one more turns the whole into text.
TEST(MarkupLexerTest, ShorthandsAndMarkers) {
  check_markup({
      {"--- -- -? -1 ...",
       {{K::Shorthand, "---"}, {K::Space, " "}, {K::Shorthand, "--"}, {K::Space, " "}, {K::Shorthand, "-?"},
        {K::Space, " "}, {K::Shorthand, "-"}, {K::Text, "1"}, {K::Space, " "}, {K::Shorthand, "..."}}},
      {"~", {{K::Shorthand, "~"}}},
      {"- item", {{K::ListMarker, "-"}, {K::Space, " "}, {K::Text, "item"}}},
      {"-", {{K::ListMarker, "-"}}},
      {"-// c", {{K::ListMarker, "-"}, {K::LineComment, "// c"}}},
      {"-x", {{K::Text, "-x"}}},
      {"== Title", {{K::HeadingMarker, "=="}, {K::Space, " "}, {K::Text, "Title"}}},
      {"==x", {{K::Text, "==x"}}},
      {"=", {{K::HeadingMarker, "="}}},
      {"12. x", {{K::EnumMarker, "12."}, {K::Space, " "}, {K::Text, "x"}}},
      {"12.", {{K::EnumMarker, "12."}}},
      {"12.x", {{K::Text, "12.x"}}},
      {"12)", {{K::Text, "12)"}}},
      {"12 x", {{K::Text, "12 x"}}},
      {"18446744073709551615. x", {{K::EnumMarker, "18446744073709551615."}, {K::Space, " "}, {K::Text, "x"}}},
      {"18446744073709551616. x", {{K::Text, "18446744073709551616. x"}}},
      {"+ a", {{K::EnumMarker, "+"}, {K::Space, " "}, {K::Text, "a"}}},
      {"+a", {{K::Text, "+a"}}},
      {"/ term: desc",
       {{K::TermMarker, "/"}, {K::Space, " "}, {K::Text, "term"}, {K::Colon, ":"}, {K::Space, " "},
        {K::Text, "desc"}}},
      {"#$[]\"':", {{K::Hash, "#"}, {K::Dollar, "$"}, {K::LeftBracket, "["}, {K::RightBracket, "]"},
                    {K::SmartQuote, "\""}, {K::SmartQuote, "'"}, {K::Colon, ":"}}},
  });
}

TEST(MarkupLexerTest, EscapesAndLineBreaks) {
  check_markup({
      {"\\#", {{K::Escape, "\\#"}}},
      {"\\\xC3\xA9x", {{K::Escape, "\\\xC3\xA9"}, {K::Text, "x"}}},
      {"\\\nx", {{K::Linebreak, "\\"}, {K::Space, "\n"}, {K::Text, "x"}}},
      {"\\", {{K::Linebreak, "\\"}}},
      {"\\u{1F600}", {{K::Escape, "\\u{1F600}"}}},
      {"\\u{00000041}", {{K::Escape, "\\u{00000041}"}}},
      {"\\u", {{K::Escape, "\\u"}}},
  });
}

TEST(MarkupLexerTest, Errors) {
  struct ErrorCase {
    std::string text;
    std::string token;  // the error token's text; the rest follows as other tokens
    std::string message;
  };
  const ErrorCase cases[] = {
      {"\\u{D800}", "\\u{D800}", "invalid Unicode codepoint: D800"},
      {"\\u{}", "\\u{}", "invalid Unicode codepoint: "},
      {"\\u{110000}", "\\u{110000}", "invalid Unicode codepoint: 110000"},
      {"\\u{100000000}", "\\u{100000000}", "invalid Unicode codepoint: 100000000"},
      {"\\u{g}", "\\u{g}", "invalid Unicode codepoint: g"},
      {"\\u{12", "\\u{12", "unclosed Unicode escape sequence"},
      {"\\u{12 }", "\\u{12", "unclosed Unicode escape sequence"},
      {"http://a/(b c", "http://a/(b", "automatic links cannot contain unbalanced brackets, use the `link` function instead"},
      {"<intro", "<intro", "unclosed label"},
      {"<a b>", "<a", "unclosed label"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.text);
    auto tokens = lex_nodes(c.text, LexMode::Markup);
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens[0].first, K::Error);
    EXPECT_EQ(tokens[0].second.leaf_text(), c.token);
    // The nullopt and the empty list also require that the error carries no range of its own and
    // no further notes.
    EXPECT_EQ(error_of(tokens[0].second), (Problem{c.message, std::nullopt, {}}));
  }
}

// A link keeps a closing bracket that it opened itself but gives up a final dot, so "a_(b)."
// leaves "." as text. References likewise drop trailing dots and colons: "@a.b::" yields "@a.b"
// and two Colon tokens. "<" opens a label only when a name follows.
TEST(MarkupLexerTest, LinksLabelsAndReferences) {
  check_markup({
      {"http://example.org/a_(b).", {{K::Link, "http://example.org/a_(b)"}, {K::Text, "."}}},
      {"https://x.y/z?q=1&r=[2]", {{K::Link, "https://x.y/z?q=1&r=[2]"}}},
      {"http:// x", {{K::Link, "http://"}, {K::Space, " "}, {K::Text, "x"}}},
      {"http:/x", {{K::Text, "http"}, {K::Colon, ":"}, {K::Text, "/x"}}},
      {"<intro>", {{K::Label, "<intro>"}}},
      {"<sec:a.b-c_d>", {{K::Label, "<sec:a.b-c_d>"}}},
      {"< x", {{K::Text, "< x"}}},
      {"<>", {{K::Text, "<"}, {K::Text, ">"}}},
      {"@fig:a.", {{K::RefMarker, "@fig:a"}, {K::Text, "."}}},
      {"@a.b:: x", {{K::RefMarker, "@a.b"}, {K::Colon, ":"}, {K::Colon, ":"}, {K::Space, " "}, {K::Text, "x"}}},
      {"@_x", {{K::RefMarker, "@_x"}}},
      {"@ x", {{K::Text, "@ x"}}},
  });
}

}  // namespace lexer_markup_test
}  // namespace runel::lexer_test
