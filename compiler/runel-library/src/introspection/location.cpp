#include "runel/library/introspection/location.h"

#include <cstdint>

#include <fmt/format.h>

namespace runel {

std::string Location::debug() const {
  // fmt has no portable u128 formatting, so the two words are printed one after the other.
  auto high = static_cast<uint64_t>(m_hash >> 64);
  auto low = static_cast<uint64_t>(m_hash);
  return fmt::format("Location({:016x}{:016x})", high, low);
}

}  // namespace runel
