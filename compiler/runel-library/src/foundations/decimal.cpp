#include "runel/library/foundations/decimal.h"

namespace runel {

std::optional<Decimal> Decimal::from_parts(bool negative, uint32_t scale, u128 mantissa) {
  if (scale > kMaxScale || mantissa > kMaxMantissa) return std::nullopt;
  Decimal d;
  d.m_flags = (negative ? 1u << 31 : 0u) | (scale << 16);
  d.m_lo = static_cast<uint32_t>(mantissa);
  d.m_mid = static_cast<uint32_t>(mantissa >> 32);
  d.m_hi = static_cast<uint32_t>(mantissa >> 64);
  return d;
}

Decimal Decimal::from_i64(int64_t value) {
  u128 magnitude = value < 0 ? u128(0) - static_cast<u128>(static_cast<i128>(value)) : static_cast<u128>(value);
  return *from_parts(value < 0, 0, magnitude);
}

namespace {

// The mantissa and scale with trailing decimal zeros removed, so equal numbers compare equal.
std::pair<u128, uint32_t> normalized(const Decimal& d) {
  u128 m = d.mantissa();
  uint32_t scale = d.scale();
  while (scale > 0 && m % 10 == 0) {
    m /= 10;
    scale--;
  }
  return {m, scale};
}

}  // namespace

bool operator==(const Decimal& a, const Decimal& b) {
  if (a.is_zero() || b.is_zero()) return a.is_zero() && b.is_zero();
  return a.is_negative() == b.is_negative() && normalized(a) == normalized(b);
}

}  // namespace runel
