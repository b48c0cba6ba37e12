/*
 * Hashes, prints and converts the angle of a cancel line, which is held as either a fixed angle or
 * a function.
 */
#include "runel/library/math/cancel.h"

#include "runel/library/foundations/block.h"

namespace runel {

void CancelAngle::hash(StableHasher& h) const {
  // The index of the held alternative goes in first, so that an angle and a function with equal
  // content hashes stay distinct.
  h.write_usize(m_v.index());
  std::visit([&](const auto& v) { stable_hash(h, v); }, m_v);
}

std::string CancelAngle::debug() const {
  if (const Angle* angle = as_angle()) return "Angle(" + debug_of(*angle) + ")";
  return "Func(" + debug_of(*as_func()) + ")";
}

HintedResult<CancelAngle> FromValue<CancelAngle>::from_value(Value v) {
  if (v.kind() == ValueKind::Angle) return CancelAngle::angle(RUNEL_TRY(runel::from_value<Angle>(std::move(v))));
  if (Reflect<Func>::castable(v)) return CancelAngle::func(RUNEL_TRY(runel::from_value<Func>(std::move(v))));
  return Err(Reflect<CancelAngle>::input().error(v));
}

Value IntoValue<CancelAngle>::into_value(CancelAngle angle) {
  if (const Angle* a = angle.as_angle()) return Value(*a);
  return Value(*angle.as_func());
}

}  // namespace runel
