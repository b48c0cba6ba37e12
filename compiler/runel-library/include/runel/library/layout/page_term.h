// The localized term "page": the text of an automatic page supplement, and the alternative text of
// a link to a position in the document.
#pragma once

#include <string_view>

namespace runel {

class StyleChain;

// The term in the text language and region of `styles` (English when none is set). Static text.
std::string_view page_supplement_term(StyleChain styles);

}  // namespace runel
