// Small steps every rule takes when it builds HTML elements.
#pragma once

#include <string_view>

#include "runel/library/foundations/content.h"
#include "runel/library/gen/html/html.gen.h"

namespace runel::html {

// Adds a CSS property to the element's list, making the list when it has none.
void with_css(HtmlElem& elem, std::string_view name, SharedString value);

// The content as the body of an otherwise unset block, so that realization keeps it out of
// paragraphs.
Content as_block(Content content);

}  // namespace runel::html
