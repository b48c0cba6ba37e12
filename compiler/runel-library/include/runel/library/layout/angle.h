// Angle: an angle, one NaN-free float in radians.
//
// A plain 8-byte value that owns nothing; copy it freely and share it across threads. Results that
// would be NaN are stored as 0. Equality and order are total; hashing writes the float's bits.
#pragma once

#include <compare>
#include <string>

#include "runel/utils/hash.h"
#include "runel/utils/scalar.h"
#include "runel/utils/shared_string.h"

namespace runel {

class Angle {
 public:
  // Radians per degree.
  static constexpr double kDegree = 0.017453292519943295;

  constexpr Angle() = default;

  static constexpr Angle zero() { return Angle(); }
  static constexpr Angle rad(double rad) { return Angle(Scalar(rad)); }
  static constexpr Angle deg(double deg) { return Angle(Scalar(deg * kDegree)); }
  // The angle whose tangent is `x`.
  static Angle atan(double x);

  constexpr double to_rad() const { return m_rad.get(); }
  constexpr double to_deg() const { return (m_rad / Scalar(kDegree)).get(); }
  bool is_zero() const { return m_rad == 0.0; }

  double cos() const;
  double sin() const;

  void hash(StableHasher& h) const { m_rad.hash(h); }
  // The degrees in the float debug form, then "deg": "90.0deg".
  std::string debug() const;
  // The degrees rounded to two places, then "deg": "90deg".
  SharedString repr() const;

  friend bool operator==(Angle a, Angle b) { return a.m_rad == b.m_rad; }
  friend std::weak_ordering operator<=>(Angle a, Angle b) { return a.m_rad <=> b.m_rad; }

  friend constexpr Angle operator+(Angle a, Angle b) { return Angle(a.m_rad + b.m_rad); }
  friend constexpr Angle operator-(Angle a, Angle b) { return Angle(a.m_rad - b.m_rad); }
  friend constexpr Angle operator-(Angle a) { return Angle(-a.m_rad); }
  friend constexpr Angle operator*(Angle a, double f) { return Angle(a.m_rad * Scalar(f)); }
  friend constexpr Angle operator*(double f, Angle a) { return a * f; }
  friend constexpr Angle operator/(Angle a, double f) { return Angle(a.m_rad / Scalar(f)); }
  friend constexpr double operator/(Angle a, Angle b) { return (a.m_rad / b.m_rad).get(); }

 private:
  constexpr explicit Angle(Scalar rad) : m_rad(rad) {}

  Scalar m_rad;
};

static_assert(sizeof(Angle) == 8);

}  // namespace runel
