/*
 * Builds the seven built-in colour schemes and finds them by id. Each maker begins with start(),
 * which gives the identity and the banner colours, then fills the remaining 27 colours through
 * short helpers for adaptive, fixed, translucent and named colours. builtOnce() keeps each
 * finished theme in a static, and builtInThemes() copies them into the list that resolve()
 * searches. Nothing changes a theme once it is built, so callers may keep the returned references.
 */
#include "core/editor/services/editor_theme.h"

#include "core/editor/services/named_colors.h"

namespace {

// Both arguments are 0xRRGGBB and come out with alpha 1: a(0xECF5FF, 0x2F3239) has a red of
// 236/255, about 0.93, in the light and 47/255, about 0.18, in the dark.
constexpr EditorColor a(unsigned light, unsigned dark) { return EditorColor::adaptive(Rgba::hex(light), Rgba::hex(dark)); }
constexpr EditorColor f(unsigned rgb) { return EditorColor::fixed(Rgba::hex(rgb)); }
// Black at `lightAlpha` in the light appearance, white at `darkAlpha` in the dark.
constexpr EditorColor veil(double lightAlpha, double darkAlpha) {
  // The tint shifts what lies beneath instead of replacing it: veil(0.04, 0.05) darkens a light
  // background by 4 % and lightens a dark one by 5 %, so it suits themes with different
  // backgrounds.
  return EditorColor::adaptive(Rgba::grey(0, lightAlpha), Rgba::grey(1, darkAlpha));
}
EditorColor n(NamedColor name) { return namedColor(name); }

// The banner colours are the same in every theme.
void setBanners(EditorTheme& t) {
  // withAlpha() replaces the alpha of both the light and the dark red, so a tenth of what lies
  // behind the banner shows through.
  t.errorBannerBackground = n(NamedColor::systemRed).withAlpha(0.9);
  t.errorBannerText = n(NamedColor::white);
  t.warningBannerBackground = f(0xF7E7A6);
  t.warningBannerText = f(0x6B5300);
}

// A maker must assign the other 27 colours itself: one left out stays at the Rgba default, opaque
// black in both appearances, with no error to point it out. `id` decides equality and lookup, so
// it has to be unique among the makers.
EditorTheme start(const char* id, const char* name) {
  EditorTheme t;
  t.id = QString::fromLatin1(id);
  t.name = QString::fromLatin1(name);
  t.isBuiltIn = true;
  setBanners(t);
  return t;
}

// Besides being a theme of its own, this is what resolve() falls back on for an unknown id.
EditorTheme makeXcodeDefault() {
  EditorTheme t = start("xcode-default", "Xcode Default");
  t.background = n(NamedColor::textBackground);
  t.gutterBackground = n(NamedColor::textBackground);
  t.currentLineHighlight = veil(0.04, 0.05);
  t.selection = n(NamedColor::selectedTextBackground);
  t.caret = n(NamedColor::systemBlue);
  t.bracketMatch = a(0xFFFA5C, 0x9E8420);
  t.findMatch = a(0xFFFA5C, 0xB99E28);
  t.plainText = n(NamedColor::label);
  t.lineNumber = n(NamedColor::tertiaryLabel);
  // Sits between the plain text's alpha of 0.85 and the other line numbers' 0.26 or 0.25, so the
  // active number stands out without matching the text.
  t.activeLineNumber = veil(0.72, 0.72);
  t.comment = a(0x707F8C, 0xA3B1BF);
  t.string = a(0xD12F1B, 0xFF8170);
  t.number = a(0x3437DA, 0xD9C97C);
  t.escape = a(0x1C00CF, 0xD0BF69);
  t.keyword = a(0xAD3DA4, 0xFF7AB2);
  t.function = a(0x057CB0, 0x4EB0CC);
  t.interpolated = a(0x4F8187, 0xA167E6);
  t.heading = n(NamedColor::label);
  t.raw = n(NamedColor::secondaryLabel);
  t.link = a(0x0E0EFF, 0x5482FF);
  t.label = a(0x836C28, 0xBF8555);
  t.reference = a(0x4F8187, 0xD0A8FF);
  t.mathDelimiter = f(0x198810);
  t.mathOperator = a(0xAD3DA4, 0xFC5FA3);
  t.operatorToken = n(NamedColor::label);
  t.listMarker = n(NamedColor::secondaryLabel);
  t.error = n(NamedColor::systemRed);
  return t;
}

// Has the same surfaces, caret, match and line number colours as Xcode Default, and differs in the
// current line and the syntax colours. A change meant for both has to be made in both makers.
EditorTheme makeRunelDefault() {
  EditorTheme t = start("runel-default", "Runel Default");
  t.background = n(NamedColor::textBackground);
  t.gutterBackground = n(NamedColor::textBackground);
  // Opaque, unlike the translucent highlights of the other themes: it covers what was painted
  // under it rather than tinting it.
  t.currentLineHighlight = a(0xECF5FF, 0x2F3239);
  t.selection = n(NamedColor::selectedTextBackground);
  t.caret = n(NamedColor::systemBlue);
  t.bracketMatch = a(0xFFFA5C, 0x9E8420);
  t.findMatch = a(0xFFFA5C, 0xB99E28);
  t.plainText = n(NamedColor::label);
  t.lineNumber = n(NamedColor::tertiaryLabel);
  t.activeLineNumber = veil(0.72, 0.72);
  t.comment = a(0x74747C, 0x8E8E93);
  t.string = a(0x198810, 0x54CD56);
  t.number = n(NamedColor::label);
  t.escape = a(0x1C00CF, 0x7866FF);
  t.keyword = a(0xD73948, 0xFF6B7B);
  t.function = a(0x4B69C6, 0x7EA0FF);
  t.interpolated = a(0x8B41B1, 0xD08EFF);
  t.heading = n(NamedColor::label);
  t.raw = n(NamedColor::secondaryLabel);
  t.link = a(0x0E0EFF, 0x5E7CFF);
  t.label = a(0x836C28, 0xD9B65D);
  t.reference = a(0x8B41B1, 0xD08EFF);
  t.mathDelimiter = a(0x198810, 0x54CD56);
  t.mathOperator = a(0xAD3DA4, 0xE072D6);
  t.operatorToken = n(NamedColor::label);
  t.listMarker = n(NamedColor::secondaryLabel);
  t.error = n(NamedColor::systemRed);
  return t;
}

// Background, plain text and keywords follow the appearance, while accents such as strings,
// numbers and functions keep one value on both backgrounds.
EditorTheme makeNord() {
  EditorTheme t = start("nord", "Nord");
  t.background = a(0xECEFF4, 0x2E3440);
  t.gutterBackground = a(0xECEFF4, 0x2E3440);
  t.currentLineHighlight = veil(0.04, 0.05);
  t.selection = a(0xD8DEE9, 0x434C5E);
  t.caret = a(0x5E81AC, 0x88C0D0);
  t.bracketMatch = f(0xBF616A);
  t.findMatch = f(0xEBCB8B);
  t.plainText = a(0x2E3440, 0xD8DEE9);
  t.lineNumber = a(0x9098A6, 0x4C566A);
  t.activeLineNumber = a(0x4C566A, 0x8FBCBB);
  t.comment = a(0x7B88A1, 0x616E88);
  t.string = f(0xA3BE8C);
  t.number = f(0xB48EAD);
  t.escape = a(0xEBCE8D, 0xEBCB8B);
  t.keyword = a(0x5E81AC, 0x81A1C1);
  t.function = f(0x88C0D0);
  t.interpolated = f(0x8FBCBB);
  t.heading = a(0x5E81AC, 0x81A1C1);
  t.raw = a(0x4C566A, 0xD8DEE9);
  t.link = f(0x88C0D0);
  t.label = f(0xD08770);
  t.reference = f(0x81A1C1);
  t.mathDelimiter = f(0xA3BE8C);
  t.mathOperator = f(0x81A1C1);
  t.operatorToken = a(0x4C566A, 0xECEFF4);
  t.listMarker = a(0x5E81AC, 0x81A1C1);
  t.error = f(0xBF616A);
  return t;
}

// Headings, references, list markers and errors share one red pair, so a change to that accent
// touches four lines.
EditorTheme makeAtomOne() {
  EditorTheme t = start("atom-one", "Atom One");
  t.background = a(0xFAFAFA, 0x282C34);
  t.gutterBackground = a(0xFAFAFA, 0x282C34);
  t.currentLineHighlight = veil(0.03, 0.04);
  t.selection = a(0xEAEAEA, 0x3E4451);
  t.caret = a(0x5261FF, 0x528BFF);
  t.bracketMatch = f(0x528BFF);
  t.findMatch = f(0xE5C07B);
  t.plainText = a(0x383A42, 0xABB2BF);
  t.lineNumber = a(0x9D9D9F, 0x4B5263);
  t.activeLineNumber = a(0x383A42, 0x636D83);
  t.comment = a(0xA0A1A7, 0x5C6370);
  t.string = a(0x50A14F, 0x98C379);
  t.number = a(0x986801, 0xD19A66);
  t.escape = a(0x018497, 0x56B6C2);
  t.keyword = a(0xA626A4, 0xC678DD);
  t.function = a(0x4078F2, 0x61AFEF);
  t.interpolated = a(0x986801, 0xBE5046);
  t.heading = a(0xE45649, 0xE06C75);
  t.raw = a(0x50A14F, 0x98C379);
  t.link = a(0x4078F2, 0x61AFEF);
  t.label = a(0x986801, 0xD19A66);
  t.reference = a(0xE45649, 0xE06C75);
  t.mathDelimiter = a(0xA626A4, 0xC678DD);
  t.mathOperator = a(0x018497, 0x56B6C2);
  t.operatorToken = a(0x4078F2, 0x56B6C2);
  t.listMarker = a(0xE45649, 0xE06C75);
  t.error = a(0xE45649, 0xE06C75);
  return t;
}

EditorTheme makeGruvbox() {
  EditorTheme t = start("gruvbox", "Gruvbox");
  t.background = a(0xFBF1C7, 0x282828);
  t.gutterBackground = a(0xFBF1C7, 0x282828);
  t.currentLineHighlight = veil(0.05, 0.06);
  t.selection = a(0xEBDBB2, 0x504945);
  // The pair mirrors the theme: the light caret is the dark background's 0x282828, and the dark
  // caret is the light selection's 0xEBDBB2.
  t.caret = a(0x282828, 0xEBDBB2);
  t.bracketMatch = f(0xB8BB26);
  t.findMatch = f(0xFABD2F);
  t.plainText = a(0x3C3836, 0xEBDBB2);
  t.lineNumber = a(0x928374, 0x7C6F64);
  t.activeLineNumber = a(0x3C3836, 0xBDAE93);
  t.comment = f(0x928374);
  t.string = a(0x79740E, 0xB8BB26);
  t.number = a(0x8F3F71, 0xD3869B);
  t.escape = a(0xD65D0E, 0xFE8019);
  t.keyword = a(0x9D0006, 0xFB4934);
  t.function = a(0x458588, 0x83A598);
  t.interpolated = f(0x8EC07C);
  t.heading = a(0xB16286, 0xD3869B);
  t.raw = a(0x79740E, 0xB8BB26);
  t.link = a(0x076678, 0x83A598);
  t.label = a(0xB57614, 0xFABD2F);
  t.reference = a(0x458588, 0x83A598);
  t.mathDelimiter = f(0x8EC07C);
  t.mathOperator = f(0xFE8019);
  t.operatorToken = a(0x3C3836, 0xEBDBB2);
  t.listMarker = a(0x458588, 0x83A598);
  t.error = a(0x9D0006, 0xFB4934);
  return t;
}

// A dark theme in either appearance: all 27 colours set here are fixed, and only the error
// banner's red, set through start(), still follows the appearance.
EditorTheme makeCatppuccinMocha() {
  EditorTheme t = start("catppuccin-mocha", "Catppuccin Mocha");
  t.background = f(0x1E1E2E);
  t.gutterBackground = f(0x181825);
  // veil() would not do here: in the light appearance it gives black, which would hardly show on
  // the fixed dark background, so the white is fixed as well.
  t.currentLineHighlight = EditorColor::fixed(Rgba::grey(1, 0.05));
  t.selection = f(0x45475A).withAlpha(0.6);
  t.caret = f(0xF5E0DC);
  t.bracketMatch = f(0xF9E2AF).withAlpha(0.45);
  t.findMatch = f(0xF9E2AF).withAlpha(0.45);
  t.plainText = f(0xCDD6F4);
  t.lineNumber = f(0x585B70);
  t.activeLineNumber = f(0xCDD6F4);
  t.comment = f(0x6C7086);
  t.string = f(0xA6E3A1);
  t.number = f(0xFAB387);
  t.escape = f(0xFAB387);
  t.keyword = f(0xF38BA8);
  t.function = f(0xCBA6F7);
  t.interpolated = f(0xCBA6F7);
  t.heading = f(0x89B4FA);
  t.raw = f(0x74C7EC);
  t.link = f(0x89B4FA);
  t.label = f(0x94E2D5);
  t.reference = f(0x94E2D5);
  t.mathDelimiter = f(0xF5C2E7);
  t.mathOperator = f(0xF5C2E7);
  t.operatorToken = f(0xCDD6F4);
  t.listMarker = f(0x6C7086);
  t.error = f(0xF38BA8);
  return t;
}

EditorTheme makeCatppuccinLatte() {
  EditorTheme t = start("catppuccin-latte", "Catppuccin Latte");
  t.background = f(0xEFF1F5);
  t.gutterBackground = f(0xE6E9EF);
  // Black in both appearances, for the reason that Mocha's is white: this background stays light.
  t.currentLineHighlight = EditorColor::fixed(Rgba::grey(0, 0.04));
  t.selection = f(0xACB0BE).withAlpha(0.5);
  t.caret = f(0xDC8A78);
  t.bracketMatch = f(0xDF8E1D).withAlpha(0.45);
  t.findMatch = f(0xDF8E1D).withAlpha(0.45);
  t.plainText = f(0x4C4F69);
  t.lineNumber = f(0x9CA0B0);
  t.activeLineNumber = f(0x4C4F69);
  t.comment = f(0x9CA0B0);
  t.string = f(0x40A02B);
  t.number = f(0xFE640B);
  t.escape = f(0xFE640B);
  t.keyword = f(0xD20F39);
  t.function = f(0x8839EF);
  t.interpolated = f(0x8839EF);
  t.heading = f(0x1E66F5);
  t.raw = f(0x209FB5);
  t.link = f(0x1E66F5);
  t.label = f(0x179299);
  t.reference = f(0x179299);
  t.mathDelimiter = f(0xEA76CB);
  t.mathOperator = f(0xEA76CB);
  t.operatorToken = f(0x4C4F69);
  t.listMarker = f(0x9CA0B0);
  t.error = f(0xD20F39);
  return t;
}

// A function-local static per theme: built once, also under concurrent first use.
template <EditorTheme (*make)()>
const EditorTheme& builtOnce() {
  // Each `make` given as a template argument yields a separate function and so a separate static;
  // with a run-time parameter all themes would share the one built first.
  static const EditorTheme theme = make();
  return theme;
}

}  // namespace

const EditorTheme& EditorTheme::xcodeDefault() { return builtOnce<makeXcodeDefault>(); }
const EditorTheme& EditorTheme::runelDefault() { return builtOnce<makeRunelDefault>(); }
const EditorTheme& EditorTheme::nord() { return builtOnce<makeNord>(); }
const EditorTheme& EditorTheme::atomOne() { return builtOnce<makeAtomOne>(); }
const EditorTheme& EditorTheme::gruvbox() { return builtOnce<makeGruvbox>(); }
const EditorTheme& EditorTheme::catppuccinMocha() { return builtOnce<makeCatppuccinMocha>(); }
const EditorTheme& EditorTheme::catppuccinLatte() { return builtOnce<makeCatppuccinLatte>(); }

// The first call builds all seven. The list holds copies, so its Nord entry is another object than
// the one nord() returns; compare themes with ==, not by address.
const QList<EditorTheme>& EditorTheme::builtInThemes() {
  static const QList<EditorTheme> themes{xcodeDefault(), catppuccinMocha(), runelDefault(), atomOne(),
                                         catppuccinLatte(), gruvbox(), nord()};
  return themes;
}

// The comparison is exact and case-sensitive: `nord` finds Nord, while `Nord` or an empty id ends
// at Xcode Default.
const EditorTheme& EditorTheme::resolve(QStringView id) {
  for (const EditorTheme& theme : builtInThemes())
    if (theme.id == id) return theme;
  return xcodeDefault();
}
