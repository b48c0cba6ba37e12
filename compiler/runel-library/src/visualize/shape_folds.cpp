/*
 * Merges an inner stroke with an outer one, the inner settings winning and the outer ones filling
 * the gaps. The functions peel off the auto and none wrappers first and merge only where both
 * sides hold a stroke. Strokes given per side are passed to fold_side one side at a time.
 */
#include "runel/library/visualize/shape_folds.h"

#include <utility>

namespace runel {

Stroke fold_stroke(Stroke inner, Stroke outer) { return std::move(inner).fold(std::move(outer)); }

Smart<Stroke> fold_smart_stroke(Smart<Stroke> inner, Smart<Stroke> outer) {
  if (inner.is_custom() && outer.is_custom()) {
    return Smart<Stroke>::custom(fold_stroke(std::move(inner.custom_value()), std::move(outer.custom_value())));
  }
  // An inner auto stays auto here and does not take over the outer stroke.
  return inner;
}

Smart<std::optional<Stroke>> fold_shape_stroke(Smart<std::optional<Stroke>> inner,
                                               Smart<std::optional<Stroke>> outer) {
  if (inner.is_auto() || outer.is_auto()) return inner;
  // An inner none keeps the stroke off whatever the outer value is, and an inner stroke over an
  // outer none is kept as it stands.
  if (!inner.custom_value() || !outer.custom_value()) return inner;
  return Smart<std::optional<Stroke>>::custom(
      fold_stroke(std::move(*inner.custom_value()), std::move(*outer.custom_value())));
}

Sides<SideStroke<Stroke>> fold_side_strokes(Sides<SideStroke<Stroke>> inner, Sides<SideStroke<Stroke>> outer) {
  return Sides<SideStroke<Stroke>>(
      fold_side(std::move(inner.left), std::move(outer.left)), fold_side(std::move(inner.top), std::move(outer.top)),
      fold_side(std::move(inner.right), std::move(outer.right)),
      fold_side(std::move(inner.bottom), std::move(outer.bottom)));
}

Smart<Sides<SideStroke<Stroke>>> fold_rect_stroke(Smart<Sides<SideStroke<Stroke>>> inner,
                                                  Smart<Sides<SideStroke<Stroke>>> outer) {
  if (inner.is_auto() || outer.is_auto()) return inner;
  return Smart<Sides<SideStroke<Stroke>>>::custom(
      fold_side_strokes(std::move(inner.custom_value()), std::move(outer.custom_value())));
}

}  // namespace runel
