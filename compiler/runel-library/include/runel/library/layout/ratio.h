// Ratio: a proportion of a whole, one NaN-free float where 1.0 is 100 %.
//
// A plain 8-byte value that owns nothing; copy it freely and share it across threads like a double.
// Results that would be NaN are stored as 0. Equality and order are total; hashing writes the
// float's bits.
#pragma once

#include <compare>
#include <iosfwd>
#include <string>

#include "runel/library/layout/abs.h"
#include "runel/library/layout/length.h"
#include "runel/utils/hash.h"
#include "runel/utils/scalar.h"
#include "runel/utils/shared_string.h"

namespace runel {

class Ratio {
 public:
  constexpr Ratio() = default;
  constexpr explicit Ratio(double ratio) : m_value(ratio) {}

  static constexpr Ratio zero() { return Ratio(); }
  static constexpr Ratio one() { return Ratio(1.0); }

  constexpr double get() const { return m_value.get(); }
  bool is_zero() const { return m_value == 0.0; }

  // This share of `whole`; zero where the product is not finite.
  Abs of(Abs whole) const;
  Length of(Length whole) const;

  void hash(StableHasher& h) const { m_value.hash(h); }
  // The percentage in the float debug form, then "%": "50.0%".
  std::string debug() const;
  // The percentage rounded to two places, then "%": "50%".
  SharedString repr() const;

  friend bool operator==(Ratio a, Ratio b) { return a.m_value == b.m_value; }
  friend std::weak_ordering operator<=>(Ratio a, Ratio b) { return a.m_value <=> b.m_value; }

  friend constexpr Ratio operator+(Ratio a, Ratio b) { return Ratio(a.m_value + b.m_value); }
  friend constexpr Ratio operator-(Ratio a, Ratio b) { return Ratio(a.m_value - b.m_value); }
  friend constexpr Ratio operator-(Ratio a) { return Ratio(-a.m_value); }
  friend constexpr Ratio operator*(Ratio a, double f) { return Ratio(a.m_value * f); }
  friend constexpr Ratio operator*(double f, Ratio a) { return Ratio(a.m_value * f); }
  friend constexpr Ratio operator/(Ratio a, double f) { return Ratio(a.m_value / f); }
  // A plain float, but still 0 where the quotient would be NaN.
  friend constexpr double operator/(Ratio a, Ratio b) { return (a.m_value / b.m_value).get(); }

 private:
  constexpr explicit Ratio(Scalar value) : m_value(value) {}

  Scalar m_value;
};

static_assert(sizeof(Ratio) == 8);

std::ostream& operator<<(std::ostream& out, Ratio ratio);

}  // namespace runel
