/*
 * Turns oversized layouts and values into ordinary errors; a count or size exactly at its limit
 * still passes.
 */
#include "runel/library/engine/limits.h"

#include <fmt/format.h>

namespace runel::limits {

HintedResult<void> check_layout_regions(size_t count) {
  if (count <= MAX_LAYOUT_REGIONS) return {};
  return Err(
      HintedString(SharedString(fmt::format("layout would make more than {} pages or regions", MAX_LAYOUT_REGIONS)))
          .and_hint_str("check for a very large length or count, such as a height, a spacing or a number "
                        "of columns"));
}

MessageResult<void> check_value_size(uint64_t count, uint64_t item_bytes) {
  uint64_t bytes;
  // The overflow test must come first: 2^63 items of 2 bytes wrap to 0, which would pass the
  // comparison.
  if (!__builtin_mul_overflow(count, item_bytes, &bytes) && bytes <= MAX_VALUE_BYTES) return {};
  return Err(SharedString(fmt::format("value would take more than {} MiB of memory", MAX_VALUE_BYTES >> 20)));
}

}  // namespace runel::limits
