/*
 * Keeps CSS properties sorted by name with one value per name. Because `push` holds that order,
 * two lists given the same properties in different orders compare and hash alike.
 */
#include "runel/library/html/css_properties.h"

#include <algorithm>

#include "runel/utils/debug_str.h"
#include "runel/utils/hash.h"

namespace runel::html {

// With `color` and `width` present, pushing `margin` finds index 1 and inserts there; pushing
// `color` finds index 0 and replaces its value.
void Properties::push(std::string_view name, SharedString value) {
  // std::string_view orders bytewise with a prefix first, as the list is kept.
  const Property* at = std::lower_bound(m_list.begin(), m_list.end(), name,
                                        [](const Property& p, std::string_view n) { return p.name < n; });
  size_t index = static_cast<size_t>(at - m_list.begin());
  // The search may end past the last entry, so the bound is tested before the name is read.
  if (index < m_list.size() && m_list[index].name == name) {
    m_list.at_mut(index).value = std::move(value);
    return;
  }
  m_list.insert(index, Property{name, std::move(value)});
}

// The pointer refers into the list, so use it before the next `push`.
const SharedString* Properties::get(std::string_view name) const {
  for (const Property& p : m_list) {
    if (p.name == name) return &p.value;
  }
  return nullptr;
}

std::string Properties::debug() const {
  std::string out = "Properties [";
  for (size_t i = 0; i < m_list.size(); i++) {
    if (i > 0) out += ", ";
    out += std::string(m_list[i].name) + ": " + debug_str(m_list[i].value.view());
  }
  return out + "]";
}

void Properties::hash(StableHasher& h) const {
  h.write_usize(m_list.size());
  for (const Property& p : m_list) {
    h.write_str(p.name);
    h.write_str(p.value.view());
  }
}

bool operator==(const Properties& a, const Properties& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace runel::html
