/*
 * Checks the tokens the lexer yields in code mode: punctuation, names, keywords, numbers and
 * errors. Most tests are tables of a text and the complete list of tokens expected from it. Error
 * tables instead pick one token by index and compare its text, message and hints. A few tests step
 * a lexer by hand, because they switch its mode between two tokens or alter an error node it has
 * returned.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lexer_test_util.h"
#include "runel/syntax/lexer.h"

namespace runel::lexer_test {
namespace lexer_code_test {

using K = SyntaxKind;

void check_code(const std::vector<TokenCase>& cases) { check_tokens(LexMode::Code, cases); }

struct ErrorCase {
  std::string text;
  LexMode mode;
  // Counts every token, spaces included: in "a && b" the error comes after the name and the space,
  // so its index is 2.
  size_t index;       // of the error token
  std::string token;  // its text
  Problem problem;
};

// Compares only the token at the given index; the tokens around it are not checked.
void check_errors(const std::vector<ErrorCase>& cases) {
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.text + " in " + mode_name(c.mode));
    auto tokens = lex_nodes(c.text, c.mode);
    // Guards the indexing below. Being fatal, it also ends the function, so the remaining cases do
    // not run.
    ASSERT_GT(tokens.size(), c.index);
    const auto& [kind, node] = tokens[c.index];
    EXPECT_EQ(kind, K::Error);
    EXPECT_EQ(node.leaf_text(), c.token);
    EXPECT_EQ(error_of(node), c.problem);
  }
}

// Operators take the longest match from the left: "===" is "==" and then "=", and "..." is ".."
// and then ".". The three-byte minus sign gives the same kinds as the hyphen, and the token keeps
// the bytes as written. A "<" starts a label when a name or hyphen follows directly, so a
// comparison is written with a space, as in "a < b".
TEST(CodeLexerTest, PunctuationAndOperators) {
  // The literal for x, minus sign and 1 is split in two because a hex escape takes all hex digits
  // that follow; joined, the 1 would become part of the last escape.
  check_code({
      {"{}[](),;:$", {{K::LeftBrace, "{"}, {K::RightBrace, "}"}, {K::LeftBracket, "["}, {K::RightBracket, "]"},
                      {K::LeftParen, "("}, {K::RightParen, ")"}, {K::Comma, ","}, {K::Semicolon, ";"},
                      {K::Colon, ":"}, {K::Dollar, "$"}}},
      {"+ += - -= * *= / /=", {{K::Plus, "+"}, {K::Space, " "}, {K::PlusEq, "+="}, {K::Space, " "},
                               {K::Minus, "-"}, {K::Space, " "}, {K::HyphEq, "-="}, {K::Space, " "},
                               {K::Star, "*"}, {K::Space, " "}, {K::StarEq, "*="}, {K::Space, " "},
                               {K::Slash, "/"}, {K::Space, " "}, {K::SlashEq, "/="}}},
      {"=>", {{K::Arrow, "=>"}}},
      {"==", {{K::EqEq, "=="}}},
      {"===", {{K::EqEq, "=="}, {K::Eq, "="}}},
      {"!=", {{K::ExclEq, "!="}}},
      {"<=>=", {{K::LtEq, "<="}, {K::GtEq, ">="}}},
      {"a < b", {{K::Ident, "a"}, {K::Space, " "}, {K::Lt, "<"}, {K::Space, " "}, {K::Ident, "b"}}},
      {"a<=b", {{K::Ident, "a"}, {K::LtEq, "<="}, {K::Ident, "b"}}},
      {"a>b", {{K::Ident, "a"}, {K::Gt, ">"}, {K::Ident, "b"}}},
      {"...", {{K::Dots, ".."}, {K::Dot, "."}}},
      {"x\xE2\x88\x92" "1", {{K::Ident, "x"}, {K::Minus, "\xE2\x88\x92"}, {K::Int, "1"}}},
      {"\xE2\x88\x92=", {{K::HyphEq, "\xE2\x88\x92="}}},
      {"<sec>", {{K::Label, "<sec>"}}},
      {"<-x>", {{K::Label, "<-x>"}}},
  });
}

// A hyphen inside a name belongs to it, so "a-b" and "let-x" are single identifiers and
// subtraction needs spaces. After a single dot a keyword is an ordinary name, as in "x.if", but
// after ".." it is a keyword again, as in "1..in".
TEST(CodeLexerTest, IdentifiersAndKeywords) {
  check_code({
      {"a-b", {{K::Ident, "a-b"}}},
      {"a - b", {{K::Ident, "a"}, {K::Space, " "}, {K::Minus, "-"}, {K::Space, " "}, {K::Ident, "b"}}},
      {"x.if", {{K::Ident, "x"}, {K::Dot, "."}, {K::Ident, "if"}}},
      {"1..in", {{K::Int, "1"}, {K::Dots, ".."}, {K::In, "in"}}},
      {"_", {{K::Underscore, "_"}}},
      {"x._", {{K::Ident, "x"}, {K::Dot, "."}, {K::Underscore, "_"}}},
      {"_x", {{K::Ident, "_x"}}},
      {"true false none auto", {{K::Bool, "true"}, {K::Space, " "}, {K::Bool, "false"}, {K::Space, " "},
                                {K::None, "none"}, {K::Space, " "}, {K::Auto, "auto"}}},
      {"not and or let set show context if else for in while break continue return import include as",
       {{K::Not, "not"},         {K::Space, " "}, {K::And, "and"},       {K::Space, " "}, {K::Or, "or"},
        {K::Space, " "},         {K::Let, "let"}, {K::Space, " "},       {K::Set, "set"}, {K::Space, " "},
        {K::Show, "show"},       {K::Space, " "}, {K::Context, "context"}, {K::Space, " "}, {K::If, "if"},
        {K::Space, " "},         {K::Else, "else"}, {K::Space, " "},     {K::For, "for"}, {K::Space, " "},
        {K::In, "in"},           {K::Space, " "}, {K::While, "while"},   {K::Space, " "}, {K::Break, "break"},
        {K::Space, " "},         {K::Continue, "continue"}, {K::Space, " "}, {K::Return, "return"},
        {K::Space, " "},         {K::Import, "import"}, {K::Space, " "}, {K::Include, "include"},
        {K::Space, " "},         {K::As, "as"}}},
      {"letter", {{K::Ident, "letter"}}},
      {"let-x", {{K::Ident, "let-x"}}},
      {"\xC3\xA9mile", {{K::Ident, "\xC3\xA9mile"}}},
  });
}

// Keywords are looked up by first letter, last letter and length; names that share all three
// with a keyword must still be names, at the end of the text and before more of it.
TEST(CodeLexerTest, NamesShapedLikeKeywords) {
  // For example, "lot" has the first letter, last letter and length of "let", and "complete" those
  // of "continue".
  for (const char* name : {"lot", "sat", "fur", "nut", "aid", "alto", "brook", "conduct", "complete", "edge", "force",
                           "imagine", "insist", "nice", "region", "stow", "tree", "whale"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(lex_all(name, LexMode::Code), (std::vector<Tok>{{K::Ident, name}}));
    EXPECT_EQ(lex_all(std::string(name) + "        ", LexMode::Code),
              (std::vector<Tok>{{K::Ident, name}, {K::Space, "        "}}));
  }
}

TEST(CodeLexerTest, KeywordAfterAtIsAName) {
  // "@" is not valid in code, but a name right behind it is never a keyword.
  EXPECT_EQ(lex_all("@if", LexMode::Code), (std::vector<Tok>{{K::Error, "@"}, {K::Ident, "if"}}));
}

TEST(CodeLexerTest, InvalidCharacters) {
  // Expected where a hash stands directly before the bad character. A hash after a space, as in "{
  // # }", gets the hints about already being in code mode.
  const std::vector<HintOf> hash_hints = {{"the preceding hash is causing this to parse in code mode"},
                                          {"try escaping the preceding hash: `\\#`"}};
  // "&&" is one error token in "a && b", but right after a hash only the first "&" is taken, and
  // the hash hints replace the one about `and`.
  check_errors({
      {"a && b", LexMode::Code, 2, "&&",
       {"`&&` is not valid in code", std::nullopt, {{"in Runel, `and` is used for logical AND"}}}},
      {"a || b", LexMode::Code, 2, "||",
       {"`||` is not valid in code", std::nullopt, {{"in Runel, `or` is used for logical OR"}}}},
      {"a ~= b", LexMode::Code, 2, "~=",
       {"`~=` is not valid in code", std::nullopt, {{"in Runel, `!=` is used for not-equal"}}}},
      {"a & b", LexMode::Code, 2, "&", {"the character `&` is not valid in code", std::nullopt, {}}},
      {"~", LexMode::Code, 0, "~", {"the character `~` is not valid in code", std::nullopt, {}}},
      {"\xC2\xA7", LexMode::Code, 0, "\xC2\xA7", {"the character `\xC2\xA7` is not valid in code", std::nullopt, {}}},
      {"\\", LexMode::Code, 0, "\\", {"the character `\\` is not valid in code", std::nullopt, {}}},
      {"!x", LexMode::Code, 0, "!",
       {"the character `!` is not valid in code",
        std::nullopt,
        {{"in Runel, `not` is used for negation"}, {"or did you mean to write `!=` for not-equal?"}}}},
      {"{ # }", LexMode::Code, 2, "#",
       {"the character `#` is not valid in code", std::nullopt,
        {{"you are already in code mode"}, {"try removing the `#`"}}}},
      // A hash typed in markup switched to code; the parser lexes the next character there.
      {"#@", LexMode::Code, 1, "@", {"the character `@` is not valid in code", std::nullopt, hash_hints}},
      {"##", LexMode::Code, 1, "#", {"the character `#` is not valid in code", std::nullopt, hash_hints}},
      {"#&&", LexMode::Code, 1, "&", {"the character `&` is not valid in code", std::nullopt, hash_hints}},
      {"a<b", LexMode::Code, 1, "<b", {"unclosed label", std::nullopt, {}}},
  });
  // The error covers just the "!", so the name after it is still lexed.
  EXPECT_EQ(lex_all("!x", LexMode::Code), (std::vector<Tok>{{K::Error, "!"}, {K::Ident, "x"}}));
}

TEST(CodeLexerTest, HashInMarkupThenCode) {
  Lexer lexer("#@", LexMode::Markup);
  EXPECT_EQ(lexer.next().first, K::Hash);
  // Only the mode changes. The lexer stays behind the hash and can still look back at it, which is
  // where the two hints come from.
  lexer.set_mode(LexMode::Code);
  auto [kind, node] = lexer.next();
  EXPECT_EQ(kind, K::Error);
  EXPECT_EQ(error_of(node).hints.size(), 2u);
}

// Every "#" error in code is one shared node: changing the one handed out leaves the next alone.
TEST(CodeLexerTest, HashErrorsAreIndependent) {
  Lexer lexer("# #", LexMode::Code);
  auto [kind, first] = lexer.next();
  ASSERT_EQ(kind, K::Error);
  first.hint("a third hint");
  // Steps over the space between the two hashes.
  lexer.next();
  auto [again, second] = lexer.next();
  ASSERT_EQ(again, K::Error);
  EXPECT_EQ(error_of(second), (Problem{"the character `#` is not valid in code", std::nullopt,
                                       {{"you are already in code mode"}, {"try removing the `#`"}}}));
  EXPECT_EQ(error_of(first).hints.size(), 3u);
}

// A dot joins the number only if no second dot or name follows: "12." is a float, but "1..5" is a
// range and "1.e5" a field named e5, not an exponent. An "e" starts an exponent unless it begins
// the unit em, and "1e2em" has both. Decimal integers end at 9223372036854775807; one more becomes
// a float.
TEST(CodeLexerTest, Numbers) {
  check_code({
      {"12", {{K::Int, "12"}}},
      {"12.5", {{K::Float, "12.5"}}},
      {"12.", {{K::Float, "12."}}},
      {".5", {{K::Float, ".5"}}},
      {"1e3", {{K::Float, "1e3"}}},
      {"1E-3", {{K::Float, "1E-3"}}},
      {"2.5e+2", {{K::Float, "2.5e+2"}}},
      {".5e2", {{K::Float, ".5e2"}}},
      {"9223372036854775807", {{K::Int, "9223372036854775807"}}},
      {"9223372036854775808", {{K::Float, "9223372036854775808"}}},
      {"1..5", {{K::Int, "1"}, {K::Dots, ".."}, {K::Int, "5"}}},
      {"1.max", {{K::Int, "1"}, {K::Dot, "."}, {K::Ident, "max"}}},
      {"1._", {{K::Int, "1"}, {K::Dot, "."}, {K::Underscore, "_"}}},
      {"1.e5", {{K::Int, "1"}, {K::Dot, "."}, {K::Ident, "e5"}}},
      {"1.5.", {{K::Float, "1.5"}, {K::Dot, "."}}},
      {"12pt", {{K::Numeric, "12pt"}}},
      {"1.5em", {{K::Numeric, "1.5em"}}},
      {"2fr", {{K::Numeric, "2fr"}}},
      {"90deg", {{K::Numeric, "90deg"}}},
      {"1rad 2mm 3cm 4in", {{K::Numeric, "1rad"}, {K::Space, " "}, {K::Numeric, "2mm"}, {K::Space, " "},
                            {K::Numeric, "3cm"}, {K::Space, " "}, {K::Numeric, "4in"}}},
      {"50%", {{K::Numeric, "50%"}}},
      {"1em", {{K::Numeric, "1em"}}},
      {"1e2em", {{K::Numeric, "1e2em"}}},
      {"9223372036854775808pt", {{K::Numeric, "9223372036854775808pt"}}},
      {"0b101", {{K::Int, "0b101"}}},
      {"0o17", {{K::Int, "0o17"}}},
      {"0xff", {{K::Int, "0xff"}}},
      {"0xFF", {{K::Int, "0xFF"}}},
      {"0x7fffffffffffffff", {{K::Int, "0x7fffffffffffffff"}}},
      {"0.5", {{K::Float, "0.5"}}},
      {"0b1..2", {{K::Int, "0b1"}, {K::Dots, ".."}, {K::Int, "2"}}},
  });
}

TEST(CodeLexerTest, NumberErrors) {
  // The whole text must be a single error token, so a bad suffix or digit is never split off into
  // a token of its own.
  auto only = [](std::string text, std::string message, std::vector<HintOf> hints = {}) {
    return ErrorCase{text, LexMode::Code, 0, text, {message, std::nullopt, hints}};
  };
  // Suggested decimals are the converted values: 0b10 is 2, 0o17 is 15 and 0xff is 255. A number
  // with two faults reports the number first and the suffix as a hint, as "0b29px" does. Unlike a
  // decimal that is too large, 0x8000000000000000 is an error and does not become a float.
  check_errors({
      only("12px", "invalid number suffix: `px`"),
      only("1pt2", "invalid number suffix: `pt2`"),
      only("1PT", "invalid number suffix: `PT`"),
      only("1e", "invalid floating point number: `1e`"),
      only("1e+", "invalid floating point number: `1e+`"),
      only("1eq", "invalid floating point number: `1e`", {{"invalid number suffix: `q`"}}),
      only("0b12", "invalid binary number: `0b12`"),
      only("0o8", "invalid octal number: `0o8`"),
      only("0x", "expected a hexadecimal number"),
      only("0o", "expected an octal number"),
      only("0b", "expected a binary number"),
      only("0b%", "expected a binary number"),
      only("0bq", "expected a binary number", {{"invalid number suffix: `q`"}}),
      only("0b10pt", "binary numbers cannot have a suffix", {{"try using a decimal number: `2pt`"}}),
      only("0b1px", "binary numbers cannot have a suffix", {{"invalid number suffix: `px`"}}),
      only("0o17deg", "octal numbers cannot have a suffix", {{"try using a decimal number: `15deg`"}}),
      only("0xffpt", "invalid hexadecimal number: `0xffpt`"),
      only("0xff%", "hexadecimal numbers cannot have a suffix", {{"try using a decimal number: `255%`"}}),
      only("0x8000000000000000", "invalid hexadecimal number: `0x8000000000000000`"),
      only("0b29px", "invalid binary number: `0b29`", {{"invalid number suffix: `px`"}}),
  });
}

}  // namespace lexer_code_test
}  // namespace runel::lexer_test
