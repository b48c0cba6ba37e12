// Folding of optional style values: what a folding getter does with a value found nearer to the
// content (inner) and one found further out (outer).
#pragma once

#include <optional>
#include <utility>

#include "runel/library/foundations/cast.h"

namespace runel {

// Both present: the inner folded over the outer. Otherwise the inner as it is, so an explicit
// none nearer to the content wins over an outer value.
template <class T, class Fold>
std::optional<T> fold_option(std::optional<T> inner, std::optional<T> outer, Fold&& fold) {
  if (inner && outer) return fold(std::move(*inner), std::move(*outer));
  return inner;
}

// Both custom: the inner folded over the outer. Otherwise the inner as it is: an inner `auto` stays
// automatic, and an outer `auto` leaves the inner unchanged.
template <class T, class Fold>
Smart<T> fold_smart(Smart<T> inner, Smart<T> outer, Fold&& fold) {
  if (inner.is_custom() && outer.is_custom()) {
    return Smart<T>::custom(fold(std::move(inner.custom_value()), std::move(outer.custom_value())));
  }
  return inner;
}

}  // namespace runel
