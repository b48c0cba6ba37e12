// Full Unicode lower case, the form family names are compared in.
#pragma once

#include <string>
#include <string_view>

namespace runel {

std::string unicode_lowercase(std::string_view text);

}  // namespace runel
