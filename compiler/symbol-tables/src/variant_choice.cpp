#include "runel/symbol_tables/variant_choice.h"

#include <algorithm>
#include <functional>

#include "variant_choice_data.h"

namespace runel::symbol_tables {

namespace {

// Byte order, compared inline: names are a few letters, where a call per comparison dominates.
bool name_less(std::string_view a, std::string_view b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; i++) {
    if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
  }
  return a.size() < b.size();
}

}  // namespace

uint32_t choice_root(std::span<const VariantEntry> list) {
  const std::span<const VariantEntry> pool = kChoice.pool;
  // std::less orders pointers into different arrays too.
  if (std::less<>()(list.data(), pool.data()) || !std::less<>()(list.data(), pool.data() + pool.size())) {
    return kNoChoice;
  }
  const ChoiceRoot& root = kChoice.roots[static_cast<size_t>(list.data() - pool.data())];
  return root.size == list.size() ? root.state : kNoChoice;
}

uint32_t choice_step(uint32_t state, std::string_view name) {
  const ChoiceState& from = kChoice.states[state];
  const std::string_view* names = kChoice.names.data() + from.names;
  // Names are numbered in byte order, so the steps sorted by number are sorted by name too.
  const std::span<const ChoiceStep> steps = kChoice.steps.subspan(from.steps, from.step_count);
  const auto step = std::lower_bound(steps.begin(), steps.end(), name, [names](const ChoiceStep& s, std::string_view n) {
    return name_less(names[s.name], n);
  });
  if (step == steps.end() || name_less(name, names[step->name])) return kNoChoice;
  return step->target;
}

size_t choice_best(uint32_t state) { return kChoice.states[state].best; }

}  // namespace runel::symbol_tables
