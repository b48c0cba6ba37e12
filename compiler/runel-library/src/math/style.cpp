/*
 * Maps math sizes and variants to the styles that apply them. One group of functions derives
 * styles from the current chain, for numerators, denominators and superscripts, or switches on a
 * font feature. The functions in `math_style` instead wrap a given body in fixed styles and ignore
 * the surrounding ones.
 */
#include "runel/library/math/style.h"

#include "runel/library/gen/math/style.gen.h"
#include "runel/library/math/equation.h"
#include "runel/library/text/text_elem.h"

namespace runel {

// Each nesting level goes one size down until the smallest, which maps to itself. Fractions nested
// in numerators from Display run Text, Script, ScriptScript, and then stay at ScriptScript.
MathSize numerator_size(MathSize size) {
  switch (size) {
    case MathSize::Display: return MathSize::Text;
    case MathSize::Text: return MathSize::Script;
    case MathSize::Script:
    case MathSize::ScriptScript: return MathSize::ScriptScript;
  }
  // Reached only by a value outside the enumerators. The switch has no default label, so a
  // compiler can warn when a new enumerator is not handled.
  return MathSize::ScriptScript;
}

// Differs from `numerator_size` for Display alone: a superscript there drops straight to Script,
// where a numerator becomes Text.
MathSize superscript_size(MathSize size) {
  switch (size) {
    case MathSize::Display:
    case MathSize::Text: return MathSize::Script;
    case MathSize::Script:
    case MathSize::ScriptScript: return MathSize::ScriptScript;
  }
  return MathSize::ScriptScript;
}

namespace {

// The value 1 switches the OpenType feature on.
Styles with_feature(std::array<char, 4> tag) {
  return Styles::from(TextElem::set_features(FontFeatures{{{FontTag{tag}, 1}}}));
}

}  // namespace

// `dtls` selects dotless forms, used for letters such as i and j under an accent; `flac` below
// selects flattened accents for tall bases.
Styles style_dtls() { return with_feature({'d', 't', 'l', 's'}); }
Styles style_flac() { return with_feature({'f', 'l', 'a', 'c'}); }

Styles style_for_numerator(StyleChain styles) {
  return Styles::from(EquationElem::set_size(numerator_size(EquationElem::get_size(styles))));
}

// Same size as the numerator, plus cramped, which in math typesetting keeps superscripts lower.
// The numerator style leaves cramped untouched, so the surrounding value still holds there.
Styles style_for_denominator(StyleChain styles) {
  Styles out = style_for_numerator(styles);
  out.push(EquationElem::set_cramped(true));
  return out;
}

Styles style_for_superscript(StyleChain styles) {
  return Styles::from(EquationElem::set_size(superscript_size(EquationElem::get_size(styles))));
}

// Plain is the one variant whose family has a different name, Serif; the others map to their
// namesake.
symbol_tables::LetterFamily letter_family(MathVariant variant) {
  using symbol_tables::LetterFamily;
  switch (variant) {
    case MathVariant::Plain: return LetterFamily::Serif;
    case MathVariant::Fraktur: return LetterFamily::Fraktur;
    case MathVariant::SansSerif: return LetterFamily::SansSerif;
    case MathVariant::Monospace: return LetterFamily::Monospace;
    case MathVariant::DoubleStruck: return LetterFamily::DoubleStruck;
    case MathVariant::Chancery: return LetterFamily::Chancery;
    case MathVariant::Roundhand: return LetterFamily::Roundhand;
  }
  return LetterFamily::Serif;
}

namespace math_style {

namespace {

Content with_variant(Content body, MathVariant variant) {
  return std::move(body).styled_with_property(EquationElem::set_variant(variant));
}

// Both properties are written even when `cramped` is false, so the result does not depend on
// whether the surroundings are cramped.
Content sized(Content body, MathSize size, bool cramped) {
  Styles styles = Styles::from(EquationElem::set_size(size));
  styles.push(EquationElem::set_cramped(cramped));
  return std::move(body).styled_with_map(std::move(styles));
}

}  // namespace

// `custom(false)` is an explicit choice, distinct from the automatic setting in which no choice is
// made.
Content upright(Content body) {
  return std::move(body).styled_with_property(EquationElem::set_italic(Smart<bool>::custom(false)));
}
Content italic(Content body) {
  return std::move(body).styled_with_property(EquationElem::set_italic(Smart<bool>::custom(true)));
}
Content bold(Content body) { return std::move(body).styled_with_property(EquationElem::set_bold(true)); }

Content serif(Content body) { return with_variant(std::move(body), MathVariant::Plain); }
Content sans(Content body) { return with_variant(std::move(body), MathVariant::SansSerif); }
// `scr` and `cal` are separate variants, Roundhand and Chancery, and `letter_family` keeps them
// apart.
Content scr(Content body) { return with_variant(std::move(body), MathVariant::Roundhand); }
Content cal(Content body) { return with_variant(std::move(body), MathVariant::Chancery); }
Content frak(Content body) { return with_variant(std::move(body), MathVariant::Fraktur); }
Content mono(Content body) { return with_variant(std::move(body), MathVariant::Monospace); }
Content bb(Content body) { return with_variant(std::move(body), MathVariant::DoubleStruck); }

Content display(Content body, bool cramped) { return sized(std::move(body), MathSize::Display, cramped); }
// The trailing underscore is needed because `inline` is a C++ keyword. The size it sets is Text.
Content inline_(Content body, bool cramped) { return sized(std::move(body), MathSize::Text, cramped); }
Content script(Content body, bool cramped) { return sized(std::move(body), MathSize::Script, cramped); }
Content sscript(Content body, bool cramped) { return sized(std::move(body), MathSize::ScriptScript, cramped); }

}  // namespace math_style

}  // namespace runel
