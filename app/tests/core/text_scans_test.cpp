// The selection's text questions: line bounds, word ranges and the bracket scan.
#include "core/editor/text_scans.h"

#include <gtest/gtest.h>

namespace text_scans_test {

// One row for a function that maps an offset to a range. Ranges are start and length, not start
// and end, and both count UTF-16 units: an emoji takes two, so the pair in "a😀😀 b" is {1, 4}.
struct RangeCase {
  const char* name;
  QString text;
  qint64 offset;
  TextRange expected;
};

// The character after the offset decides the class, and the range grows both ways while the class
// stays the same. Before a blank or at the end, the word just before is taken instead; with a
// blank on both sides the range is empty at the offset.
TEST(TextScans, WordRangesRunOverOneCharacterClass) {
  // A dot belongs to a number between digits, so "3.14" is one range of 4, but stands alone
  // between letters. An accent that follows its letter as a separate character counts with the
  // word: "cafe" plus the accent is 5 units.
  const RangeCase cases[] = {
      {"at the end of foo", QStringLiteral("foo"), 3, {0, 3}},
      {"between two spaces", QStringLiteral("a  b"), 2, {2, 0}},
      {"inside a decimal number", QStringLiteral("x 3.14 y"), 4, {2, 4}},
      {"a dot between letters", QStringLiteral("a.b"), 1, {1, 1}},
      {"a run of punctuation", QStringLiteral("f(x)],"), 3, {3, 3}},
      {"before a blank takes the word before", QStringLiteral("foo bar"), 3, {0, 3}},
      {"underscores and digits", QStringLiteral("a __init2__ b"), 5, {2, 9}},
      {"letters beyond ASCII", QStringLiteral("ünïcode!"), 0, {0, 7}},
      {"a combining accent stays in its word", QStringLiteral("cafe\u0301 x"), 4, {0, 5}},
      {"emoji are one run, never split", QStringLiteral("a😀😀 b"), 2, {1, 4}},
      {"inside a run of blanks", QStringLiteral("a \t\n b"), 2, {2, 0}},
      {"the empty text", QString(), 0, {0, 0}},
      {"an offset past the end is clamped", QStringLiteral("ab"), 9, {0, 2}},
  };
  for (const RangeCase& c : cases) EXPECT_EQ(TextScans::wordRange(c.text, c.offset), c.expected) << c.name;
}

// The range leaves out the line feed. In "ab\ncd", offset 2 is the feed itself and gives {0, 2},
// while offset 3 begins the next line and gives {3, 2}.
TEST(TextScans, LineBoundsStopAtLineFeeds) {
  const RangeCase cases[] = {
      {"the empty text", QString(), 5, {0, 0}},
      {"on a feed: the line it ends", QStringLiteral("ab\ncd"), 2, {0, 2}},
      {"after the feed", QStringLiteral("ab\ncd"), 3, {3, 2}},
      {"the empty line after a final feed", QStringLiteral("ab\n"), 3, {3, 0}},
      {"an empty line between two", QStringLiteral("a\n\nb"), 2, {2, 0}},
      {"a negative offset is clamped", QStringLiteral("ab\ncd"), -4, {0, 2}},
      {"a carriage return is no separator", QStringLiteral("a\rb"), 1, {0, 3}},
  };
  for (const RangeCase& c : cases) EXPECT_EQ(TextScans::lineBounds(c.text, c.offset), c.expected) << c.name;
}

// The scan keeps a depth for the bracket's own kind. From offset 0 in "(a(b)c)" it goes 1, then 2
// at offset 2, back to 1 at 4 and to 0 at 6, the partner. It knows nothing of strings or other
// brackets, so in "([)]" the first ")" matches.
TEST(TextScans, TheScanCountsBracketsOfOneKind) {
  const struct {
    const char* name;
    QString text;
    qint64 offset;
    std::optional<qint64> partner;
  } cases[] = {
      {"an opener searches forward", QStringLiteral("(a(b)c)"), 0, 6},
      {"a closer searches backward", QStringLiteral("(a(b)c)"), 6, 0},
      {"other kinds are not counted", QStringLiteral("([)]"), 0, 2},
      {"inside a string too", QStringLiteral("{\"}\"}"), 0, 2},
      {"no partner", QStringLiteral("(a"), 0, std::nullopt},
      {"no partner backward", QStringLiteral("a)"), 1, std::nullopt},
      {"a dollar sign has none", QStringLiteral("$x$"), 0, std::nullopt},
      {"not a bracket", QStringLiteral("ab"), 0, std::nullopt},
      {"outside the text", QStringLiteral("()"), 2, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(TextScans::scanMatchingBracket(c.text, c.offset), c.partner) << c.name;
  // The bridge pairs the dollar signs of an equation; the scan stands in where it finds nothing.
  EXPECT_EQ(TextScans::matchingBracket(QStringLiteral("$x$"), 0), 2);
  // The bracket lies inside a comment, where the plain scan still counts: "(" at 3 meets ")" at 5.
  EXPECT_EQ(TextScans::matchingBracket(QStringLiteral("// (a)"), 3), 5);
  EXPECT_EQ(TextScans::matchingBracket(QString(), 0), std::nullopt);
}

// The offset is a position between characters, and the unit just before it is judged. After "a😀"
// that unit is the second half of a surrogate pair, which isn't a letter by itself.
TEST(TextScans, AWordCharacterBeforeIsNeverASurrogate) {
  EXPECT_TRUE(TextScans::isWordCharacterBefore(QStringLiteral("ab"), 1));
  EXPECT_TRUE(TextScans::isWordCharacterBefore(QStringLiteral("a_"), 2));
  EXPECT_FALSE(TextScans::isWordCharacterBefore(QStringLiteral("a😀"), 3));
  EXPECT_FALSE(TextScans::isWordCharacterBefore(QStringLiteral("a "), 2));
  // Nothing stands before offset 0. The offset past the end on the next line is answered with
  // false too, not clamped as `wordRange` does.
  EXPECT_FALSE(TextScans::isWordCharacterBefore(QStringLiteral("ab"), 0));
  EXPECT_FALSE(TextScans::isWordCharacterBefore(QStringLiteral("ab"), 3));
}

}  // namespace text_scans_test
