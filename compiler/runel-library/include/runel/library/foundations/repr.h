// The source-code form of texts: how a string is written as a Runel string literal.
#pragma once

#include <string_view>

#include "runel/utils/shared_string.h"

namespace runel::repr {

// The text in double quotes with the escapes of string literals: \t \n \r \" \\, and \u{...} for
// U+0000, for code points that are not printable, and for combining marks above U+02FF.
SharedString repr_str(std::string_view text);

}  // namespace runel::repr
