// BasicMargin<T>: per-side page margins, each side absent or set, plus whether left and right
// mean inside and outside. `Margin` (sides `auto` or relative) is the page's margin setting,
// `Bleed` (sides relative only) the area beyond the trimmed page.
//
// A plain value that owns nothing shared; copy it freely and share it across threads. Absent sides
// and an absent two-sided flag are what set rules leave to outer rules or the defaults.
#pragma once

#include <optional>
#include <string>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/value.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/rel.h"
#include "runel/library/layout/sides.h"

namespace runel {

template <class T>
struct BasicMargin {
  Sides<std::optional<T>> sides;
  // True: left is the inside (binding) side, right the outside; false: plain left and right.
  std::optional<bool> two_sided;

  // The same value on all four sides, the two-sided flag left open.
  static BasicMargin splat(T value) { return BasicMargin{Sides<std::optional<T>>::splat(value), std::nullopt}; }

  // The sides, then the two-sided flag.
  void hash(StableHasher& h) const {
    sides.hash(h);
    stable_hash(h, two_sided);
  }
  // "Margin { sides: .., two_sided: None }".
  std::string debug() const { return "Margin { sides: " + sides.debug() + ", two_sided: " + debug_of(two_sided) + " }"; }

  friend bool operator==(const BasicMargin&, const BasicMargin&) = default;
};

using Margin = BasicMargin<Smart<Rel<Length>>>;
using Bleed = BasicMargin<Rel<Length>>;

// The inner margin over the outer one: each side the inner sets wins, the outer fills the rest.
// The two-sided flag stays the inner one's even when it is absent, so a rule that sets only some
// sides never switches an outer rule's inside and outside back on.
template <class T>
BasicMargin<T> fold(BasicMargin<T> inner, BasicMargin<T> outer);

// One value for all sides (a relative length, and for margins also `auto`), or a dictionary of the
// keys "rest", "x", "y", "top", "bottom", "outside", "inside", "left", "right". "inside" and
// "outside" exclude "left" and "right"; a dictionary with either pair fixes the two-sided flag.
template <class T>
struct Reflect<BasicMargin<T>> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <class T>
struct FromValue<BasicMargin<T>> {
  static HintedResult<BasicMargin<T>> from_value(Value v);
};
// A uniform, not two-sided margin is its one side's value; anything else a dictionary of the set
// sides: "top", "bottom", then "inside" and "outside" or "left" and "right".
template <class T>
struct IntoValue<BasicMargin<T>> {
  static Value into_value(BasicMargin<T> v);
};

}  // namespace runel
