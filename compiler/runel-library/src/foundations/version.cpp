#include "runel/library/foundations/version.h"

#include <algorithm>

namespace runel {

std::strong_ordering Version::cmp(const Version& other) const {
  size_t n = std::max(m_components.size(), other.m_components.size());
  for (size_t i = 0; i < n; i++) {
    if (auto order = get(i) <=> other.get(i); order != 0) return order;
  }
  return std::strong_ordering::equal;
}

std::string Version::display() const {
  std::string out;
  for (size_t i = 0; i < m_components.size(); i++) {
    if (i > 0) out += '.';
    out += std::to_string(m_components[i]);
  }
  return out;
}

void Version::hash(StableHasher& h) const {
  h.write_usize(m_components.size());
  for (uint32_t c : m_components) h.write_u32(c);
}

}  // namespace runel
