/*
 * Runs SearchOptions over tables of queries and texts and compares the ranges it finds and the
 * text it rewrites with values written out by hand. The containing, word and regex modes share the
 * tables, so a pair such as "a.b" shows how they differ. The remaining tests cover the escaping of
 * special characters, the message for a pattern that doesn't compile, the raw names of the modes,
 * and a pattern whose backtracking explodes.
 */
#include "core/search/search_options.h"

#include <gtest/gtest.h>

namespace {

using Mode = SearchMatchMode;

// Turns a whole list into one string, so that a failed comparison prints all ranges at once. No
// ranges give an empty string.
QString rangesText(const QList<TextRange>& ranges) {
  QStringList parts;
  for (const TextRange& range : ranges) parts << QStringLiteral("(%1,%2)").arg(range.location).arg(range.length);
  return parts.join(QLatin1Char(' '));
}

TEST(SearchOptions, FindsRangesInEveryMode) {
  struct Case {
    Mode mode;
    bool caseSensitive;
    QString query;
    QString text;
    QString ranges;
  };
  // The emoji takes two UTF-16 units in a QString, so the x after it is at location 2, not 1.
  const QString emoji = QString::fromUtf8("😀x");
  // An empty query finds nothing in any mode, though an empty regular expression would match
  // everywhere. Hits don't overlap: "aa" in "aaaa" is found at 0 and 2, not at 1. Empty hits of a
  // real pattern do count: "a*" on "baa" matches nothing at 0, "aa" at 1 and nothing again at the
  // end, 3.
  const Case cases[] = {
      {Mode::containing, false, "", "abc", ""},
      {Mode::word, false, "", "abc", ""},
      {Mode::regex, false, "", "abc", ""},
      {Mode::containing, false, "aa", "aaaa", "(0,2) (2,2)"},
      {Mode::containing, false, "Foo", "foo FOO Foo", "(0,3) (4,3) (8,3)"},
      {Mode::containing, true, "Foo", "foo FOO Foo", "(8,3)"},
      {Mode::regex, false, "Foo", "foo FOO", "(0,3) (4,3)"},
      {Mode::word, false, "a.b", "x a.b y", "(2,3)"},
      {Mode::word, false, "a.b", "axb", ""},
      {Mode::word, false, "cat", "concatenate", ""},
      {Mode::word, false, "cat", "a cat!", "(2,3)"},
      {Mode::regex, false, "\\bcat\\b", "concatenate", ""},
      {Mode::regex, false, "(", "(((", ""},
      {Mode::regex, false, "a*", "baa", "(0,0) (1,2) (3,0)"},
      {Mode::regex, false, "^", "ab", "(0,0)"},
      {Mode::containing, false, "x", emoji, "(2,1)"},
      {Mode::regex, false, "x", emoji, "(2,1)"},
      {Mode::containing, false, " b", "a b", "(1,2)"},  // the query is taken as typed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(rawValue(c.mode).toStdString() + " «" + c.query.toStdString() + "» in «" + c.text.toStdString() + "»");
    const SearchOptions options{c.mode, c.caseSensitive};
    EXPECT_EQ(rangesText(options.matchRanges(c.text, c.query)), c.ranges);
  }
}

TEST(SearchOptions, ReplacesWithTemplatesOnlyInRegexMode) {
  struct Case {
    Mode mode;
    QString query;
    QString replacement;
    QString text;
    std::optional<QString> result;
    qsizetype count;
  };
  // Replacing "a*" in "baa" counts the empty hits too: one before the b, one for "aa" and one at
  // the end, which gives "-b--" and a count of 3. In regex mode a backslash keeps the dollar as
  // text.
  const Case cases[] = {
      {Mode::containing, "", "x", "abc", std::nullopt, 0},
      {Mode::word, "", "x", "abc", std::nullopt, 0},
      {Mode::regex, "", "x", "abc", std::nullopt, 0},
      {Mode::regex, "(\\w+)-(\\d+)", "$2-$1", "abc-12", "12-abc", 1},
      {Mode::containing, "abc-12", "$2-$1", "abc-12", "$2-$1", 1},
      {Mode::word, "abc-12", "$2-$1", "x abc-12 y", "x $2-$1 y", 1},
      {Mode::regex, "(", "x", "(((", std::nullopt, 0},
      {Mode::regex, "z+", "x", "abc", std::nullopt, 0},
      {Mode::regex, "a", "\\$1", "aba", "$1b$1", 2},
      {Mode::regex, "(a)", "$9", "aba", std::nullopt, 0},  // a missing group replaces nothing
      {Mode::containing, "aa", "b", "aaaaa", "bba", 2},
      {Mode::containing, "A", "[$0]", "a", "[$0]", 1},
      {Mode::regex, "a*", "-", "baa", "-b--", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(rawValue(c.mode).toStdString() + " «" + c.query.toStdString() + "» in «" + c.text.toStdString() + "»");
    const std::optional<SearchReplacement> replaced = SearchOptions{c.mode, false}.replaceMatches(c.query, c.replacement, c.text);
    // This has to be an ASSERT: the lines below dereference both optionals, which is only valid
    // when both hold a value.
    ASSERT_EQ(replaced.has_value(), c.result.has_value());
    if (!replaced) continue;
    EXPECT_EQ(replaced->text, *c.result);
    EXPECT_EQ(replaced->count, c.count);
  }
}

TEST(SearchOptions, EscapesEverySpecialCharacterOfAWord) {
  const QString query = QStringLiteral("\\^$.|?*+()[]{}/-#");
  // The slash is escaped as well, while - and # pass through unchanged.
  EXPECT_EQ(SearchOptions::escapedPattern(query), QStringLiteral("\\\\\\^\\$\\.\\|\\?\\*\\+\\(\\)\\[\\]\\{\\}\\/-#"));
  // Each escaped character then matches itself.
  const QString text = QStringLiteral("x a+b(c) y");
  EXPECT_EQ(rangesText(SearchOptions{Mode::word, false}.matchRanges(text, QStringLiteral("a+b(c"))), "(2,5)");
}

TEST(SearchOptions, ExplainsAPatternThatDoesNotCompile) {
  const SearchOptions options{Mode::regex, false};
  // The wording is fixed for this one pattern. For "(" any message will do, and a pattern that
  // compiles must give none.
  EXPECT_EQ(options.regexError(QStringLiteral("[a")),
            QStringLiteral("Missing closing bracket in the regular expression at offset 2."));
  EXPECT_TRUE(options.regexError(QStringLiteral("(")).has_value());
  EXPECT_FALSE(options.regexError(QStringLiteral("[a]")).has_value());
}

TEST(SearchOptions, ModesKeepTheirRawValues) {
  for (Mode mode : allSearchMatchModes) EXPECT_EQ(searchMatchModeFromRaw(rawValue(mode)), mode);
  EXPECT_EQ(rawValue(Mode::word), QStringLiteral("word"));
  // The lookup is case-sensitive, and an empty string names no mode.
  EXPECT_FALSE(searchMatchModeFromRaw(u"Regex"));
  EXPECT_FALSE(searchMatchModeFromRaw(u""));
}

TEST(SearchOptions, GivesUpOnAPatternThatBacktracksWithoutEnd) {
  // The nested repeats can split the run of a's in exponentially many ways, and the b at the end
  // makes each of them fail. The calls must still return, with the same answers as for no match.
  const QString text = QString(100000, QLatin1Char('a')) + QLatin1Char('b');
  const SearchOptions options{Mode::regex, true};
  EXPECT_TRUE(options.matchRanges(text, QStringLiteral("(a+)+$")).isEmpty());
  EXPECT_FALSE(options.replaceMatches(QStringLiteral("(a+)+$"), QStringLiteral("x"), text));
}

}  // namespace
