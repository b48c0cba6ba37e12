/*
 * Checks that a theme's colour lookup by token kind agrees with its named members, and that
 * colours resolve to clamped components for a scheme. The lookups run over the seven built-in
 * themes and over OwnTheme, whose distinct colours expose a kind mapped to the wrong member. The
 * built-in themes are also held to the constants they share. The last test changes a captured
 * scheme between reads, so an adaptive theme has to ask again each time.
 */
#include "bibtexkit/bibtex_theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Named = BibTeXColor::Named;

// A theme of the test's own: every member a distinct colour, the text colour out of range.
class OwnTheme final : public BibTeXTheme {
public:
  // environmentColor and specialCharColor are not overridden here, so what the tests read for them
  // comes from the base class.
  QString name() const override { return QStringLiteral("Own"); }
  BibTeXColor backgroundColor() const override { return BibTeXColor::grey(0.01); }
  BibTeXColor entryTypeColor() const override { return BibTeXColor::grey(0.02); }
  BibTeXColor citationKeyColor() const override { return BibTeXColor::grey(0.03); }
  BibTeXColor fieldNameColor() const override { return BibTeXColor::grey(0.04); }
  BibTeXColor stringColor() const override { return BibTeXColor::grey(0.05); }
  BibTeXColor numberColor() const override { return BibTeXColor::grey(0.06); }
  BibTeXColor punctuationColor() const override { return BibTeXColor::grey(0.07); }
  BibTeXColor operatorColor() const override { return BibTeXColor::grey(0.08); }
  BibTeXColor commentColor() const override { return BibTeXColor::grey(0.09); }
  BibTeXColor specialColor() const override { return BibTeXColor::grey(0.10); }
  BibTeXColor constantColor() const override { return BibTeXColor::grey(0.11); }
  BibTeXColor commandColor() const override { return BibTeXColor::grey(0.12); }
  BibTeXColor mathColor() const override { return BibTeXColor::grey(0.13); }
  BibTeXColor accentColor() const override { return BibTeXColor::grey(0.14); }
  // Green lies above 1 and blue below 0, to give the clamping test a colour with faults at both
  // ends.
  BibTeXColor textColor() const override { return BibTeXColor::rgb(0.15, 2, -1); }
  BibTeXColor lineNumberColor() const override { return BibTeXColor::grey(0.16); }
  BibTeXColor selectionColor() const override { return BibTeXColor::grey(0.17); }
  BibTeXColor borderColor() const override { return BibTeXColor::grey(0.18); }
  BibTeXFont font() const override { return BibTeXFont::monospacedOfSize(20); }
  double fontSize() const override { return 20; }
};

// The order matters: the constants test pairs these themes by index with a list of names and
// treats the first two as the default ones.
std::vector<AnyBibTeXTheme> builtIns() {
  return {DefaultLightTheme(), DefaultDarkTheme(), XcodeLightTheme(), XcodeDarkTheme(),
          MonokaiTheme(), SolarizedLightTheme(), SolarizedDarkTheme()};
}

TEST(BibTeXTheme, ColorForTokenReadsItsMember) {
  std::vector<AnyBibTeXTheme> themes = builtIns();
  themes.push_back(OwnTheme());
  for (const AnyBibTeXTheme& theme : themes) {
    SCOPED_TRACE(theme->name().toStdString());
    EXPECT_EQ(theme->color(BibTeXToken::operator_), theme->operatorColor());
    EXPECT_EQ(theme->color(BibTeXToken::punctuation), theme->punctuationColor());
    // Environments have no colour of their own in these themes and share the command colour, just
    // as special characters share the accent colour and white space the text colour.
    EXPECT_EQ(theme->color(BibTeXToken::environment), theme->commandColor());
    EXPECT_EQ(theme->environmentColor(), theme->commandColor());
    EXPECT_EQ(theme->color(BibTeXToken::accent), theme->accentColor());
    EXPECT_EQ(theme->color(BibTeXToken::specialChar), theme->accentColor());
    EXPECT_EQ(theme->specialCharColor(), theme->accentColor());
    EXPECT_EQ(theme->color(BibTeXToken::whitespace), theme->textColor());
    EXPECT_EQ(theme->color(BibTeXToken::text), theme->textColor());
  }
  // The own theme's members are distinct, so each kind lands on its own member.
  OwnTheme own;
  // These ten kinds and the seven checked in the loop make up all 17, so a new kind needs a check
  // in one of the two places.
  EXPECT_EQ(own.color(BibTeXToken::entryType), own.entryTypeColor());
  EXPECT_EQ(own.color(BibTeXToken::citationKey), own.citationKeyColor());
  EXPECT_EQ(own.color(BibTeXToken::fieldName), own.fieldNameColor());
  EXPECT_EQ(own.color(BibTeXToken::string), own.stringColor());
  EXPECT_EQ(own.color(BibTeXToken::number), own.numberColor());
  EXPECT_EQ(own.color(BibTeXToken::comment), own.commentColor());
  EXPECT_EQ(own.color(BibTeXToken::special), own.specialColor());
  EXPECT_EQ(own.color(BibTeXToken::constant), own.constantColor());
  EXPECT_EQ(own.color(BibTeXToken::command), own.commandColor());
  EXPECT_EQ(own.color(BibTeXToken::math), own.mathColor());
}

TEST(BibTeXTheme, BuiltInThemesShareTheirConstants) {
  // Must match builtIns() in order and length, as names[i] is read for every theme.
  const char* names[] = {"Default Light", "Default Dark", "Xcode Light", "Xcode Dark",
                         "Monokai", "Solarized Light", "Solarized Dark"};
  std::vector<AnyBibTeXTheme> themes = builtIns();
  for (size_t i = 0; i < themes.size(); ++i) {
    const AnyBibTeXTheme& theme = themes[i];
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(theme->name(), QString::fromLatin1(names[i]));
    EXPECT_EQ(theme->mathColor(), theme->numberColor());
    EXPECT_EQ(theme->borderColor(), BibTeXColor::of(Named::primary));
    // Holds for the two default themes as well, although their font carries no point size of its
    // own.
    EXPECT_EQ(theme->fontSize(), 13);
    EXPECT_TRUE(theme->font().monospaced);
    // The two default themes follow the body text size; the others are fixed at 13 points.
    EXPECT_EQ(theme->font().pointSize, i < 2 ? std::nullopt : std::optional<double>(13));
  }
  // Both are a named blue made translucent, but the dark theme takes another blue and a higher
  // opacity.
  EXPECT_EQ(DefaultLightTheme().selectionColor(), BibTeXColor::of(Named::blue).withOpacity(0.2));
  EXPECT_EQ(DefaultDarkTheme().selectionColor(), BibTeXColor::of(Named::systemBlue).withOpacity(0.3));
  EXPECT_EQ(MonokaiTheme().commandColor(), BibTeXColor::rgb(0.65, 0.89, 0.18));
  EXPECT_EQ(SolarizedDarkTheme().backgroundColor(), BibTeXColor::rgb(0.0, 0.17, 0.21));
}

TEST(BibTeXTheme, ColorsResolveAgainstTheSchemeAndClamp) {
  BibTeXColor blue = BibTeXColor::of(Named::blue);
  // A named colour has no fixed components; they are settled only when a scheme is given.
  EXPECT_NE(blue.resolved(BibTeXColorScheme::light), blue.resolved(BibTeXColorScheme::dark));
  BibTeXColor::RGBA white = BibTeXColor::of(Named::primary).resolved(BibTeXColorScheme::dark);
  EXPECT_EQ(white.red, 1.0);
  EXPECT_EQ(blue.withOpacity(0.2).resolved(BibTeXColorScheme::light).alpha, 0.2);
  // Components are clamped one by one: green 2 becomes 1, blue -1 becomes 0, and red 0.15 stays.
  // The opacity is 1 unless it is set.
  EXPECT_EQ(OwnTheme().textColor().resolved(BibTeXColorScheme::light), (BibTeXColor::RGBA{0.15, 1, 0, 1}));
  // Ordered comparisons with NaN are false, so a clamp built on them may let it through. Here it
  // has to come out as 0, while the opacity of 7 is cut to 1.
  BibTeXColor nan = BibTeXColor::rgb(std::numeric_limits<double>::quiet_NaN(), 0.5, 0.5).withOpacity(7);
  EXPECT_EQ(nan.resolved(BibTeXColorScheme::light), (BibTeXColor::RGBA{0, 0.5, 0.5, 1}));
  BibTeXColor::RGBA nanOpacity = blue.withOpacity(std::nan("")).resolved(BibTeXColorScheme::light);
  // A NaN opacity ends up fully transparent, not opaque.
  EXPECT_EQ(nanOpacity.alpha, 0.0);
  EXPECT_EQ(BibTeXColor::rgb(0.5, 0.25, 1).resolved(BibTeXColorScheme::dark), (BibTeXColor::RGBA{0.5, 0.25, 1, 1}));
}

TEST(BibTeXTheme, AdaptiveThemeAsksItsSchemeAtEveryRead) {
  BibTeXColorScheme scheme = BibTeXColorScheme::dark;
  // The lambda refers to the local variable, so assigning to scheme switches the theme without
  // building it again; scheme must outlive the theme and its copies.
  AdaptiveTheme adaptive(XcodeLightTheme(), MonokaiTheme(), [&scheme] { return scheme; });
  EXPECT_EQ(adaptive.name(), QStringLiteral("Monokai"));
  EXPECT_EQ(adaptive.color(BibTeXToken::command), MonokaiTheme().commandColor());
  scheme = BibTeXColorScheme::light;
  EXPECT_EQ(adaptive.name(), QStringLiteral("Xcode Light"));
  EXPECT_EQ(adaptive.font(), XcodeLightTheme().font());
  // Without a function to ask, the light theme is used.
  EXPECT_EQ(AdaptiveTheme(XcodeLightTheme(), MonokaiTheme()).name(), QStringLiteral("Xcode Light"));
  // Held as an any-theme it is the same theme.
  AnyBibTeXTheme held = adaptive;
  // The scheme was light when held was made, so Monokai below shows that the wrapper still asks
  // and did not settle on a theme at the copy.
  scheme = BibTeXColorScheme::dark;
  EXPECT_EQ(held->name(), QStringLiteral("Monokai"));
  EXPECT_EQ(QString::fromLatin1(BibTeXKit::version), QStringLiteral("1.0.0"));
}

}  // namespace
