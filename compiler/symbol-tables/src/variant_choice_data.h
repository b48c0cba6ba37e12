// The precomputed variant choice of the constant tables, which the generator writes beside them.
//
// For each variant list, every set of names that some variant has is a state that knows its best
// variant and, for each name, the state of the set with that name added. Names are numbered per
// list in byte order, and a state's steps are sorted by that number.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "runel/symbol_tables/variant_choice.h"
#include "runel/symbol_tables/variant_entry.h"

namespace runel::symbol_tables {

struct ChoiceState {
  uint32_t names;  // where the list's names start in ChoiceData::names
  uint32_t steps;  // [steps, steps + step_count) of ChoiceData::steps
  uint16_t step_count;
  uint16_t best;  // the best variant's index in its list
};

struct ChoiceStep {
  uint32_t target;
  uint16_t name;  // the added name's number in its list
};

struct ChoiceRoot {
  uint32_t state;  // kNoChoice where no list starts
  uint32_t size;
};

struct ChoiceData {
  std::span<const VariantEntry> pool;  // every list of the tables, one after the other
  std::span<const std::string_view> names;
  std::span<const ChoiceState> states;
  std::span<const ChoiceStep> steps;
  std::span<const ChoiceRoot> roots;  // one per pool entry
};

extern const ChoiceData kChoice;

}  // namespace runel::symbol_tables
