// The argument readers of `hide`, which keeps its body's space but draws nothing of it, and of the
// element behind `layout`, which calls a function with the size of the outer container.
//
// The elements come with the element descriptors; these readers give their field values.
#pragma once

#include "runel/library/diag.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/func.h"

namespace runel {

class Args;

struct HideFields {
  Content body;
};

// The first positional argument as the body; "missing argument: body" without one.
SourceResult<HideFields> hide_construct(Args& args);

struct LayoutFields {
  Func func;
};

// The required positional function; "missing argument: func" without one.
SourceResult<LayoutFields> layout_construct(Args& args);

}  // namespace runel
