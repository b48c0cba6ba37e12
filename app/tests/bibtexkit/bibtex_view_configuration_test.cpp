/*
 * Checks a BibTeX view configuration as a plain value: which theme it picks for a colour scheme,
 * what four presets hold, and that it keeps odd input as given. The theme cases and the presets
 * are tables walked in a loop, and each failure prints the row's label. The theme cases share one
 * positional constructor call that varies just the adapt flag and the explicit theme, so a
 * different answer must come from one of those two or from the scheme asked for.
 */
#include "bibtexkit/views/bibtex_view_configuration.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace bibtex_view_configuration_test {

using Config = BibTeXViewConfiguration;
using Position = Config::CopyButtonPosition;
using Style = Config::CopyButtonStyle;
using Formatting = BibTeXEntry::FormattingStyle;

// The two scheme themes have different names, so the name that comes back tells which slot was
// read. The numbers differ for the same reason: 5 is the corner radius, 6 the line spacing and 7
// the border width.
Config made(bool adapt, std::optional<AnyBibTeXTheme> explicitTheme) {
  return {true, true, true, true, Formatting::aligned(), std::nullopt, std::nullopt, adapt, XcodeLightTheme(),
          MonokaiTheme(), std::move(explicitTheme), QMarginsF(1, 2, 3, 4), 5, 6, true, 7,
          Position::bottomLeading, Style::labeled};
}

TEST(BibTeXViewConfigurationTest, ThemeChoice) {
  struct Case {
    const char* what;
    Config config;
    BibTeXColorScheme scheme;
    QString name;
  };
  // An explicit theme wins under both schemes. Without one, the scheme passed in decides even when
  // adapting is off: not adapting with dark still gives Monokai.
  const std::vector<Case> cases = {
      {"explicit, light", made(true, SolarizedDarkTheme()), BibTeXColorScheme::light, "Solarized Dark"},
      {"explicit, dark", made(true, SolarizedDarkTheme()), BibTeXColorScheme::dark, "Solarized Dark"},
      {"no explicit, light", made(true, std::nullopt), BibTeXColorScheme::light, "Xcode Light"},
      {"no explicit, dark", made(true, std::nullopt), BibTeXColorScheme::dark, "Monokai"},
      {"not adapting, light", made(false, std::nullopt), BibTeXColorScheme::light, "Xcode Light"},
      {"not adapting, dark", made(false, std::nullopt), BibTeXColorScheme::dark, "Monokai"},
      {"preset, dark", Config::full(), BibTeXColorScheme::dark, "Default Dark"},
      {"preset, light", Config::minimal(), BibTeXColorScheme::light, "Default Light"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.config.theme(c.scheme)->name(), c.name) << c.what;
}

struct PresetValues {
  const char* name;
  std::function<Config()> read;
  bool lineNumbers, copyButton, metadata;
  // The row holds a reference, and copying the row into the vector copies that reference. The
  // style must therefore outlive the table; a factory that returned a temporary would leave it
  // dangling.
  const Formatting& style;
  double padding, radius;
  bool border;
};

TEST(BibTeXViewConfigurationTest, Presets) {
  const std::vector<PresetValues> presets = {
      {"minimal", &Config::minimal, false, false, false, Formatting::standard(), 8, 4, false},
      {"compact", &Config::compact, false, true, false, Formatting::compact(), 8, 6, true},
      {"full", &Config::full, true, true, true, Formatting::aligned(), 16, 12, true},
      {"mobile", &Config::mobile, false, true, false, Formatting::compact(), 10, 8, true},
  };
  for (const PresetValues& p : presets) {
    const Config c = p.read();
    EXPECT_EQ(c.showLineNumbers, p.lineNumbers) << p.name;
    EXPECT_EQ(c.showCopyButton, p.copyButton) << p.name;
    EXPECT_EQ(c.showMetadata, p.metadata) << p.name;
    EXPECT_TRUE(c.enableTextSelection) << p.name;
    EXPECT_EQ(c.formattingStyle, p.style) << p.name;
    EXPECT_FALSE(c.maxHeight) << p.name;
    EXPECT_FALSE(c.minHeight) << p.name;
    EXPECT_TRUE(c.adaptToColorScheme) << p.name;
    EXPECT_EQ(c.lightTheme->name(), "Default Light") << p.name;
    EXPECT_EQ(c.darkTheme->name(), "Default Dark") << p.name;
    EXPECT_FALSE(c.explicitTheme) << p.name;
    // One number stands for all four sides, so the 16 of full means margins of 16, 16, 16 and 16.
    EXPECT_EQ(c.contentPadding, QMarginsF(p.padding, p.padding, p.padding, p.padding)) << p.name;
    EXPECT_EQ(c.cornerRadius, p.radius) << p.name;
    EXPECT_EQ(c.lineSpacing, 1.2) << p.name;
    EXPECT_EQ(c.showBorder, p.border) << p.name;
    EXPECT_EQ(c.borderWidth, 1) << p.name;
    EXPECT_EQ(c.copyButtonPosition, Position::topTrailing) << p.name;
    EXPECT_EQ(c.copyButtonStyle, Style::iconOnly) << p.name;
  }
  // The preset named minimal writes in the standard style, not the style named minimal.
  EXPECT_NE(Config::minimal().formattingStyle, Formatting::minimal());
}

TEST(BibTeXViewConfigurationTest, StoresWhatItIsGivenAndPresetsAreFresh) {
  // Values that a checking constructor would refuse or reorder: a maximum height of 10 under a
  // minimum of 500, negative sizes, and a dark theme in the light slot. Each must come back
  // unchanged.
  const Config odd(false, false, true, false, Formatting::minimal(), 10, 500, false, DefaultDarkTheme(),
                   DefaultLightTheme(), XcodeDarkTheme(), QMarginsF(-1, 0, 2.5, -3), -4, -0.5, true, -2,
                   Position::inline_, Style::compact);
  EXPECT_EQ(odd.maxHeight, 10);
  EXPECT_EQ(odd.minHeight, 500);
  EXPECT_EQ(odd.lightTheme->name(), "Default Dark");
  EXPECT_EQ(odd.darkTheme->name(), "Default Light");
  EXPECT_EQ(odd.contentPadding, QMarginsF(-1, 0, 2.5, -3));
  EXPECT_EQ(odd.cornerRadius, -4);
  EXPECT_EQ(odd.lineSpacing, -0.5);
  EXPECT_EQ(odd.borderWidth, -2);
  EXPECT_EQ(odd.copyButtonPosition, Position::inline_);
  EXPECT_EQ(odd.copyButtonStyle, Style::compact);
  EXPECT_EQ(odd.formattingStyle, Formatting::minimal());

  // Three fields of one result are changed, then the preset is asked for again. The second must
  // still have radius 6, a copy button and no explicit theme, so no state is shared between calls.
  Config first = Config::compact();
  first.cornerRadius = 99;
  first.showCopyButton = false;
  first.explicitTheme = MonokaiTheme();
  const Config second = Config::compact();
  EXPECT_EQ(second.cornerRadius, 6);
  EXPECT_TRUE(second.showCopyButton);
  EXPECT_FALSE(second.explicitTheme);
}

}  // namespace bibtex_view_configuration_test
