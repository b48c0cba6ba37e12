// The engine's bounds on what one compile makes: the pages and regions of a layout, and the values
// one operation grows (strings, bytes, arrays and content made by ranges, repetition, joins and
// data decoding). Each is far above any real document and far below what takes down the editor
// the compiler runs in; the route keeps the depth limits (route.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "runel/library/diag.h"

namespace runel::limits {

// Twenty times the pages of a very long real document: a layout loop that would make more
// pages or regions has met a huge length or count, and must not eat the memory.
inline constexpr size_t MAX_LAYOUT_REGIONS = 200'000;

// Whether one layout may make `count` pages or regions.
HintedResult<void> check_layout_regions(size_t count);

// Cells of one grid or table, the empty ones that fill it included: a table of 4,000 pages at 50
// cells a page. A huge column or row count, or a cell placed far out, fails at the grid instead of
// making and laying out that many default cells.
inline constexpr size_t MAX_GRID_CELLS = 200'000;

// A quarter of a gibibyte: eight million array items or a string of 256 MiB, where a long real
// document makes values of a few megabytes. An operation with a count checks the size it would
// make before allocating anything, so a huge count fails at once; one that grows piece by piece
// (replacing, decoding) stops at the budget.
inline constexpr uint64_t MAX_VALUE_BYTES = uint64_t{256} << 20;

// Whether one operation may make `count` items of `item_bytes` each; the product may overflow.
MessageResult<void> check_value_size(uint64_t count, uint64_t item_bytes = 1);

}  // namespace runel::limits
