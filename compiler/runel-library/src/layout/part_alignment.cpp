#include "runel/library/layout/part_alignment.h"

#include <utility>

namespace runel {

namespace {

HAlignment widen(HAlignment h) { return h; }
VAlignment widen(VAlignment v) { return v; }

HAlignment widen(OuterHAlignment h) {
  switch (h) {
    case OuterHAlignment::Start: return HAlignment::Start;
    case OuterHAlignment::Left: return HAlignment::Left;
    case OuterHAlignment::Right: return HAlignment::Right;
    case OuterHAlignment::End: return HAlignment::End;
  }
  return HAlignment::Start;
}

VAlignment widen(OuterVAlignment v) { return v == OuterVAlignment::Top ? VAlignment::Top : VAlignment::Bottom; }

}  // namespace

template <class H, class V>
Alignment PartAlignment<H, V>::to_alignment() const {
  if (m_x && m_y) return Alignment::both(widen(*m_x), widen(*m_y));
  if (m_x) return Alignment(widen(*m_x));
  return Alignment(widen(*m_y));
}

template <class H, class V>
MessageResult<PartAlignment<H, V>> PartAlignment<H, V>::try_from(Alignment alignment) {
  // Each part is narrowed on its own, so that a message names only the part it rejects.
  std::optional<H> x;
  std::optional<V> y;
  if (std::optional<HAlignment> part = alignment.x()) x = RUNEL_TRY(runel::try_from<H>(Alignment(*part)));
  if (std::optional<VAlignment> part = alignment.y()) y = RUNEL_TRY(runel::try_from<V>(Alignment(*part)));
  return PartAlignment(x, y);
}

template <class H, class V>
HintedResult<PartAlignment<H, V>> FromValue<PartAlignment<H, V>>::from_value(Value v) {
  Alignment alignment = RUNEL_TRY(FromValue<Alignment>::from_value(std::move(v)));
  auto parts = PartAlignment<H, V>::try_from(alignment);
  if (parts.is_err()) return Err(HintedString(parts.release_error()));
  return parts.release_value();
}

// The general alignment's resolution already takes a missing horizontal part as the text's start
// and a missing vertical part as the top.
template <>
Axes<AxisAlignment> HVAlignment::resolve(StyleChain styles) const {
  return to_alignment().resolve(styles);
}

template class PartAlignment<HAlignment, OuterVAlignment>;
template class PartAlignment<OuterHAlignment, VAlignment>;
template struct FromValue<PartAlignment<HAlignment, OuterVAlignment>>;
template struct FromValue<PartAlignment<OuterHAlignment, VAlignment>>;

}  // namespace runel
