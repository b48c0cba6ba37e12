#include "runel/library/math/style.h"

#include "runel/library/math/equation.h"
#include "runel/library/text/text_elem.h"

namespace runel {

MathSize numerator_size(MathSize size) {
  switch (size) {
    case MathSize::Display: return MathSize::Text;
    case MathSize::Text: return MathSize::Script;
    case MathSize::Script:
    case MathSize::ScriptScript: return MathSize::ScriptScript;
  }
  return MathSize::ScriptScript;
}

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

Styles with_feature(std::array<char, 4> tag) {
  return Styles::from(TextElem::set_features(FontFeatures{{{FontTag{tag}, 1}}}));
}

}  // namespace

Styles style_dtls() { return with_feature({'d', 't', 'l', 's'}); }
Styles style_flac() { return with_feature({'f', 'l', 'a', 'c'}); }

Styles style_for_numerator(StyleChain styles) {
  return Styles::from(EquationElem::set_size(numerator_size(EquationElem::get_size(styles))));
}

Styles style_for_denominator(StyleChain styles) {
  Styles out = style_for_numerator(styles);
  out.push(EquationElem::set_cramped(true));
  return out;
}

Styles style_for_superscript(StyleChain styles) {
  return Styles::from(EquationElem::set_size(superscript_size(EquationElem::get_size(styles))));
}

}  // namespace runel
