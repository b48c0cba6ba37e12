// Em: a font-relative length, one NaN-free float counting multiples of the current text size.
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

namespace runel {

class Em {
 public:
  constexpr Em() = default;
  constexpr explicit Em(double em) : m_value(em) {}

  static constexpr Em zero() { return Em(); }
  static constexpr Em one() { return Em(1.0); }

  constexpr double get() const { return m_value.get(); }
  bool is_zero() const { return m_value == 0.0; }
  bool is_finite() const;

  // This many ems of a font of `font_size`: zero for a zero em without looking at the size, and
  // zero where the product is not finite.
  Abs at(Abs font_size) const;

  void hash(StableHasher& h) const { m_value.hash(h); }
  // The float debug form, then "em": "1.5em".
  std::string debug() const;

  friend bool operator==(Em a, Em b) { return a.m_value == b.m_value; }
  friend std::weak_ordering operator<=>(Em a, Em b) { return a.m_value <=> b.m_value; }

  friend constexpr Em operator+(Em a, Em b) { return Em(a.m_value + b.m_value); }
  friend constexpr Em operator-(Em a, Em b) { return Em(a.m_value - b.m_value); }
  friend constexpr Em operator-(Em a) { return Em(-a.m_value); }
  friend constexpr Em operator*(Em a, double f) { return Em(a.m_value * f); }
  friend constexpr Em operator*(double f, Em a) { return Em(a.m_value * f); }
  friend constexpr Em operator/(Em a, double f) { return Em(a.m_value / f); }
  // A plain float, but still 0 where the quotient would be NaN.
  friend constexpr double operator/(Em a, Em b) { return (a.m_value / b.m_value).get(); }
  constexpr Em& operator+=(Em b) { return *this = *this + b; }
  constexpr Em& operator-=(Em b) { return *this = *this - b; }

 private:
  constexpr explicit Em(Scalar value) : m_value(value) {}

  Scalar m_value;
};

static_assert(sizeof(Em) == 8);

std::ostream& operator<<(std::ostream& out, Em em);

}  // namespace runel
