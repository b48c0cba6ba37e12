// Themes: colours, selector ranking, resolution against the default rules, and tmTheme files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runel/highlight/theme.h"

namespace runel::highlighting::theme_test {

using Stack = std::vector<std::string>;

// Without alpha digits the colour is opaque (255). Each digit of the three-digit form is doubled,
// so f becomes ff, which is 255. In the eight-digit form the last pair is the alpha: 44 is 68.
TEST(Color, ParsesHexForms) {
  EXPECT_EQ(parse_color("#1d6c76").value(), (Rgba{29, 108, 118, 255}));
  EXPECT_EQ(parse_color("#fff").value(), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(parse_color("#11223344").value(), (Rgba{17, 34, 51, 68}));
  // The rejected texts include one without the hash, one with five digits and one whose digits are
  // not hexadecimal. Streaming `bad` names the text that failed.
  for (const char* bad : {"", "1d6c76", "#12345", "#gggggg"}) EXPECT_TRUE(parse_color(bad).is_err()) << bad;
}

TEST(Selector, RanksDeeperAndLongerMatches) {
  // The stack runs from the outermost scope to the innermost. A positive score is a match and 0 is
  // none, so the checks below compare order and never pin exact scores.
  auto score = [](const char* selector, const Stack& stack) { return Selector::parse(selector).value().score(stack); };
  const Stack stack{"source.rust", "meta.function.rust", "keyword.other.fn.rust"};
  EXPECT_GT(score("keyword", stack), 0);
  EXPECT_EQ(score("keywords", stack), 0);  // prefixes end at a dot
  EXPECT_GT(score("keyword.other", stack), score("keyword", stack));
  // Depth outranks length: the one-part selector wins because it matches the innermost scope,
  // while the longer one matches only its parent.
  EXPECT_GT(score("keyword", stack), score("meta.function.rust", stack));
  EXPECT_GT(score("meta.function keyword", stack), score("keyword", stack));
  // Every part of a descendant selector has to match. "keyword" alone would score here, but no
  // scope is a "meta.class".
  EXPECT_EQ(score("meta.class keyword", stack), 0);
  // The part after the minus excludes: a match anywhere in the stack, here in the parent scope,
  // cancels the score.
  EXPECT_EQ(score("keyword - meta.function", stack), 0);
  EXPECT_GT(score("keyword - meta.class", stack), 0);
  // A comma separates alternatives, and one matching alternative is enough.
  EXPECT_GT(score("string, keyword", stack), 0);
}

TEST(DefaultTheme, ResolvesTheBestRulePerSetting) {
  const Theme& theme = default_theme();
  EXPECT_EQ(theme.name, "Runel Light");
  EXPECT_EQ(theme.rules.size(), 27u);
  EXPECT_EQ(theme.default_foreground(), (Rgba{0, 0, 0, 255}));
  // The more specific heading rule wins over "markup.heading, entity.name.section".
  EXPECT_EQ(theme.resolve(Stack{"text.runel", "markup.heading.runel"}).font_style, kBold | kUnderline);
  // With "text.md" as root only the general heading rule applies, so the underline of the case
  // above is absent.
  EXPECT_EQ(theme.resolve(Stack{"text.md", "markup.heading.md"}).font_style, kBold);
  EXPECT_EQ(theme.resolve(Stack{"source.rust", "keyword.other.fn.rust"}).foreground, (Rgba{0xd7, 0x39, 0x48, 255}));
  // "constant.character.escape" is longer than "constant" and "string".
  EXPECT_EQ(theme.resolve(Stack{"source.c", "string.quoted", "constant.character.escape.c"}).foreground,
            (Rgba{29, 108, 118, 255}));
  EXPECT_EQ(theme.resolve(Stack{"source.json", "meta.mapping.key.json", "string.quoted.double.json"}).foreground,
            parse_color("#4b69c6").value());
  // A stack that no rule matches gets the theme's default foreground and no font style bits.
  EXPECT_EQ(theme.resolve(Stack{"source.x"}), (Style{Rgba{0, 0, 0, 255}, 0}));
}

// The first settings entry has no scope, so it supplies the theme-wide foreground and is not
// counted as a rule.
constexpr const char* kTheme = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
  <key>name</key><string>Tiny</string>
  <key>settings</key>
  <array>
    <dict><key>settings</key><dict><key>foreground</key><string>#112233</string></dict></dict>
    <dict>
      <key>scope</key><string>comment</string>
      <key>settings</key><dict><key>foreground</key><string>#808080</string>
        <key>fontStyle</key><string>italic bold</string></dict>
    </dict>
  </array>
</dict>
</plist>)";

TEST(TmTheme, ReadsSettingsAndRules) {
  auto theme = read_tmtheme(kTheme);
  ASSERT_TRUE(theme.is_ok()) << theme.error().message;
  EXPECT_EQ(theme.value().name, "Tiny");
  EXPECT_EQ(theme.value().foreground, (Rgba{0x11, 0x22, 0x33, 255}));
  ASSERT_EQ(theme.value().rules.size(), 1u);
  EXPECT_EQ(theme.value().resolve(Stack{"source.x", "comment.line"}),
            (Style{Rgba{128, 128, 128, 255}, kItalic | kBold}));
}

TEST(TmTheme, ErrorsNameTheirCause) {
  struct Case {
    const char* text;
    // Null accepts any message and only requires that reading fails.
    const char* message;
  };
  const Case cases[] = {
      {"not xml at all", "syntax error"},
      {"<plist><dict></plist>", "mismatched tag"},
      {"<plist><array/></plist>", "the property list has no dictionary at its root"},
      {"<html/>", "the root element is not `plist`"},
      // The stopped parser still ends the element it stopped in.
      {"<dict/>", "the root element is not `plist`"},
      {"<array><dict/></array>", "the root element is not `plist`"},
      {"<!DOCTYPE p [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
       "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
       "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">]><plist>&g;</plist>",
       nullptr},
  };
  // The entity case has no fixed message. Its text "a" is 10 characters and each later entity
  // repeats the one before ten times, so "g" would expand to 10,000,000 characters.
  for (const Case& c : cases) {
    auto theme = read_tmtheme(c.text);
    ASSERT_TRUE(theme.is_err()) << c.text;
    if (c.message != nullptr) {
      EXPECT_EQ(theme.error().message, c.message) << c.text;
    }
  }
  auto positioned = read_tmtheme("<plist>\n  <dict></array>");
  ASSERT_TRUE(positioned.is_err());
  // Lines count from zero: the mismatched end tag stands on the second line, which is reported as
  // 1.
  EXPECT_EQ(positioned.error().line, 1u);
}

}  // namespace runel::highlighting::theme_test
