/*
 * Wraps a color, a gradient or a tiling as one paint and gives the three a common interface. Text
 * and debug output first turn the paint into a Value, so that each variant is printed as it would
 * be on its own. Equality goes by kind, because two tilings can match in content without being the
 * same object.
 */
#include "runel/library/visualize/paint.h"

#include "runel/library/foundations/value_hash.h"
#include "runel/library/visualize/tiling_inner.h"

namespace runel {

Paint::Paint(Color color) : m_repr(color) {}
Paint::Paint(Gradient gradient) : m_repr(std::move(gradient)) {}
Paint::Paint(Tiling tiling) : m_repr(std::move(tiling)) {}
Paint::Paint(const Paint& other) = default;
Paint::Paint(Paint&& other) noexcept = default;
Paint& Paint::operator=(const Paint& other) = default;
Paint& Paint::operator=(Paint&& other) noexcept = default;
Paint::~Paint() = default;

// Auto stands both for a solid color, which has no such setting, and for a gradient or tiling that
// leaves it open.
Smart<RelativeTo> Paint::relative() const {
  if (const Gradient* g = gradient()) {
    std::optional<RelativeTo> relative = g->relative();
    return relative ? Smart<RelativeTo>::custom(*relative) : Smart<RelativeTo>();
  }
  if (const Tiling* t = tiling()) {
    std::optional<RelativeTo> relative = t->relative();
    return relative ? Smart<RelativeTo>::custom(*relative) : Smart<RelativeTo>();
  }
  return Smart<RelativeTo>();
}

// Gradients and tilings come back as copies set relative to the parent; a solid color has nothing
// to change.
Paint Paint::as_decoration() const {
  if (const Gradient* g = gradient()) return Paint(g->with_relative(RelativeTo::Parent));
  if (const Tiling* t = tiling()) return Paint(t->with_relative(RelativeTo::Parent));
  return *this;
}

Value Paint::to_value() const {
  return std::visit([](const auto& paint) { return Value(paint); }, m_repr);
}

SharedString Paint::repr() const { return to_value().repr(); }

std::string Paint::debug() const { return to_value().debug(); }

void Paint::hash(StableHasher& h) const { hash_paint(h, *this); }

bool operator==(const Paint& a, const Paint& b) {
  // Equal kinds are what make it valid to dereference the accessors of b below.
  if (a.kind() != b.kind()) return false;
  if (const Color* color = a.solid()) return *color == *b.solid();
  if (const Gradient* gradient = a.gradient()) return *gradient == *b.gradient();
  const Tiling& x = *a.tiling();
  const Tiling& y = *b.tiling();
  if (x.ptr_eq(y)) return true;
  // Separately built tiles of equal frames and fields paint alike.
  const TilingInner& p = x.inner();
  const TilingInner& q = y.inner();
  // The plain fields are compared first, so the frames are hashed only when those agree.
  return p.size == q.size && p.spacing == q.spacing && p.offset == q.offset && p.relative == q.relative &&
         p.hash_of_frame() == q.hash_of_frame();
}

CastInfo Reflect<Paint>::input() {
  return CastInfo::type(types::color) + CastInfo::type(types::gradient) + CastInfo::type(types::tiling);
}

bool Reflect<Paint>::castable(const Value& v) {
  return v.kind() == ValueKind::Color || v.kind() == ValueKind::Gradient || v.kind() == ValueKind::Tiling;
}

HintedResult<Paint> FromValue<Paint>::from_value(Value v) {
  // The kinds accepted here must stay the same as in castable and input.
  switch (v.kind()) {
    case ValueKind::Color: return Paint(v.as<Color>());
    case ValueKind::Gradient: return Paint(v.as<Gradient>());
    case ValueKind::Tiling: return Paint(v.as<Tiling>());
    default: return Err(Reflect<Paint>::input().error(v));
  }
}

}  // namespace runel
