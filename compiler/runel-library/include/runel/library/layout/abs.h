// Abs: an absolute length, one NaN-free float counting raw units of 1/127 point.
//
// A plain 8-byte value that owns nothing; copy it freely and share it across threads like a double.
// The unit factors are exact integers (1 pt = 127, 1 mm = 360, 1 cm = 3600, 1 in = 9144 raw
// units), so 1 in is exactly 72 pt and 25.4 mm. Every result that would be NaN is stored as 0;
// infinities stay. Equality and order are total; hashing writes the float's bits, so -0 and 0 are
// equal but hash apart.
#pragma once

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <span>
#include <string>

#include "runel/utils/hash.h"
#include "runel/utils/scalar.h"

namespace runel {

// The units a length literal can carry.
enum class AbsUnit : uint8_t { Pt, Mm, Cm, In };

// Raw units per unit.
constexpr double unit_factor(AbsUnit unit) {
  switch (unit) {
    case AbsUnit::Pt:
      return 127.0;
    case AbsUnit::Mm:
      return 360.0;
    case AbsUnit::Cm:
      return 3600.0;
    case AbsUnit::In:
      return 9144.0;
  }
  return 1.0;
}

class Abs {
 public:
  // Tolerance of `fits` and `approx_eq`, in raw units.
  static constexpr double kEpsilon = 0.0001;

  constexpr Abs() = default;

  static constexpr Abs zero() { return Abs(); }
  static constexpr Abs inf() { return Abs(std::numeric_limits<double>::infinity()); }
  static constexpr Abs raw(double raw) { return Abs(raw); }
  static constexpr Abs with_unit(double value, AbsUnit unit) { return Abs(value * unit_factor(unit)); }
  static constexpr Abs pt(double pt) { return with_unit(pt, AbsUnit::Pt); }
  static constexpr Abs mm(double mm) { return with_unit(mm, AbsUnit::Mm); }
  static constexpr Abs cm(double cm) { return with_unit(cm, AbsUnit::Cm); }
  static constexpr Abs inches(double inches) { return with_unit(inches, AbsUnit::In); }

  constexpr double to_raw() const { return m_raw.get(); }
  constexpr double to_unit(AbsUnit unit) const { return m_raw.get() / unit_factor(unit); }
  constexpr double to_pt() const { return to_unit(AbsUnit::Pt); }
  constexpr double to_mm() const { return to_unit(AbsUnit::Mm); }
  constexpr double to_cm() const { return to_unit(AbsUnit::Cm); }
  constexpr double to_inches() const { return to_unit(AbsUnit::In); }

  bool is_zero() const { return m_raw == 0.0; }
  bool is_finite() const;
  Abs abs() const;

  // The smaller of the two; ties keep self.
  Abs min(Abs other) const { return other < *this ? other : *this; }
  // The larger of the two; ties give other.
  Abs max(Abs other) const { return other < *this ? *this : other; }
  void set_max(Abs other) { *this = max(other); }

  // Whether self, widened by the tolerance, holds other.
  bool fits(Abs other) const;
  // Whether the two differ by less than the tolerance.
  bool approx_eq(Abs other) const;

  static Abs sum(std::span<const Abs> items);

  void hash(StableHasher& h) const { m_raw.hash(h); }
  // The points in the float debug form, then "pt": "12.0pt".
  std::string debug() const;

  friend bool operator==(Abs a, Abs b) { return a.m_raw == b.m_raw; }
  friend std::weak_ordering operator<=>(Abs a, Abs b) { return a.m_raw <=> b.m_raw; }

  friend constexpr Abs operator+(Abs a, Abs b) { return Abs(a.m_raw + b.m_raw); }
  friend constexpr Abs operator-(Abs a, Abs b) { return Abs(a.m_raw - b.m_raw); }
  friend constexpr Abs operator-(Abs a) { return Abs(-a.m_raw); }
  friend constexpr Abs operator*(Abs a, double f) { return Abs(a.m_raw * f); }
  friend constexpr Abs operator*(double f, Abs a) { return Abs(a.m_raw * f); }
  friend constexpr Abs operator/(Abs a, double f) { return Abs(a.m_raw / f); }
  // A plain float, but still 0 where the quotient would be NaN.
  friend constexpr double operator/(Abs a, Abs b) { return (a.m_raw / b.m_raw).get(); }
  constexpr Abs& operator+=(Abs b) { return *this = *this + b; }
  constexpr Abs& operator-=(Abs b) { return *this = *this - b; }
  constexpr Abs& operator*=(double f) { return *this = *this * f; }
  constexpr Abs& operator/=(double f) { return *this = *this / f; }

 private:
  constexpr explicit Abs(Scalar raw) : m_raw(raw) {}

  Scalar m_raw;
};

static_assert(sizeof(Abs) == 8);

std::ostream& operator<<(std::ostream& out, Abs abs);

}  // namespace runel
