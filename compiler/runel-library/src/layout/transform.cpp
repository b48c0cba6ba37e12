#include "runel/library/layout/transform.h"

#include <cmath>

#include "runel/library/layout/point.h"
#include "runel/utils/scalar.h"

namespace runel {

namespace {

// Below this the determinant is taken as zero: the inverse would be too large to mean anything.
constexpr double kSingular = 1e-12;

Ratio mul(Ratio a, Ratio b) { return Ratio(a.get() * b.get()); }

}  // namespace

Transform Transform::rotate(Angle angle) {
  Ratio c(angle.cos());
  Ratio s(angle.sin());
  return Transform{c, s, -s, c, Abs(), Abs()};
}

Transform Transform::skew(Angle ax, Angle ay) {
  return Transform{Ratio::one(), Ratio(std::tan(ay.to_rad())), Ratio(std::tan(ax.to_rad())), Ratio::one(), Abs(),
                   Abs()};
}

Transform Transform::rotate_at(Angle angle, Abs x, Abs y) {
  return translate(x, y).pre_concat(rotate(angle)).pre_concat(translate(-x, -y));
}

bool Transform::is_identity() const {
  return sx == Ratio::one() && ky.is_zero() && kx.is_zero() && sy == Ratio::one() && tx.is_zero() && ty.is_zero();
}

Transform Transform::pre_concat(const Transform& prev) const {
  // A ratio applied to a translation is the ratio rule's `of`: not finite counts as zero.
  return Transform{
      mul(sx, prev.sx) + mul(kx, prev.ky),
      mul(ky, prev.sx) + mul(sy, prev.ky),
      mul(sx, prev.kx) + mul(kx, prev.sy),
      mul(ky, prev.kx) + mul(sy, prev.sy),
      sx.of(prev.tx) + kx.of(prev.ty) + tx,
      ky.of(prev.tx) + sy.of(prev.ty) + ty,
  };
}

std::optional<Transform> Transform::invert() const {
  if (is_identity()) return *this;
  if (kx.is_zero() && ky.is_zero()) {
    if (sx.is_zero() || sy.is_zero()) return translate(-tx, -ty);
    double ix = 1.0 / sx.get();
    double iy = 1.0 / sy.get();
    return Transform{Ratio(ix), Ratio(), Ratio(), Ratio(iy), -tx * ix, -ty * iy};
  }
  Scalar det = Scalar(sx.get() * sy.get()) - Scalar(kx.get() * ky.get());
  if (std::abs(det.get()) < kSingular) return std::nullopt;
  Scalar d = Scalar(1.0) / det;
  // The translations are worked in points so that the products stay in the range of the ratios.
  Scalar tx_pt(this->tx.to_pt());
  Scalar ty_pt(this->ty.to_pt());
  Scalar new_tx = (Scalar(kx.get()) * ty_pt - Scalar(sy.get()) * tx_pt) * d;
  Scalar new_ty = (Scalar(ky.get()) * tx_pt - Scalar(sx.get()) * ty_pt) * d;
  return Transform{
      Ratio((Scalar(sy.get()) * d).get()), Ratio((-Scalar(ky.get()) * d).get()),
      Ratio((-Scalar(kx.get()) * d).get()), Ratio((Scalar(sx.get()) * d).get()),
      Abs::pt(new_tx.get()),               Abs::pt(new_ty.get()),
  };
}

std::string Transform::debug() const {
  return "Transform { sx: " + sx.debug() + ", ky: " + ky.debug() + ", kx: " + kx.debug() + ", sy: " + sy.debug() +
         ", tx: " + tx.debug() + ", ty: " + ty.debug() + " }";
}

Point Point::transform(const Transform& t) const {
  return Point(t.sx.of(x) + t.kx.of(y) + t.tx, t.ky.of(x) + t.sy.of(y) + t.ty);
}

}  // namespace runel

namespace runel {

void ScaleAmount::hash(StableHasher& h) const {
  h.write_usize(is_ratio() ? 0 : 1);
  if (is_ratio()) {
    ratio().hash(h);
    return;
  }
  length().hash(h);
}

std::string ScaleAmount::debug() const {
  if (is_ratio()) return "Ratio(" + ratio().debug() + ")";
  return "Length(" + length().debug() + ")";
}

CastInfo Reflect<ScaleAmount>::input() { return Reflect<Ratio>::input() + Reflect<Length>::input(); }

bool Reflect<ScaleAmount>::castable(const Value& v) {
  return v.kind() == ValueKind::Ratio || v.kind() == ValueKind::Length;
}

HintedResult<ScaleAmount> FromValue<ScaleAmount>::from_value(Value v) {
  if (v.kind() == ValueKind::Ratio) return ScaleAmount(v.as<Ratio>());
  if (v.kind() == ValueKind::Length) return ScaleAmount(v.as<Length>());
  return Err(Reflect<ScaleAmount>::input().error(v));
}

Value IntoValue<ScaleAmount>::into_value(ScaleAmount v) {
  if (v.is_ratio()) return Value(v.ratio());
  return Value(v.length());
}

}  // namespace runel
