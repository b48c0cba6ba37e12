#include "runel/library/engine/limits.h"

#include <fmt/format.h>

namespace runel::limits {

MessageResult<void> check_value_size(uint64_t count, uint64_t item_bytes) {
  uint64_t bytes;
  if (!__builtin_mul_overflow(count, item_bytes, &bytes) && bytes <= MAX_VALUE_BYTES) return {};
  return Err(SharedString(fmt::format("value would take more than {} MiB of memory", MAX_VALUE_BYTES >> 20)));
}

}  // namespace runel::limits
