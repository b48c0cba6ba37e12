// The debug names of the numeral systems: "Arabic", "LowerRoman", ..., "Symbols".
#pragma once

#include <string_view>

#include "runel/library/model/numeral_system.h"

namespace runel {

std::string_view numeral_system_debug(NamedNumeralSystem system);

}  // namespace runel
