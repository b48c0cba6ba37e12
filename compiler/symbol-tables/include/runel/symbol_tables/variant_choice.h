// The precomputed variant choice of the constant tables: the best variant of one of their lists
// for a set of applied modifiers, reached by one step per applied name instead of a search of the
// list. The choice is the same as the search's; lists from elsewhere have none.
//
// States are plain numbers into read-only data; any thread may use them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "runel/symbol_tables/variant_entry.h"

namespace runel::symbol_tables {

inline constexpr uint32_t kNoChoice = UINT32_MAX;

// The state of no applied modifiers when `list` is one of the tables' lists; else kNoChoice.
uint32_t choice_root(std::span<const VariantEntry> list);
// The state with `name` applied as well; kNoChoice when no variant has all the names.
uint32_t choice_step(uint32_t state, std::string_view name);
// The index in its list of the state's best variant.
size_t choice_best(uint32_t state);

}  // namespace runel::symbol_tables
