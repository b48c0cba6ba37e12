// The `math` module: what math mode resolves bare names against and authors reach as `math.…`.
//
// `math::module` builds a fresh module each call (the library builds one); it binds the elements,
// the style and delimiter functions, the text operators, the spacing amounts and every top-level
// symbol of `sym`, in that order. Symbol values refer to the constant tables, nothing is copied.
#pragma once

#include "runel/library/foundations/module.h"

namespace runel::math {

Module module();

}  // namespace runel::math
