// Values as content: what the content cast accepts and makes of it.
#pragma once

#include "runel/library/diag.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/value.h"

namespace runel {

// None is the empty content, a string a text, a symbol a symbol element with its current text,
// content stays as it is; any other value fails with the mismatch that expects content.
HintedResult<Content> content_from_value(Value v);

// The content that shows a value in a document: none shows nothing, numbers, strings, versions and
// decimals their text, a symbol its current text, a module its content, content itself; any
// other value its representation. Never fails.
Content display(Value v);

}  // namespace runel
