#include "core/editor/token_styling.h"

#include <gtest/gtest.h>

namespace token_styling_test {

using Kind = RunelSyntaxToken::Kind;

TEST(TokenStyling, KindsTakeTheirThemesLook) {
  const EditorTheme& xcode = EditorTheme::xcodeDefault();
  EXPECT_FALSE(tokenStyle(Kind::operatorToken, xcode));  // its operator colour is the plain text colour
  EXPECT_EQ(tokenStyle(Kind::operatorToken, EditorTheme::nord())->foreground, EditorTheme::nord().operatorToken);
  EXPECT_FALSE(tokenStyle(Kind::punctuation, xcode));
  const TextStyle keyword = *tokenStyle(Kind::keyword, xcode);
  EXPECT_TRUE(keyword.bold);
  EXPECT_EQ(keyword.foreground, xcode.keyword);
  EXPECT_TRUE(tokenStyle(Kind::comment, xcode)->slant);
  EXPECT_TRUE(tokenStyle(Kind::listTerm, xcode)->bold);
  EXPECT_FALSE(tokenStyle(Kind::strong, xcode)->foreground);
}

TEST(TokenStyling, LaterTokensReplaceOnlyWhatTheySet) {
  const EditorTheme& theme = EditorTheme::nord();
  QList<TextStyle> table;
  // An error over 0..10, a string over 4..14 after it, a token outside the range, one past its end.
  const QList<RunelSyntaxToken> tokens = {
      {0, 10, Kind::error}, {4, 10, Kind::string}, {40, 3, Kind::keyword}, {18, 10, Kind::number}};
  const QList<LineFormatRun> runs = styleRuns(tokens, theme, TextRange{2, 18}, table);
  ASSERT_EQ(runs.size(), 4);
  EXPECT_EQ(runs[0].range, (TextRange{2, 2}));  // clipped to the range
  EXPECT_EQ(runs[1].range, (TextRange{4, 6}));
  EXPECT_EQ(runs[2].range, (TextRange{10, 4}));
  EXPECT_EQ(runs[3].range, (TextRange{18, 2}));
  const TextStyle& both = table[runs[1].format];
  EXPECT_EQ(both.foreground, theme.string);
  EXPECT_TRUE(both.underline);
  EXPECT_EQ(both.underlineColor, theme.error);
  EXPECT_FALSE(table[runs[2].format].underline);

  // Lines get their share, relative to their own start.
  QList<VorelLine> lines(2);
  lines[0].range = TextRange{0, 8};
  lines[1].range = TextRange{8, 12};
  assignFormatRuns(lines, 0, 1, runs);
  ASSERT_EQ(lines[0].formatRuns.size(), 2);
  EXPECT_EQ(lines[0].formatRuns[1].range, (TextRange{4, 4}));
  ASSERT_EQ(lines[1].formatRuns.size(), 3);
  EXPECT_EQ(lines[1].formatRuns[0].range, (TextRange{0, 2}));
  EXPECT_EQ(lines[1].formatRuns[2].range, (TextRange{10, 2}));
}

}  // namespace token_styling_test
