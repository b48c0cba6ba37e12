#include "runel/library/foundations/location.h"

#include <cstdint>

#include <fmt/format.h>

namespace runel {

Location Location::variant(uint64_t n) const {
  StableHasher h;
  h.write_u128(m_hash);
  h.write_u64(n);
  return Location(h.finish128());
}

std::string Location::debug() const {
  // The low bits tell locations apart in a message; the alternate debug form shows all of them.
  return fmt::format("Location({})", static_cast<uint64_t>(m_hash & 0xFFFF));
}

}  // namespace runel
