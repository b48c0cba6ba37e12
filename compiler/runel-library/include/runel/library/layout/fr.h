// Fr: a fraction, one NaN-free float naming a share of the space that is left over.
//
// A plain 8-byte value that owns nothing; copy it freely and share it across threads like a double.
// Results that would be NaN are stored as 0. Equality and order are total; hashing writes the
// float's bits.
#pragma once

#include <compare>
#include <iosfwd>
#include <string>

#include "runel/library/layout/abs.h"
#include "runel/utils/hash.h"
#include "runel/utils/scalar.h"
#include "runel/utils/shared_string.h"

namespace runel {

class Fr {
 public:
  constexpr Fr() = default;
  constexpr explicit Fr(double fr) : m_value(fr) {}

  static constexpr Fr zero() { return Fr(); }
  static constexpr Fr one() { return Fr(1.0); }

  constexpr double get() const { return m_value.get(); }
  bool is_zero() const { return m_value == 0.0; }

  // What this fraction receives of `remaining` when all fractions sum to `total`: never negative,
  // and zero when the quotient or the remaining space is not finite.
  Abs share(Fr total, Abs remaining) const;

  void hash(StableHasher& h) const { m_value.hash(h); }
  // "Fr(1.5)", the float in its debug form.
  std::string debug() const;
  // The value rounded to two places, then "fr": "2.5fr".
  SharedString repr() const;

  friend bool operator==(Fr a, Fr b) { return a.m_value == b.m_value; }
  friend std::weak_ordering operator<=>(Fr a, Fr b) { return a.m_value <=> b.m_value; }

  friend constexpr Fr operator+(Fr a, Fr b) { return Fr(a.m_value + b.m_value); }
  friend constexpr Fr operator-(Fr a, Fr b) { return Fr(a.m_value - b.m_value); }
  friend constexpr Fr operator-(Fr a) { return Fr(-a.m_value); }
  friend constexpr Fr operator*(Fr a, double f) { return Fr(a.m_value * f); }
  friend constexpr Fr operator*(double f, Fr a) { return Fr(a.m_value * f); }
  friend constexpr Fr operator/(Fr a, double f) { return Fr(a.m_value / f); }
  // A plain float, but still 0 where the quotient would be NaN.
  friend constexpr double operator/(Fr a, Fr b) { return (a.m_value / b.m_value).get(); }
  constexpr Fr& operator+=(Fr b) { return *this = *this + b; }

 private:
  constexpr explicit Fr(Scalar value) : m_value(value) {}

  Scalar m_value;
};

static_assert(sizeof(Fr) == 8);

std::ostream& operator<<(std::ostream& out, Fr fr);

}  // namespace runel
