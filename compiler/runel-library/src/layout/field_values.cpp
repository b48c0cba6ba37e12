/*
 * Combines inner and outer settings of strokes and margins through the shared fold helpers,
 * passing the inner value first in each.
 */
#include "runel/library/layout/field_values.h"

#include <utility>

#include "runel/library/foundations/fold.h"

namespace runel {

Sides<std::optional<std::optional<Stroke>>> fold_stroke_sides(Sides<std::optional<std::optional<Stroke>>> inner,
                                                              Sides<std::optional<std::optional<Stroke>>> outer) {
  // Each side folds only with its own counterpart, so the left strokes have no influence on the
  // top one.
  return Sides<std::optional<std::optional<Stroke>>>(
      fold_side(std::move(inner.left), std::move(outer.left)), fold_side(std::move(inner.top), std::move(outer.top)),
      fold_side(std::move(inner.right), std::move(outer.right)),
      fold_side(std::move(inner.bottom), std::move(outer.bottom)));
}

std::optional<Stroke> fold_line_stroke(std::optional<Stroke> inner, std::optional<Stroke> outer) {
  // The inner stroke is the receiver and the outer its argument.
  return fold_option(std::move(inner), std::move(outer), [](Stroke a, Stroke b) { return std::move(a).fold(std::move(b)); });
}

Smart<Margin> fold_page_margin(Smart<Margin> inner, Smart<Margin> outer) {
  return fold_smart(std::move(inner), std::move(outer), [](Margin a, Margin b) { return fold(std::move(a), std::move(b)); });
}

}  // namespace runel
