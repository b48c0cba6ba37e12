// Folding of optional style values: what a folding getter does with a value found nearer to the
// content (inner) and one found further out (outer).
#pragma once

#include <optional>
#include <utility>

namespace runel {

// Both present: the inner folded over the outer. Otherwise the inner as it is, so an explicit
// none nearer to the content wins over an outer value.
template <class T, class Fold>
std::optional<T> fold_option(std::optional<T> inner, std::optional<T> outer, Fold&& fold) {
  if (inner && outer) return fold(std::move(*inner), std::move(*outer));
  return inner;
}

}  // namespace runel
