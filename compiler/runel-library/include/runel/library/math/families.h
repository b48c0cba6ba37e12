// The font families that math layout tries for an equation's math font.
//
// Borrows the style chain's font list and a process-wide constant list; see FontFamilies.
#pragma once

#include "runel/library/text/text_styles.h"

namespace runel::math {

// The text element's `font` list of the chain (its default when unset), then, with the text
// `fallback` setting on, the math fallback families: the default math font before the text
// fallbacks.
FontFamilies families(StyleChain styles);

}  // namespace runel::math
