/*
 * Answers size, membership and inclusion by rescanning the dotted text on each call; `is_subset`
 * runs one `contains` scan per name.
 */
#include "runel/symbol_tables/variant_entry.h"

#include <algorithm>

namespace runel {

size_t ModifierSet::size() const {
  // Without this, the empty text would count as one name.
  if (m_text.empty()) return 0;
  return static_cast<size_t>(std::count(m_text.begin(), m_text.end(), '.')) + 1;
}

bool ModifierSet::contains(std::string_view name) const {
  for (std::string_view item : *this) {
    if (item == name) return true;
  }
  return false;
}

bool ModifierSet::is_subset(ModifierSet other) const {
  for (std::string_view name : *this) {
    if (!other.contains(name)) return false;
  }
  return true;
}

}  // namespace runel
