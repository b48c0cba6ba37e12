// Transform: a two-dimensional affine transform.
//
// Six NaN-free numbers, in storage order the x scale `sx`, the vertical shear `ky`, the horizontal
// shear `kx`, the y scale `sy` (all ratios) and the translations `tx`, `ty`. A point (x, y) maps to
// (sx·x + kx·y + tx, ky·x + sy·y + ty). A plain 48-byte value that owns nothing; copy it freely and
// share it across threads.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "runel/library/foundations/cast.h"
#include "runel/library/layout/abs.h"
#include "runel/library/layout/angle.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/ratio.h"
#include "runel/utils/hash.h"

namespace runel {

struct Transform {
  Ratio sx = Ratio::one();
  Ratio ky;
  Ratio kx;
  Ratio sy = Ratio::one();
  Abs tx;
  Abs ty;

  static constexpr Transform identity() { return Transform(); }
  static constexpr Transform translate(Abs tx, Abs ty) {
    return Transform{Ratio::one(), Ratio(), Ratio(), Ratio::one(), tx, ty};
  }
  // A stretch by `sx` horizontally and `sy` vertically about the origin.
  static constexpr Transform scale(Ratio sx, Ratio sy) { return Transform{sx, Ratio(), Ratio(), sy, Abs(), Abs()}; }
  // A turn by `angle` about the origin.
  static Transform rotate(Angle angle);
  // A shear by the horizontal angle `ax` and the vertical angle `ay`.
  static Transform skew(Angle ax, Angle ay);
  // A turn by `angle` about the point (x, y), which stays in place.
  static Transform rotate_at(Angle angle, Abs x, Abs y);

  // Exactly (1, 0, 0, 1, 0, 0).
  bool is_identity() const;
  // The transform that applies `prev` first, then this one.
  Transform pre_concat(const Transform& prev) const;
  // The transform undoing this one; nothing when the determinant is nearly zero.
  std::optional<Transform> invert() const;

  // "Transform { sx: 100.0%, ky: 0.0%, kx: 0.0%, sy: 100.0%, tx: 0.0pt, ty: 0.0pt }".
  std::string debug() const;

  friend bool operator==(const Transform&, const Transform&) = default;
};

static_assert(sizeof(Transform) == 48);

// The amount of one scale axis: a ratio of the body's size or the length it is scaled to. A plain
// value that owns nothing.
class ScaleAmount {
 public:
  constexpr ScaleAmount(Ratio ratio) : m_value(ratio) {}     // NOLINT: implicit by design
  constexpr ScaleAmount(Length length) : m_value(length) {}  // NOLINT: implicit by design

  bool is_ratio() const { return m_value.index() == 0; }
  bool is_length() const { return m_value.index() == 1; }
  // The payload of the case in hand; asking for the other one is a broken invariant.
  Ratio ratio() const { return std::get<0>(m_value); }
  const Length& length() const { return std::get<1>(m_value); }

  // The case as a machine word (ratio 0, length 1), then the payload.
  void hash(StableHasher& h) const;
  // "Ratio(50.0%)" or "Length(2.0pt)".
  std::string debug() const;

  friend bool operator==(const ScaleAmount&, const ScaleAmount&) = default;

 private:
  std::variant<Ratio, Length> m_value;
};

// A ratio or a length; anything else fails with the mismatch naming ratio and length. As a value,
// each case is its own value.
template <>
struct Reflect<ScaleAmount> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<ScaleAmount> {
  static HintedResult<ScaleAmount> from_value(Value v);
};
template <>
struct IntoValue<ScaleAmount> {
  static Value into_value(ScaleAmount v);
};

}  // namespace runel
