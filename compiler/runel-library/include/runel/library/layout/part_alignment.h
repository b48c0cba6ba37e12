// PartAlignment<H, V>: an alignment whose horizontal part is restricted to H and whose vertical
// part to V; either part or both are present.
//
// Used where a setting accepts only some alignments, such as the page number (any horizontal
// part, vertically only top or bottom) and the equation number (no horizontal centre). A plain
// value of a few bytes; copy it freely and share it across threads. Two instances exist, for
// (HAlignment, OuterVAlignment) and (OuterHAlignment, VAlignment), both built in the .cpp.
#pragma once

#include <optional>
#include <string>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/value.h"
#include "runel/library/layout/align.h"

namespace runel {

template <class H, class V>
class PartAlignment {
 public:
  static constexpr PartAlignment h(H x) { return PartAlignment(x, std::nullopt); }
  static constexpr PartAlignment v(V y) { return PartAlignment(std::nullopt, y); }
  static constexpr PartAlignment both(H x, V y) { return PartAlignment(x, y); }

  constexpr std::optional<H> x() const { return m_x; }
  constexpr std::optional<V> y() const { return m_y; }

  // The same parts as a general alignment.
  Alignment to_alignment() const;
  // As element fields hash and print their stored settings.
  void hash(StableHasher& h) const {
    stable_hash(h, m_x);
    stable_hash(h, m_y);
  }
  std::string debug() const { return to_alignment().debug(); }

  // Each part fixed against the text direction of `styles`; a missing horizontal part is the start
  // side of the text, a missing vertical part the top. Only `HVAlignment` has it.
  Axes<AxisAlignment> resolve(StyleChain styles) const;

  // An alignment's parts, each checked against its restriction, horizontal first; a rejected part
  // fails with its one-axis message naming that part alone ("expected `top` or `bottom`, found
  // horizon").
  static MessageResult<PartAlignment> try_from(Alignment alignment);

  friend bool operator==(const PartAlignment&, const PartAlignment&) = default;

 private:
  constexpr PartAlignment(std::optional<H> x, std::optional<V> y) : m_x(x), m_y(y) {}

  std::optional<H> m_x;
  std::optional<V> m_y;
};

// An alignment value whose parts pass `try_from`; a non-alignment fails with the mismatch
// expecting alignment.
// The equation number's alignment: no horizontal centre.
using HVAlignment = PartAlignment<OuterHAlignment, VAlignment>;
template <>
Axes<AxisAlignment> HVAlignment::resolve(StyleChain styles) const;

template <class H, class V>
struct Reflect<PartAlignment<H, V>> {
  static CastInfo input() { return Reflect<Alignment>::input(); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return Reflect<Alignment>::castable(v); }
};
template <class H, class V>
struct FromValue<PartAlignment<H, V>> {
  static HintedResult<PartAlignment<H, V>> from_value(Value v);
};
template <class H, class V>
struct IntoValue<PartAlignment<H, V>> {
  static Value into_value(PartAlignment<H, V> v) { return IntoValue<Alignment>::into_value(v.to_alignment()); }
};

}  // namespace runel
