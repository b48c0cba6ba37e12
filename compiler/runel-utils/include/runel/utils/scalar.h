// Scalar: a 64-bit float that never holds NaN.
//
// A plain value of 8 bytes; copying it is free and it may be shared across threads like a double.
// Every way in (the constructor and every arithmetic result) turns NaN into 0.0, which is what lets
// lengths, ratios and angles built on it be compared, ordered and hashed. Infinities pass through.
// The order is total over stored values, with -0.0 equal to 0.0. A NaN seen by a comparison (only
// possible for a plain double on the other side) ends the process with "float is NaN".
//
// Hashing writes the float's bit pattern, so -0.0 and 0.0 compare equal but hash differently.
#pragma once

#include <bit>
#include <compare>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "runel/utils/fatal.h"
#include "runel/utils/hash.h"

namespace runel {

class Scalar {
 public:
  constexpr Scalar() = default;
  constexpr Scalar(double value)
      : m_value(value != value ? 0.0 : value) {}  // NOLINT: implicit by design

  constexpr double get() const { return m_value; }

  bool eq(Scalar other) const { return eq(other.m_value); }
  bool eq(double other) const {
    check(other);
    return m_value == other;
  }
  std::weak_ordering cmp(Scalar other) const { return cmp(other.m_value); }
  std::weak_ordering cmp(double other) const {
    check(other);
    if (m_value < other) return std::weak_ordering::less;
    if (m_value > other) return std::weak_ordering::greater;
    return std::weak_ordering::equivalent;
  }
  // Never unordered: a NaN operand ends the process before it could be.
  std::partial_ordering partial_cmp(Scalar other) const { return cmp(other); }

  void hash(StableHasher& h) const { h.write_u64(std::bit_cast<uint64_t>(m_value)); }

  // The shortest decimal text that reads back as the same float ("1", "0.1", "-0", "inf", "1e+20").
  std::string to_string() const;

  friend bool operator==(Scalar a, Scalar b) { return a.eq(b); }
  friend bool operator==(Scalar a, double b) { return a.eq(b); }
  friend std::weak_ordering operator<=>(Scalar a, Scalar b) { return a.cmp(b); }
  friend std::weak_ordering operator<=>(Scalar a, double b) { return a.cmp(b); }

  friend constexpr Scalar operator+(Scalar a, Scalar b) { return Scalar(a.m_value + b.m_value); }
  friend constexpr Scalar operator-(Scalar a, Scalar b) { return Scalar(a.m_value - b.m_value); }
  friend constexpr Scalar operator*(Scalar a, Scalar b) { return Scalar(a.m_value * b.m_value); }
  friend constexpr Scalar operator/(Scalar a, Scalar b) { return Scalar(a.m_value / b.m_value); }
  friend constexpr Scalar operator-(Scalar a) { return Scalar(-a.m_value); }
  constexpr Scalar& operator+=(Scalar b) { return *this = *this + b; }
  constexpr Scalar& operator-=(Scalar b) { return *this = *this - b; }
  constexpr Scalar& operator*=(Scalar b) { return *this = *this * b; }
  constexpr Scalar& operator/=(Scalar b) { return *this = *this / b; }

 private:
  void check(double other) const {
    if (m_value != m_value || other != other) fatal("float is NaN");
  }

  double m_value = 0.0;
};

static_assert(sizeof(Scalar) == sizeof(double));

std::ostream& operator<<(std::ostream& out, Scalar s);

}  // namespace runel
