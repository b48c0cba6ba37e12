// The float debug form shared by the debug texts of the layout quantities: the shortest text that
// reads back as the same float, always with a fraction or an exponent ("72.0", "1e16", "1e-5"),
// and "inf", "-inf" and "NaN" for the special values.
#pragma once

#include <string>

namespace runel::detail {

std::string debug_float(double value);

}  // namespace runel::detail
