/*
 * Checks the conversion from LaTeX markup to Unicode and back, the sizes of the tables behind it,
 * and its behaviour on very large input. Both directions use rows of input and expected text,
 * compared after decoding from UTF-8. Markup without a table entry is expected to come through
 * rather than raise an error, so many rows record what is left standing.
 */
#include "bibtexkit/latex_converter.h"

#include <gtest/gtest.h>


namespace {

struct ConvertCase {
  const char* input;
  const char* expected;
};

TEST(LaTeXConverter, ConvertsMarkupAndLeavesTheRest) {
  // Braces go when they hold nothing or a single code point: {é} becomes é, while {xy} stays. For
  // {{x}} the inner pair goes first, which leaves {x} and then x.
  const ConvertCase cases[] = {
      {"", ""},
      {"Schr\\\"{o}dinger", "Schrödinger"},
      {"Schr\\\"odinger", "Schrödinger"},
      {"Schr{\\\"o}dinger", "Schrödinger"},
      {"\\c c", "ç"},
      {"\\c{c}", "ç"},
      {"\\v{s}", "š"},
      {"\\.I", "İ"},
      {"\\u{g}", "ğ"},
      {"\\H{o}\\k{e}\\r{u}\\={a}\\~n\\^w\\`E", "őęůāñŵÈ"},
      // Accents on letters outside their maps stay.
      {"\\'x", "\\'x"},
      {"\\v{q}", "\\vq"},
      {"\\'{\\i}", "\\'ı"},
      // Keys match inside longer names.
      {"\\LaTeX", "ŁaTeX"},
      {"\\label", "łabel"},
      {"\\caption", "∩tion"},
      {"\\cdots", "·s"},
      {"\\etal", "ηl"},
      {"\\rangle", "ångle"},
      {"\\verb", "ěrb"},
      // Greek first: «\kappa» is no «\k» on «a», «\Sigma» no «\S»; math before «\i».
      {"\\kappa \\lambda \\Sigma \\Phi \\omega \\Omega", "κ λ Σ Φ ω Ω"},
      {"\\int \\infty \\in \\leftrightarrow \\leftarrow", "∫ ∞ ∈ ↔ ←"},
      {"1--10", "1–10"},
      {"a---b", "a—b"},
      {"``word''", "“word”"},
      {"`single'", "'single'"},
      {"\\textquoteleft", "'"},
      {"\\textquotedblleft{}x\\textquotedblright", "“x”"},
      {"\\ss{}x", "ßx"},
      {"\\ss x", "ßx"},
      {"\\ssx", "ßx"},
      {"\\SS", "SS"},
      {"\\OE\\O", "ŒØ"},
      {"\\& &", "& &"},
      {"\\textbackslash \\% \\$ \\#\\_", "\\ % $ #_"},
      {"a{}b", "ab"},
      {"{{x}}", "x"},
      {"{xy}", "{xy}"},
      {"{é}", "é"},
      {"{😀}", "😀"},
      {"{{}}", "{}"},
      {"$\\alpha + \\beta$", "$α + β$"},
      {"\\textit{Word}", "\\textit{Word}"},
      {"~ \\unknown {", "~ \\unknown {"},
  };
  for (const ConvertCase& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(LaTeXConverter::convert(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected));
  }
}

TEST(LaTeXConverter, ToLaTeXReplacesCharactersWithTableEntries) {
  // Characters without an entry, such as ≤, the braces and the tilde, pass through as they are.
  const ConvertCase cases[] = {
      {"", ""},
      {"Café & co", "Caf\\'e \\& co"},
      {"Łódź", "\\L\\'od\\'z"},
      {"α≤β", "\\alpha≤\\beta"},
      {"çāżő", "\\c{c}\\={a}\\.{z}\\H{o}"},
      {"ñ ß Ω {~}", "\\~n \\ss \\Omega {~}"},
  };
  for (const ConvertCase& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(LaTeXConverter::toLaTeX(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected));
  }
}

TEST(LaTeXConverter, TablesHaveTheirSizes) {
  // Adding or removing a table entry changes a count, so the numbers here must be updated with the
  // tables.
  LaTeXConverter::TableSizes sizes = LaTeXConverter::tableSizes();
  EXPECT_EQ(sizes.greek, 46);
  EXPECT_EQ(sizes.accents, 13);
  EXPECT_EQ(sizes.accentPairs, 135);
  EXPECT_EQ(sizes.math, 40);
  EXPECT_EQ(sizes.text, 74);
  EXPECT_EQ(sizes.reverse, 195);
}

TEST(LaTeXConverter, UnwrapsManyBraceGroupsInOnePass) {
  // «{a}» repeated: restarting the search at the text's start after each unwrap is quadratic.
  QString text = QStringLiteral("{a}").repeated(300000);
  EXPECT_EQ(LaTeXConverter::convert(text), QString(300000, u'a'));
  // At first just the innermost pair holds a single character. Each removal makes the pair round
  // it match, so this needs 100000 steps from the inside out.
  QString nested = QString(100000, u'{') + u'x' + QString(100000, u'}');
  EXPECT_EQ(LaTeXConverter::convert(nested), QStringLiteral("x"));
  // A lone surrogate is one code point to the pattern, as a pair is.
  const QString lone = QString(u'{') + QChar(0xD800) + u'}' + u'{' + QChar(0xDC00) + u'}';
  // Once the braces are gone the two halves stand side by side and form a valid pair, so each must
  // be unwrapped while still alone.
  EXPECT_EQ(LaTeXConverter::convert(lone), QString(QChar(0xD800)) + QChar(0xDC00));
}

}  // namespace
