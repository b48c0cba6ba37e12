// The style changes that math layout makes for parts of a formula: a smaller math size for
// numerators, denominators and superscripts, cramped denominators, and the font's dotless and
// flattened glyph forms; and the letter family that an equation's alphabet variant asks for.
//
// Each preset answers a fresh list of ready entries that the caller links in front of its chain as
// one new innermost link. Pure functions; any thread may call them.
#pragma once

#include "runel/library/foundations/styles.h"
#include "runel/library/math/math_size.h"
#include "runel/symbol_tables/styling.h"

namespace runel {

// One level smaller than `size`, not below script-script.
MathSize numerator_size(MathSize size);
// Script for display and text, else one level smaller, not below script-script.
MathSize superscript_size(MathSize size);

// One entry: the math size of a numerator under `styles` (a chain without a size counts as text).
Styles style_for_numerator(StyleChain styles);
// Two entries: the numerator's size, then cramped.
Styles style_for_denominator(StyleChain styles);
// One entry: the math size of a superscript under `styles`.
Styles style_for_superscript(StyleChain styles);

// One entry each: the font feature of dotless letters ("dtls") and of flattened accents ("flac"),
// added to the features in effect.
Styles style_dtls();
Styles style_flac();

// The family of the letter styles for a variant; the plain variant (0) is serif.
symbol_tables::LetterFamily letter_family(MathVariant variant);

}  // namespace runel
