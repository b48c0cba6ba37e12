// Decimal: a 128-bit decimal number, sign and scale in one flags word and a 96-bit mantissa.
//
// The value is (-1)^sign * mantissa / 10^scale with a scale of 0 to 28. A plain 16-byte value;
// copy it freely and share it across threads. Equality is numeric (1.0 equals 1.00, -0 equals 0);
// hashing writes the stored words, so numerically equal decimals of different scales hash apart.
#pragma once

#include <cstdint>
#include <optional>

#include "runel/utils/hash.h"

namespace runel {

// TODO: parsing, arithmetic, rounding and the text forms come with the decimal type.
class Decimal {
 public:
  static constexpr uint32_t kMaxScale = 28;
  static constexpr u128 kMaxMantissa = (u128{1} << 96) - 1;

  constexpr Decimal() = default;
  // None when the mantissa needs more than 96 bits or the scale is above 28.
  static std::optional<Decimal> from_parts(bool negative, uint32_t scale, u128 mantissa);
  static Decimal from_i64(int64_t value);

  bool is_negative() const { return (m_flags >> 31) != 0; }
  uint32_t scale() const { return (m_flags >> 16) & 0xFF; }
  u128 mantissa() const { return (u128{m_hi} << 64) | (u128{m_mid} << 32) | m_lo; }
  bool is_zero() const { return m_lo == 0 && m_mid == 0 && m_hi == 0; }

  void hash(StableHasher& h) const {
    h.write_u32(m_flags);
    h.write_u32(m_hi);
    h.write_u32(m_lo);
    h.write_u32(m_mid);
  }

  friend bool operator==(const Decimal& a, const Decimal& b);

 private:
  uint32_t m_flags = 0;
  uint32_t m_hi = 0;
  uint32_t m_lo = 0;
  uint32_t m_mid = 0;
};

static_assert(sizeof(Decimal) == 16);

}  // namespace runel
