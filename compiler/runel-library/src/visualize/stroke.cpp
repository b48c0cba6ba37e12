#include "runel/library/visualize/stroke.h"

#include "runel/library/foundations/dynamic.h"

namespace runel {

// Paint

Value Paint::to_value() const {
  return std::visit([](const auto& paint) { return Value(paint); }, m_repr);
}

void Paint::hash(StableHasher& h) const {
  h.write_usize(m_repr.index());
  // TODO: gradients and tilings hash their records once they have contents.
  if (const Color* color = std::get_if<Color>(&m_repr)) color->hash(h);
}

bool operator==(const Paint& a, const Paint& b) {
  if (a.m_repr.index() != b.m_repr.index()) return false;
  if (const Color* color = std::get_if<Color>(&a.m_repr)) return *color == std::get<Color>(b.m_repr);
  if (const Gradient* gradient = std::get_if<Gradient>(&a.m_repr)) return gradient->ptr_eq(std::get<Gradient>(b.m_repr));
  return std::get<Tiling>(a.m_repr).ptr_eq(std::get<Tiling>(b.m_repr));
}

// Stroke

Value Stroke::into_value() && { return Value(DynValue::make(std::move(*this))); }

SharedString Stroke::repr() const {
  if (paint.is_custom() && thickness.is_custom()) {
    SharedString out = thickness.custom_value().repr();
    out.push_str(" + ");
    out.push_str(paint.custom_value().to_value().repr());
    return out;
  }
  if (paint.is_custom()) return paint.custom_value().to_value().repr();
  if (thickness.is_custom()) return thickness.custom_value().repr();
  return "1pt + black";
}

std::string Stroke::debug() const {
  std::string out = "Stroke { paint: ";
  out += paint.is_custom() ? paint.custom_value().to_value().debug() : "Auto";
  out += ", thickness: ";
  out += thickness.is_custom() ? thickness.custom_value().debug() : "Auto";
  out += " }";
  return out;
}

void Stroke::hash(StableHasher& h) const {
  h.write_usize(paint.is_custom() ? 1 : 0);
  if (paint.is_custom()) paint.custom_value().hash(h);
  h.write_usize(thickness.is_custom() ? 1 : 0);
  if (thickness.is_custom()) thickness.custom_value().hash(h);
}

}  // namespace runel
