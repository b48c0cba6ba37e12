/*
 * Feeds fixed strings to two text helpers of RunelBridge and compares the results: expandSnippet
 * returns plain text and a list of stops, bracketPairCaret a caret range or nothing. Ranges are
 * {location, length} in UTF-16 units, so an emoji before a stop moves it by two.
 */
#include <gtest/gtest.h>

#include "core/compile/runel_bridge.h"

namespace snippet_test {

using Stops = QList<TextRange>;

TEST(ExpandSnippet, Placeholders) {
  const struct {
    const char* snippet;
    const char* text;
    // Order of visit, not of position: numbers ascend and $0 ends the list, so "${2:b} ${1:a}"
    // gives "b a" with {2, 1} before {0, 1}.
    Stops stops;
  } cases[] = {
      {"${function}(${arguments})[${body}]", "function(arguments)[body]", {{0, 8}, {9, 9}, {20, 4}}},
      {"${x}_${2:2}", "x_2", {{0, 1}, {2, 1}}},
      // A digit followed by a space is no number: the placeholder is unnumbered text.
      {"if ${1 < 2} {\n\t${}\n}", "if 1 < 2 {\n\t\n}", {{3, 5}, {12, 0}}},
      {"$0 and $1", " and ", {{5, 0}, {0, 0}}},
      {"${2:b} ${1:a}", "b a", {{2, 1}, {0, 1}}},
      {"${1|left,right|} x", "left x", {{0, 4}}},  // the first choice
      {"${3}${3:again}", "again", {{0, 5}}},
      {"\\$1 \\\\ \\{", "$1 \\ {", {}},
      {"${a ${1:b} c}", "a b c", {{0, 5}}},  // stops inside a default are dropped
      {"${unclosed", "unclosed", {{0, 8}}},
      {"$99999999999999999999x", "x", {}},  // a number too large makes no stop
      {"😀${1:é}", "😀é", {{2, 1}}},
      {"trailing $", "trailing $", {}},
      {"trailing \\", "trailing \\", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.snippet);
    RunelBridge::SnippetExpansion got = RunelBridge::expandSnippet(QString::fromUtf8(c.snippet));
    EXPECT_EQ(got.text, QString::fromUtf8(c.text));
    EXPECT_EQ(got.stops, c.stops);
  }
}

TEST(ExpandSnippet, DeepNestingStaysWithinTheText) {
  // None of the 200000 openings is closed, so an expansion that recursed once per level could
  // exhaust the stack.
  QString snippet = QString(QStringLiteral("${")).repeated(200000) + QStringLiteral("x");
  RunelBridge::SnippetExpansion got = RunelBridge::expandSnippet(snippet);
  EXPECT_EQ(got.text, QStringLiteral("x"));
  EXPECT_EQ(got.stops, (Stops{{0, 1}}));
}

// "()" beats an earlier "[]", giving 9 in "[] then ()"; a pair with a space inside does not count.
TEST(BracketPairCaret, TheOrderOfThePairsDecides) {
  const struct {
    const char* text;
    std::optional<TextRange> caret;
  } cases[] = {
      {"rgb()", TextRange{4, 0}},
      {"[] then ()", TextRange{9, 0}},
      {"{} \"\"", TextRange{1, 0}},
      {"say \"\"", TextRange{5, 0}},
      {"none ( )", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(RunelBridge::bracketPairCaret(QString::fromUtf8(c.text)), c.caret) << c.text;
}

}  // namespace snippet_test
