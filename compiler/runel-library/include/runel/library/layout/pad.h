// The argument readers of `pad`: padding per side, written as sides, axes (`x`, `y`), `rest` or one
// positional amount.
//
// The element itself comes with the element descriptors; these readers give its field values in
// field order, as its set rule and constructor take them from the arguments.
#pragma once

#include <optional>

#include "runel/library/diag.h"
#include "runel/library/foundations/content.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/rel.h"

namespace runel {

class Args;

// The sides a `pad` set rule or call sets; a side is present exactly when some argument named it.
struct PadSides {
  std::optional<Rel<Length>> left;
  std::optional<Rel<Length>> top;
  std::optional<Rel<Length>> right;
  std::optional<Rel<Length>> bottom;
};

// Reads `rest`, then the first positional relative length (dropped when `rest` was given), then
// `x`, `y` and the four sides, each falling back to the wider one.
SourceResult<PadSides> pad_set(Args& args);

struct PadFields {
  PadSides sides;
  Content body;
};

// The sides as `pad_set` reads them, then the required positional body.
SourceResult<PadFields> pad_construct(Args& args);

}  // namespace runel
