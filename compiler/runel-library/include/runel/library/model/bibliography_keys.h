// Whether some bibliography of the document holds a key, which decides whether a reference is a
// citation. The answer comes from the previous layout and is recorded, so that the document is laid
// out again when it changes.
#pragma once

#include "runel/library/foundations/label.h"
#include "runel/syntax/span.h"

namespace runel {

struct Engine;

bool bibliography_has(Engine& engine, Label key, Span span);

}  // namespace runel
