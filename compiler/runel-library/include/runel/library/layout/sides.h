// Sides<T>: one value per side of a box, in the order left, top, right, bottom; and Side, the
// name of one side.
//
// A plain quadruple that owns what T owns; it copies and is shared across threads as T does.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "runel/library/diag.h"
#include "runel/library/foundations/block.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/layout/align.h"

namespace runel {

enum class Side : uint8_t { Left, Top, Right, Bottom };

// The side that `left`, `top`, `right` or `bottom` names; any other alignment fails with "cannot
// convert this alignment to a side".
MessageResult<Side> side_of(Alignment alignment);

template <class T>
struct Sides {
  T left;
  T top;
  T right;
  T bottom;

  constexpr Sides() = default;
  constexpr Sides(T left, T top, T right, T bottom)
      : left(std::move(left)), top(std::move(top)), right(std::move(right)), bottom(std::move(bottom)) {}
  static constexpr Sides splat(T v) { return Sides(v, v, v, v); }

  bool is_uniform() const { return left == top && top == right && right == bottom; }

  // "Sides::splat(1.0pt)" when all four are equal, else every side by name.
  std::string debug() const {
    if (is_uniform()) return "Sides::splat(" + debug_of(left) + ")";
    return "Sides { left: " + debug_of(left) + ", top: " + debug_of(top) + ", right: " + debug_of(right) +
           ", bottom: " + debug_of(bottom) + " }";
  }
  // The four sides in order, as element fields hash them.
  void hash(StableHasher& h) const {
    stable_hash(h, left);
    stable_hash(h, top);
    stable_hash(h, right);
    stable_hash(h, bottom);
  }

  friend bool operator==(const Sides&, const Sides&) = default;
};

// An alignment value naming a side; other alignments fail as in `side_of`, other values with the
// mismatch expecting alignment.
template <>
struct Reflect<Side> {
  static CastInfo input() { return Reflect<Alignment>::input(); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return Reflect<Alignment>::castable(v); }
};
template <>
struct FromValue<Side> {
  static HintedResult<Side> from_value(Value v);
};

}  // namespace runel
