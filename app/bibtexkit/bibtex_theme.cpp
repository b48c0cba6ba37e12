/*
 * Turns symbolic and literal colours into RGBA values and supplies the colour sets behind the
 * theme classes. Each built-in theme is one constant record, created on first use, and a macro
 * generates the getters that read from it. A token's colour is found by switching to the matching
 * getter, so the same lookup serves built-in, adaptive and other themes. The result is still a
 * descriptor; resolving it against a light or dark scheme is a separate, later step. The adaptive
 * theme keeps no colours of its own and picks one of its two themes again at every read.
 */
#include "bibtexkit/bibtex_theme.h"

#include <algorithm>
#include <cmath>

namespace {

using Named = BibTeXColor::Named;

// The named colours in light and dark, as 8-bit sRGB and an opacity: the kit's own table.
struct NamedValue {
  // Whole numbers from 0 to 255, divided by 255 when the colour is resolved.
  int red, green, blue;
  // Already a fraction from 0 to 1, unlike the components beside it.
  double alpha;
};
// Both halves are always filled in, even where the schemes agree, as for gray, so the lookup needs
// no fallback.
struct NamedPair {
  NamedValue light, dark;
};

// The enumerator's number is the row index, so the rows must stand in the order of Named. The
// first row is a placeholder that keeps blue at index 1; resolved() handles none before it gets
// here.
const NamedPair& namedColor(Named named) {
  static const NamedPair table[] = {
      {{0, 0, 0, 1}, {0, 0, 0, 1}},                  // none
      {{0, 122, 255, 1}, {10, 132, 255, 1}},         // blue
      {{255, 149, 0, 1}, {255, 159, 10, 1}},         // orange
      {{52, 199, 89, 1}, {48, 209, 88, 1}},          // green
      {{255, 59, 48, 1}, {255, 69, 58, 1}},          // red
      {{175, 82, 222, 1}, {191, 90, 242, 1}},        // purple
      {{255, 45, 85, 1}, {255, 55, 95, 1}},          // pink
      {{48, 176, 199, 1}, {64, 200, 224, 1}},        // teal
      {{88, 86, 214, 1}, {94, 92, 230, 1}},          // indigo
      {{162, 132, 94, 1}, {172, 142, 104, 1}},       // brown
      {{142, 142, 147, 1}, {142, 142, 147, 1}},      // gray
      {{255, 255, 255, 1}, {255, 255, 255, 1}},      // white
      {{0, 0, 0, 1}, {0, 0, 0, 1}},                  // black
      {{0, 0, 0, 0.85}, {255, 255, 255, 0.85}},      // primary
      {{60, 60, 67, 0.6}, {235, 235, 245, 0.6}},     // secondary
      {{0, 122, 255, 1}, {10, 132, 255, 1}},         // systemBlue
  };
  // Stops the build when a row or an enumerator is added alone, provided systemBlue stays the last
  // enumerator. It compares counts only, so two swapped rows would still compile.
  static_assert(std::size(table) == size_t(Named::systemBlue) + 1);
  // There is no range check: the value must be one of the declared enumerators.
  return table[size_t(named)];
}

// NaN is tested first because its comparisons are all false, so std::clamp would hand it back
// unchanged.
double unit(double value) { return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0); }

}  // namespace

// Literal colours ignore the scheme; named ones take their components from the table. For example,
// secondary with opacity 0.5 in the dark scheme starts from 235, 235, 245 at 0.6 and gives about
// 0.92, 0.92, 0.96 with alpha 0.3.
BibTeXColor::RGBA BibTeXColor::resolved(BibTeXColorScheme scheme) const {
  if (named == Named::none) return {unit(red), unit(green), unit(blue), unit(opacity)};
  const NamedPair& pair = namedColor(named);
  const NamedValue& value = scheme == BibTeXColorScheme::dark ? pair.dark : pair.light;
  // The caller's opacity is clamped before the product, so it can only weaken the table's own
  // alpha: secondary with opacity 2 stays at 0.6, where clamping only the product 1.2 would give
  // 1.
  return {value.red / 255.0, value.green / 255.0, value.blue / 255.0, unit(value.alpha * unit(opacity))};
}

// Every case calls a getter on this theme, so an override in a derived theme takes effect here.
// Environment and special character arrive at the command and accent colours through the base
// class. Without a default label, compilers that check switches over enums can report a token kind
// that has no case.
BibTeXColor BibTeXTheme::color(BibTeXToken token) const {
  switch (token) {
  case BibTeXToken::entryType: return entryTypeColor();
  case BibTeXToken::citationKey: return citationKeyColor();
  case BibTeXToken::fieldName: return fieldNameColor();
  case BibTeXToken::string: return stringColor();
  case BibTeXToken::number: return numberColor();
  case BibTeXToken::operator_: return operatorColor();
  case BibTeXToken::punctuation: return punctuationColor();
  case BibTeXToken::comment: return commentColor();
  case BibTeXToken::special: return specialColor();
  case BibTeXToken::constant: return constantColor();
  case BibTeXToken::command: return commandColor();
  case BibTeXToken::math: return mathColor();
  case BibTeXToken::environment: return environmentColor();
  case BibTeXToken::accent: return accentColor();
  case BibTeXToken::specialChar: return specialCharColor();
  // Whitespace has no colour of its own and shares the text colour.
  case BibTeXToken::whitespace: return textColor();
  case BibTeXToken::text: return textColor();
  }
  // Reached only by a value outside the enumerators; it also gives every path a return value.
  return textColor();
}

namespace {

// One theme's complete data. The records below fill it by position, and since the colours all have
// one type, a swapped pair compiles silently: punctuation comes before operator_, and the last
// three colours are line number, selection and border. Environment and special character have no
// slot because they are derived from command and accent.
struct ThemeValues {
  const char* name;
  BibTeXColor background, entryType, citationKey, fieldName, string, number, punctuation, operator_, comment,
      special, constant, command, math, accent, text, lineNumber, selection, border;
  BibTeXFont font;
};

// Shorthands for the records below. Colours made by rgb and grey are fixed, while those made by
// named stay symbolic and are looked up when resolved.
BibTeXColor rgb(double r, double g, double b) { return BibTeXColor::rgb(r, g, b); }
BibTeXColor grey(double w) { return BibTeXColor::grey(w); }
BibTeXColor named(Named n) { return BibTeXColor::of(n); }

// The record is a function-local static: it is built on the first call, with initialisation that
// the language makes thread-safe, and later calls return the same object. Here most colours are
// named, so they shift with the scheme given to resolved(). The selection is blue at 0.2, which
// leaves text behind it visible.
const ThemeValues& defaultLight() {
  static const ThemeValues values{"Default Light", grey(0.98), named(Named::blue), named(Named::orange), named(Named::green),
          named(Named::red), named(Named::purple), named(Named::secondary), named(Named::primary),
          named(Named::gray), named(Named::pink), named(Named::teal), named(Named::indigo), named(Named::purple),
          named(Named::brown), named(Named::primary), named(Named::gray), named(Named::blue).withOpacity(0.2),
          named(Named::primary), BibTeXFont::bodyMonospaced()};
  return values;
}

// Only the selection and the border are named colours here; the others are literals that resolve
// alike under both schemes.
const ThemeValues& defaultDark() {
  static const ThemeValues values{"Default Dark", rgb(0.11, 0.11, 0.12), rgb(0.35, 0.68, 0.93), rgb(0.99, 0.78, 0.47),
          rgb(0.54, 0.82, 0.55), rgb(0.99, 0.54, 0.52), rgb(0.83, 0.68, 0.98), grey(0.7), grey(0.9), grey(0.5),
          rgb(0.99, 0.47, 0.68), rgb(0.4, 0.85, 0.82), rgb(0.73, 0.58, 0.98), rgb(0.83, 0.68, 0.98),
          rgb(0.85, 0.65, 0.45), grey(0.9), grey(0.4), named(Named::systemBlue).withOpacity(0.3),
          named(Named::primary), BibTeXFont::bodyMonospaced()};
  return values;
}

// White and black have equal light and dark rows, so the border is the only colour here that
// depends on the scheme.
const ThemeValues& xcodeLight() {
  static const ThemeValues values{"Xcode Light", named(Named::white), rgb(0.61, 0.14, 0.58), rgb(0.11, 0.0, 0.81), rgb(0.26, 0.42, 0.35),
          rgb(0.77, 0.1, 0.09), rgb(0.11, 0.0, 0.81), named(Named::black), named(Named::black),
          rgb(0.42, 0.47, 0.44), rgb(0.61, 0.14, 0.58), rgb(0.11, 0.0, 0.81), rgb(0.61, 0.14, 0.58),
          rgb(0.11, 0.0, 0.81), rgb(0.61, 0.14, 0.58), named(Named::black), rgb(0.67, 0.7, 0.69),
          rgb(0.7, 0.84, 1.0), named(Named::primary), BibTeXFont::monospacedOfSize(13)};
  return values;
}

// Several kinds share a colour on purpose of the table's layout: entry type, special, command and
// accent are one value, and number, constant and math another. Changing one of them means finding
// its repeats.
const ThemeValues& xcodeDark() {
  static const ThemeValues values{"Xcode Dark", rgb(0.12, 0.12, 0.14), rgb(0.99, 0.42, 0.62), rgb(0.35, 0.76, 0.93), rgb(0.54, 0.82, 0.47),
          rgb(0.99, 0.51, 0.4), rgb(0.82, 0.79, 0.54), named(Named::white), named(Named::white),
          rgb(0.42, 0.54, 0.44), rgb(0.99, 0.42, 0.62), rgb(0.82, 0.79, 0.54), rgb(0.99, 0.42, 0.62),
          rgb(0.82, 0.79, 0.54), rgb(0.99, 0.42, 0.62), named(Named::white), rgb(0.45, 0.5, 0.54),
          rgb(0.24, 0.34, 0.49), named(Named::primary), BibTeXFont::monospacedOfSize(13)};
  return values;
}

// The citation key and string share one colour, as do comment and line number, and operator
// matches entry type. Each repeat is a separate literal, so an edit to one does not carry over.
const ThemeValues& monokai() {
  static const ThemeValues values{"Monokai", rgb(0.15, 0.16, 0.13), rgb(0.98, 0.15, 0.45), rgb(0.9, 0.86, 0.45), rgb(0.4, 0.85, 0.94),
          rgb(0.9, 0.86, 0.45), rgb(0.68, 0.51, 1.0), rgb(0.97, 0.97, 0.95), rgb(0.98, 0.15, 0.45),
          rgb(0.46, 0.44, 0.37), rgb(0.68, 0.51, 1.0), rgb(0.68, 0.51, 1.0), rgb(0.65, 0.89, 0.18),
          rgb(0.68, 0.51, 1.0), rgb(0.98, 0.15, 0.45), rgb(0.97, 0.97, 0.95), rgb(0.46, 0.44, 0.37),
          rgb(0.28, 0.29, 0.24), named(Named::primary), BibTeXFont::monospacedOfSize(13)};
  return values;
}

// Shares its token accents with the dark variant below; the two differ in background, punctuation,
// comment, text, line number and selection.
const ThemeValues& solarizedLight() {
  static const ThemeValues values{"Solarized Light", rgb(0.99, 0.96, 0.89), rgb(0.15, 0.55, 0.82), rgb(0.8, 0.29, 0.09), rgb(0.52, 0.6, 0.0),
          rgb(0.16, 0.63, 0.6), rgb(0.71, 0.54, 0.0), rgb(0.4, 0.48, 0.51), rgb(0.58, 0.07, 0.55),
          rgb(0.58, 0.63, 0.63), rgb(0.83, 0.21, 0.51), rgb(0.71, 0.54, 0.0), rgb(0.42, 0.44, 0.77),
          rgb(0.71, 0.54, 0.0), rgb(0.83, 0.21, 0.51), rgb(0.4, 0.48, 0.51), rgb(0.58, 0.63, 0.63),
          rgb(0.93, 0.91, 0.84), named(Named::primary), BibTeXFont::monospacedOfSize(13)};
  return values;
}

// Text and comment tones trade roles against the light variant: 0.4, 0.48, 0.51 is the text there
// and the comment here. An accent changed in one record must be changed in the other to keep them
// matched.
const ThemeValues& solarizedDark() {
  static const ThemeValues values{"Solarized Dark", rgb(0.0, 0.17, 0.21), rgb(0.15, 0.55, 0.82), rgb(0.8, 0.29, 0.09), rgb(0.52, 0.6, 0.0),
          rgb(0.16, 0.63, 0.6), rgb(0.71, 0.54, 0.0), rgb(0.51, 0.58, 0.59), rgb(0.58, 0.07, 0.55),
          rgb(0.4, 0.48, 0.51), rgb(0.83, 0.21, 0.51), rgb(0.71, 0.54, 0.0), rgb(0.42, 0.44, 0.77),
          rgb(0.71, 0.54, 0.0), rgb(0.83, 0.21, 0.51), rgb(0.51, 0.58, 0.59), rgb(0.4, 0.48, 0.51),
          rgb(0.03, 0.21, 0.26), named(Named::primary), BibTeXFont::monospacedOfSize(13)};
  return values;
}

}  // namespace

// Defines the members that the header's macro declares, so a getter added there needs a line here
// as well. The second argument is the name of a record function, called at each read, which costs
// only a reference to the existing record. Names go through Latin-1 and so must stay within it.
// The font size is 13 for each theme, including the default pair, whose font descriptor carries no
// point size.
#define VOREL_BUILT_IN_THEME(Class, values)                                                 \
  QString Class::name() const { return QString::fromLatin1(values().name); }                \
  BibTeXColor Class::backgroundColor() const { return values().background; }                \
  BibTeXColor Class::entryTypeColor() const { return values().entryType; }                  \
  BibTeXColor Class::citationKeyColor() const { return values().citationKey; }              \
  BibTeXColor Class::fieldNameColor() const { return values().fieldName; }                  \
  BibTeXColor Class::stringColor() const { return values().string; }                        \
  BibTeXColor Class::numberColor() const { return values().number; }                        \
  BibTeXColor Class::punctuationColor() const { return values().punctuation; }              \
  BibTeXColor Class::operatorColor() const { return values().operator_; }                   \
  BibTeXColor Class::commentColor() const { return values().comment; }                      \
  BibTeXColor Class::specialColor() const { return values().special; }                      \
  BibTeXColor Class::constantColor() const { return values().constant; }                    \
  BibTeXColor Class::commandColor() const { return values().command; }                      \
  BibTeXColor Class::mathColor() const { return values().math; }                            \
  BibTeXColor Class::accentColor() const { return values().accent; }                        \
  BibTeXColor Class::textColor() const { return values().text; }                            \
  BibTeXColor Class::lineNumberColor() const { return values().lineNumber; }                \
  BibTeXColor Class::selectionColor() const { return values().selection; }                  \
  BibTeXColor Class::borderColor() const { return values().border; }                        \
  BibTeXFont Class::font() const { return values().font; }                                  \
  double Class::fontSize() const { return 13; }

// A built-in theme takes three matching parts: its class in the header, its record above and its
// line here.
VOREL_BUILT_IN_THEME(DefaultLightTheme, defaultLight)
VOREL_BUILT_IN_THEME(DefaultDarkTheme, defaultDark)
VOREL_BUILT_IN_THEME(XcodeLightTheme, xcodeLight)
VOREL_BUILT_IN_THEME(XcodeDarkTheme, xcodeDark)
VOREL_BUILT_IN_THEME(MonokaiTheme, monokai)
VOREL_BUILT_IN_THEME(SolarizedLightTheme, solarizedLight)
VOREL_BUILT_IN_THEME(SolarizedDarkTheme, solarizedDark)
#undef VOREL_BUILT_IN_THEME

AdaptiveTheme::AdaptiveTheme(AnyBibTeXTheme light, AnyBibTeXTheme dark, ColorSchemeSource source)
    : m_lightTheme(std::move(light)), m_darkTheme(std::move(dark)), m_colorScheme(std::move(source)) {}

// An empty source is tested before it is called, since calling an empty std::function throws. The
// reference points into a theme owned by this object and must not outlive it. Nothing is cached,
// so two reads in a row can come from different themes if the scheme changes between them.
const BibTeXTheme& AdaptiveTheme::current() const {
  bool dark = m_colorScheme && m_colorScheme() == BibTeXColorScheme::dark;
  return dark ? *m_darkTheme : *m_lightTheme;
}

// Each getter forwards to the chosen theme. The inherited color() works through these same
// getters, so it follows the scheme without an override, and an adaptive theme held inside another
// makes its own choice in turn.
QString AdaptiveTheme::name() const { return current().name(); }
BibTeXColor AdaptiveTheme::backgroundColor() const { return current().backgroundColor(); }
BibTeXColor AdaptiveTheme::entryTypeColor() const { return current().entryTypeColor(); }
BibTeXColor AdaptiveTheme::citationKeyColor() const { return current().citationKeyColor(); }
BibTeXColor AdaptiveTheme::fieldNameColor() const { return current().fieldNameColor(); }
BibTeXColor AdaptiveTheme::stringColor() const { return current().stringColor(); }
BibTeXColor AdaptiveTheme::numberColor() const { return current().numberColor(); }
BibTeXColor AdaptiveTheme::punctuationColor() const { return current().punctuationColor(); }
BibTeXColor AdaptiveTheme::operatorColor() const { return current().operatorColor(); }
BibTeXColor AdaptiveTheme::commentColor() const { return current().commentColor(); }
BibTeXColor AdaptiveTheme::specialColor() const { return current().specialColor(); }
BibTeXColor AdaptiveTheme::constantColor() const { return current().constantColor(); }
BibTeXColor AdaptiveTheme::commandColor() const { return current().commandColor(); }
BibTeXColor AdaptiveTheme::mathColor() const { return current().mathColor(); }
BibTeXColor AdaptiveTheme::accentColor() const { return current().accentColor(); }
BibTeXColor AdaptiveTheme::textColor() const { return current().textColor(); }
BibTeXColor AdaptiveTheme::lineNumberColor() const { return current().lineNumberColor(); }
BibTeXColor AdaptiveTheme::selectionColor() const { return current().selectionColor(); }
BibTeXColor AdaptiveTheme::borderColor() const { return current().borderColor(); }
// Font and size are forwarded too, so a change of scheme can alter text metrics as well as colours
// when the two themes differ.
BibTeXFont AdaptiveTheme::font() const { return current().font(); }
double AdaptiveTheme::fontSize() const { return current().fontSize(); }
