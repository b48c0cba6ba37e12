// The engine's budget for the values one operation grows: strings, bytes, arrays and content
// made by ranges, repetition, joins and data decoding. It stands beside the route's depth limits
// and its bound on layout regions (route.h): each is far above any real document and far below
// what takes down the editor the compiler runs in.
#pragma once

#include <cstdint>

#include "runel/library/diag.h"

namespace runel::limits {

// A quarter of a gibibyte: eight million array items or a string of 256 MiB, where a long real
// document makes values of a few megabytes. An operation checks the size it would make before
// allocating anything, so a huge count fails at once.
inline constexpr uint64_t MAX_VALUE_BYTES = uint64_t{256} << 20;

// Whether one operation may make `count` items of `item_bytes` each; the product may overflow.
MessageResult<void> check_value_size(uint64_t count, uint64_t item_bytes = 1);

}  // namespace runel::limits
