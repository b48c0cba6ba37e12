// The debug form of a text shared by the fatal messages of this package: the text in double
// quotes, with quotes, backslashes and control characters escaped.
#pragma once

#include <string>
#include <string_view>

namespace runel::detail {

std::string debug_str(std::string_view text);

}  // namespace runel::detail
