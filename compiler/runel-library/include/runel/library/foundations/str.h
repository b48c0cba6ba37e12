// Str: the language's string value, a SharedString (inline up to 15 bytes, else shared).
#pragma once

#include "runel/utils/shared_string.h"

namespace runel {

using Str = SharedString;

}  // namespace runel
