// CancelAngle: how a cancel line is tilted, a fixed angle or a function of the default angle; and
// the stroke fold of the cancel line.
//
// A plain value; a function shares its record. Read it from any thread.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/func.h"
#include "runel/library/layout/angle.h"
#include "runel/library/visualize/stroke.h"
#include "runel/utils/hash.h"

namespace runel {

class CancelAngle {
 public:
  static CancelAngle angle(Angle angle) { return CancelAngle(angle); }
  // Called by the layout with the default angle; answers the angle to use.
  static CancelAngle func(Func func) { return CancelAngle(std::move(func)); }

  const Angle* as_angle() const { return std::get_if<Angle>(&m_v); }
  const Func* as_func() const { return std::get_if<Func>(&m_v); }

  void hash(StableHasher& h) const;
  std::string debug() const;
  friend bool operator==(const CancelAngle&, const CancelAngle&) = default;

 private:
  explicit CancelAngle(Angle angle) : m_v(angle) {}
  explicit CancelAngle(Func func) : m_v(std::move(func)) {}

  std::variant<Angle, Func> m_v;
};

// An angle, or anything the function cast takes (a function, a symbol, a type); other values fail
// with the mismatch naming angle and function.
template <>
struct Reflect<CancelAngle> {
  static CastInfo input() { return CastInfo::type(types::angle) + CastInfo::type(types::function); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Angle || Reflect<Func>::castable(v); }
};
template <>
struct FromValue<CancelAngle> {
  static HintedResult<CancelAngle> from_value(Value v);
};
template <>
struct IntoValue<CancelAngle> {
  static Value into_value(CancelAngle angle);
};

// The inner stroke's settings where given, the outer's elsewhere.
inline Stroke fold_cancel_stroke(Stroke inner, Stroke outer) { return std::move(inner).fold(std::move(outer)); }

}  // namespace runel
