// Corners<T>: one value per corner of a box, clockwise from the top left.
//
// A plain quadruple that owns what T owns; it copies and is shared across threads as T does.
#pragma once

#include <string>
#include <utility>

#include "runel/library/foundations/block.h"

namespace runel {

template <class T>
struct Corners {
  T top_left;
  T top_right;
  T bottom_right;
  T bottom_left;

  constexpr Corners() = default;
  constexpr Corners(T top_left, T top_right, T bottom_right, T bottom_left)
      : top_left(std::move(top_left)),
        top_right(std::move(top_right)),
        bottom_right(std::move(bottom_right)),
        bottom_left(std::move(bottom_left)) {}
  static constexpr Corners splat(T v) { return Corners(v, v, v, v); }

  bool is_uniform() const {
    return top_left == top_right && top_right == bottom_right && bottom_right == bottom_left;
  }

  // "Corners::splat(1.0pt)" when all four are equal, else every corner by name.
  std::string debug() const {
    if (is_uniform()) return "Corners::splat(" + debug_of(top_left) + ")";
    return "Corners { top_left: " + debug_of(top_left) + ", top_right: " + debug_of(top_right) +
           ", bottom_right: " + debug_of(bottom_right) + ", bottom_left: " + debug_of(bottom_left) + " }";
  }
  // The four corners in order, as element fields hash them.
  void hash(StableHasher& h) const {
    stable_hash(h, top_left);
    stable_hash(h, top_right);
    stable_hash(h, bottom_right);
    stable_hash(h, bottom_left);
  }

  friend bool operator==(const Corners&, const Corners&) = default;
};

}  // namespace runel
