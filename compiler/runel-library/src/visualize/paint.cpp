#include "runel/library/visualize/paint.h"

#include "runel/library/foundations/value_hash.h"

namespace runel {

Smart<RelativeTo> Paint::relative() const {
  if (const Gradient* g = gradient()) {
    std::optional<RelativeTo> relative = g->relative();
    return relative ? Smart<RelativeTo>::custom(*relative) : Smart<RelativeTo>();
  }
  // TODO: tilings carry their placement once they have contents; until then they are automatic.
  return Smart<RelativeTo>();
}

Paint Paint::as_decoration() const {
  if (const Gradient* g = gradient()) return Paint(g->with_relative(RelativeTo::Parent));
  // TODO: a tiling is placed relative to the parent as well once tilings carry a placement.
  return *this;
}

Value Paint::to_value() const {
  return std::visit([](const auto& paint) { return Value(paint); }, m_repr);
}

SharedString Paint::repr() const { return to_value().repr(); }

std::string Paint::debug() const { return to_value().debug(); }

void Paint::hash(StableHasher& h) const { hash_paint(h, *this); }

bool operator==(const Paint& a, const Paint& b) {
  if (a.kind() != b.kind()) return false;
  if (const Color* color = a.solid()) return *color == *b.solid();
  if (const Gradient* gradient = a.gradient()) return *gradient == *b.gradient();
  return a.tiling()->ptr_eq(*b.tiling());
}

CastInfo Reflect<Paint>::input() {
  return CastInfo::type(types::color) + CastInfo::type(types::gradient) + CastInfo::type(types::tiling);
}

bool Reflect<Paint>::castable(const Value& v) {
  return v.kind() == ValueKind::Color || v.kind() == ValueKind::Gradient || v.kind() == ValueKind::Tiling;
}

HintedResult<Paint> FromValue<Paint>::from_value(Value v) {
  switch (v.kind()) {
    case ValueKind::Color: return Paint(v.as<Color>());
    case ValueKind::Gradient: return Paint(v.as<Gradient>());
    case ValueKind::Tiling: return Paint(v.as<Tiling>());
    default: return Err(Reflect<Paint>::input().error(v));
  }
}

}  // namespace runel
