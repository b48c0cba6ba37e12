// The argument readers of the `repeat` element.
#pragma once

#include <optional>

#include "runel/library/diag.h"
#include "runel/library/foundations/content.h"
#include "runel/library/layout/length.h"

namespace runel {

class Args;

// What a `repeat` set rule sets.
struct RepeatSet {
  std::optional<Length> gap;
  std::optional<bool> justify;
};
// The fields of a `repeat` call.
struct RepeatFields {
  Content body;
  std::optional<Length> gap;
  std::optional<bool> justify;
};

// `gap` and `justify` (named).
SourceResult<RepeatSet> repeat_set(Args& args);
// `body` (the first positional argument), then `gap` and `justify`. A missing body is reported
// only after the named arguments were read, so a bad `gap` is what the user sees first.
SourceResult<RepeatFields> repeat_construct(Args& args);

}  // namespace runel
