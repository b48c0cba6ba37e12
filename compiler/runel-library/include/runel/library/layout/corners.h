// Corners<T>: one value per corner of a box, clockwise from the top left.
//
// A plain quadruple that owns what T owns; it copies and is shared across threads as T does.
#pragma once

#include <string>
#include <utility>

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
    if (is_uniform()) return "Corners::splat(" + top_left.debug() + ")";
    return "Corners { top_left: " + top_left.debug() + ", top_right: " + top_right.debug() +
           ", bottom_right: " + bottom_right.debug() + ", bottom_left: " + bottom_left.debug() + " }";
  }

  friend bool operator==(const Corners&, const Corners&) = default;
};

}  // namespace runel
