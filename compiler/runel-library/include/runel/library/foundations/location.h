// Location: the identity of one element in the document, a 128-bit hash.
//
// A plain 16-byte value that owns nothing; copy it freely and share it across threads. Two
// locations are equal exactly when their hashes are; hashing writes the 128 bits as one u128.
//
// Locations are derived by hashing along the path of layout calls (see introspection/locator.h),
// never numbered in document order, so the same element gets the same location in every layout
// iteration.
#pragma once

#include <cstdint>
#include <string>

#include "runel/utils/hash.h"

namespace runel {

class Location {
 public:
  constexpr explicit Location(u128 hash) : m_hash(hash) {}

  constexpr u128 raw() const { return m_hash; }
  // A second stable location for a derived copy of the element: the hash of this one then `n`.
  Location variant(uint64_t n) const;

  template <class H>
  void hash(H& h) const {
    h.write_u128(m_hash);
  }
  // "Location(" then the low 16 bits of the hash in decimal, then ")".
  std::string debug() const;

  friend constexpr bool operator==(Location a, Location b) { return a.m_hash == b.m_hash; }

 private:
  u128 m_hash;
};

static_assert(sizeof(Location) == 16);

}  // namespace runel
