/*
 * Answers NaN and the two infinities itself, so that just finite values reach the shared float
 * formatter.
 */
#include "layout/debug_float.h"

#include <cmath>
#include <optional>

#include "runel/library/foundations/repr_float.h"

namespace runel::detail {

std::string debug_float(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  return repr::format_float(value, std::nullopt, true, "").str();
}

}  // namespace runel::detail
