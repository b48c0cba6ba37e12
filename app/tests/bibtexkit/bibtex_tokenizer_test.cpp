/*
 * Checks how text is cut into tokens and which kind each piece gets, a kind that depends on where
 * the piece stands as well as on its characters. A table pairs inputs with their full token lists,
 * and expectCovers first proves that the tokens rebuild the input without gaps. Further tests hold
 * the kinds to their names and order, and feed very long inputs that would stall a tokenizer that
 * scans the same text again and again.
 */
#include "bibtexkit/bibtex_tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using T = BibTeXToken;

struct TokenCase {
  const char* input;
  std::vector<std::pair<const char*, BibTeXToken>> tokens;  // text and kind; empty text: any
};

// Writes the tokens on one line for failure messages, such as operator«=» for an equals sign, so a
// wrong split can be read at once.
std::string describe(const QList<BibTeXTokenInfo>& tokens) {
  std::string out;
  for (const BibTeXTokenInfo& info : tokens)
    out += BibTeXTokens::rawValue(info.token).toStdString() + "«" + info.text.toStdString() + "» ";
  return out;
}

// The tokens join to the input, each non-empty, with ranges that meet.
void expectCovers(const QString& input, const QList<BibTeXTokenInfo>& tokens) {
  QString joined;
  qsizetype at = 0;
  for (const BibTeXTokenInfo& info : tokens) {
    // An empty token would pass the range checks below without moving on.
    ASSERT_FALSE(info.text.isEmpty());
    ASSERT_EQ(info.range.lowerBound, at);
    // Ranges are half-open and count UTF-16 units, as QString::size does, not characters.
    ASSERT_EQ(info.range.upperBound - info.range.lowerBound, info.text.size());
    ASSERT_EQ(input.mid(at, info.text.size()), info.text);
    at = info.range.upperBound;
    joined += info.text;
  }
  // Tokens that stop short pass the checks in the loop; only the joined text shows that the tail
  // is missing.
  EXPECT_EQ(joined, input);
}

TEST(BibTeXTokenizer, KindsOfTokens) {
  // The same characters change kind with their place. After "=" 2020 is one number, but 12 inside
  // a value's braces, or where a key is due, becomes two text tokens of one digit. \'e is an
  // accent in the open and text within a value's braces. A bare word after "=" is a constant,
  // month name or not. A single $ does not close a $$ formula, and a formula without its end runs
  // on to the end of the input.
  const TokenCase cases[] = {
      {"@article{smith2020, title = {A Study}, year = 2020}",
       {{"@article", T::entryType}, {"{", T::punctuation}, {"smith2020", T::citationKey}, {",", T::punctuation},
        {" ", T::whitespace}, {"title", T::fieldName}, {" ", T::whitespace}, {"=", T::operator_},
        {" ", T::whitespace}, {"{", T::punctuation}, {"A", T::text}, {" ", T::whitespace}, {"Study", T::text},
        {"}", T::punctuation}, {",", T::punctuation}, {" ", T::whitespace}, {"year", T::fieldName},
        {" ", T::whitespace}, {"=", T::operator_}, {" ", T::whitespace}, {"2020", T::number}, {"}", T::punctuation}}},
      {"@STRING{acm = \"ACM \\\" Press\"}",
       {{"@STRING", T::special}, {"{", T::punctuation}, {"acm", T::citationKey}, {" ", T::whitespace},
        {"=", T::operator_}, {" ", T::whitespace}, {"\"ACM \\\" Press\"", T::string}, {"}", T::punctuation}}},
      {"month = jan", {{"month", T::fieldName}, {" ", T::whitespace}, {"=", T::operator_}, {" ", T::whitespace}, {"jan", T::constant}}},
      {"month = foo", {{"month", T::fieldName}, {" ", T::whitespace}, {"=", T::operator_}, {" ", T::whitespace}, {"foo", T::constant}}},
      {"Jan word", {{"Jan", T::constant}, {" ", T::whitespace}, {"word", T::text}}},
      // An unescaped quote inside braces within a quoted value ends the string.
      {"\"a {b\" c}", {{"\"a {b\"", T::string}, {" ", T::whitespace}, {"c", T::text}, {"}", T::punctuation}}},
      {"x = {\\'e \\& \\emph 12 \"q\"}",
       {{"x", T::fieldName}, {" ", T::whitespace}, {"=", T::operator_}, {" ", T::whitespace}, {"{", T::punctuation},
        {"\\'e", T::text}, {" ", T::whitespace}, {"\\&", T::text}, {" ", T::whitespace}, {"\\emph", T::text},
        {" ", T::whitespace}, {"1", T::text}, {"2", T::text}, {" ", T::whitespace}, {"\"q\"", T::string},
        {"}", T::punctuation}}},
      {"@misc{12ab,", {{"@misc", T::entryType}, {"{", T::punctuation}, {"1", T::text}, {"2", T::text},
                       {"ab", T::citationKey}, {",", T::punctuation}}},
      {"\\begin{itemize} \\end", {{"\\begin{itemize}", T::environment}, {" ", T::whitespace}, {"\\end", T::environment}}},
      {"\\\\\\,", {{"\\\\", T::specialChar}, {"\\", T::command}, {",", T::punctuation}}},
      {"\\'e\\v{s}\\c c\\textbf*", {{"\\'e", T::accent}, {"\\v{s}", T::accent}, {"\\c", T::accent}, {" ", T::whitespace},
                                   {"c", T::text}, {"\\textbf*", T::command}}},
      {"$$x$y$$ $a\\$b$ $x", {{"$$x$y$$", T::math}, {" ", T::whitespace}, {"$a\\$b$", T::math}, {" ", T::whitespace},
                              {"$x", T::math}}},
      {"$", {{"$", T::math}}},
      {"\\", {{"\\", T::command}}},
      {"% note\r\n@x", {{"% note", T::comment}, {"\r\n", T::whitespace}, {"@x", T::entryType}}},
      {"@Comment{x}", {{"@Comment", T::special}, {"{", T::punctuation}, {"x", T::citationKey}, {"}", T::punctuation}}},
      // More closing than opening braces leave the depth at 0: the number after "=" is a number.
      {"}}} a = 1", {{"}", T::punctuation}, {"}", T::punctuation}, {"}", T::punctuation}, {" ", T::whitespace},
                     {"a", T::fieldName}, {" ", T::whitespace}, {"=", T::operator_}, {" ", T::whitespace}, {"1", T::number}}},
      {"a = x # {y} ~", {{"a", T::fieldName}, {" ", T::whitespace}, {"=", T::operator_}, {" ", T::whitespace},
                         {"x", T::constant}, {" ", T::whitespace}, {"#", T::operator_}, {" ", T::whitespace},
                         {"{", T::punctuation}, {"y", T::text}, {"}", T::punctuation}, {" ", T::whitespace}, {"~", T::text}}},
      // é as e and a combining accent is one letter; a CR LF one white-space character.
      {"e\u0301x\r\n", {{"e\u0301x", T::text}, {"\r\n", T::whitespace}}},
  };
  // One tokenizer serves all the cases, so depth or position left over from one input would spoil
  // the next.
  BibTeXTokenizer tokenizer;
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.input);
    const QString input = QString::fromUtf8(c.input);
    QList<BibTeXTokenInfo> tokens = tokenizer.tokenize(input);
    expectCovers(input, tokens);
    // ASSERT, because the loop indexes both lists by the expected number. The size is cast as Qt's
    // sizes are signed and the vector's are not.
    ASSERT_EQ(tokens.size(), qsizetype(c.tokens.size())) << describe(tokens);
    for (size_t i = 0; i < c.tokens.size(); ++i) {
      EXPECT_EQ(tokens[qsizetype(i)].text, QString::fromUtf8(c.tokens[i].first)) << i;
      EXPECT_EQ(tokens[qsizetype(i)].token, c.tokens[i].second) << i << " " << describe(tokens);
    }
  }
  EXPECT_TRUE(tokenizer.tokenize(QString()).isEmpty());
  // The pairs hold text and kind only, without the ranges.
  auto pairs = tokenizer.tokenizePairs(QStringLiteral("@a"));
  ASSERT_EQ(pairs.size(), 1);
  EXPECT_EQ(pairs[0], std::make_pair(QStringLiteral("@a"), T::entryType));
}

TEST(BibTeXTokenizer, KindsHaveNamesInOrder) {
  const auto& all = BibTeXTokens::allCases();
  ASSERT_EQ(all.size(), 17u);
  EXPECT_EQ(all.front(), T::entryType);
  EXPECT_EQ(all.back(), T::text);
  // Each raw name must lead back to its own kind, which also rules out two kinds sharing a name.
  for (BibTeXToken token : all) EXPECT_EQ(BibTeXTokens::fromRawValue(BibTeXTokens::rawValue(token)), token);
  // The enumerator ends in an underscore because operator is a C++ keyword; the raw name does not
  // carry it.
  EXPECT_EQ(BibTeXTokens::rawValue(T::operator_), QStringLiteral("operator"));
  EXPECT_EQ(BibTeXTokens::description(T::special), QStringLiteral("Special Directive"));
  EXPECT_EQ(BibTeXTokens::description(T::command), QStringLiteral("LaTeX Command"));
  // Raw names are matched with case, so a capital first letter finds nothing.
  EXPECT_FALSE(BibTeXTokens::fromRawValue(QStringLiteral("EntryType")));
  // A kind hashes as its raw name does, so renaming one changes its hash.
  EXPECT_EQ(qHash(T::math), qHash(QStringLiteral("math")));
}

// No time is measured here: work that grows with the square of 10,000,000 characters would show as
// a test that does not finish.
TEST(BibTeXTokenizer, PathologicalInputIsLinear) {
  BibTeXTokenizer tokenizer;
  const QString backslashes(10'000'000, u'\\');
  QList<BibTeXTokenInfo> tokens = tokenizer.tokenize(backslashes);
  // Two backslashes make one special character, so 10,000,000 of them give half as many tokens.
  ASSERT_EQ(tokens.size(), 5'000'000);
  EXPECT_EQ(tokens[0].token, T::specialChar);
  const QString dollars(10'000'000, u'$');
  tokens = tokenizer.tokenize(dollars);
  // The first two dollars open a formula and the next two close it, empty, so four go into each
  // token.
  EXPECT_EQ(tokens.size(), 2'500'000);  // «$$$$» each
  const QString nested = QStringLiteral("a = ") + QString(100'000, u'{') + QString(100'000, u'}');
  tokens = tokenizer.tokenize(nested);
  // The 4 are "a", a space, "=" and a space; after them each brace is a token of its own.
  EXPECT_EQ(tokens.size(), 4 + 200'000);
  // None of these openers finds its closer, so the token takes in the rest of the input, all
  // 1,000,000 letters, instead of falling back to smaller pieces.
  for (const char* open : {"\"", "$", "$$", "\\v{", "\\begin{"}) {
    SCOPED_TRACE(open);
    const QString unterminated = QString::fromUtf8(open) + QString(1'000'000, u'x');
    tokens = tokenizer.tokenize(unterminated);
    ASSERT_EQ(tokens.size(), 1);
  }
}

}  // namespace
