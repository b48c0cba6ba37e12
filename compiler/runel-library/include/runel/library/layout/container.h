// What the container elements' fields are made of: sizes, per-side insets and strokes, per-corner
// radii, spacing and bodies; and the baseline default of a box.
//
// The elements themselves are generated; include runel/library/gen/layout/container.gen.h for them.
#pragma once

#include <optional>
#include <string>

#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/value.h"
#include "runel/library/layout/align.h"
#include "runel/library/layout/corners.h"
#include "runel/library/layout/field_values.h"
#include "runel/library/layout/rel.h"
#include "runel/library/layout/sides.h"
#include "runel/library/layout/sides_value.h"
#include "runel/library/layout/spacing.h"
#include "runel/library/visualize/paint.h"
#include "runel/library/visualize/stroke.h"

namespace runel {

// BaselinePos: how a box sits on the line, an alignment (`at`) and a shift, either of them absent.
// A plain value that owns nothing; copy it freely.
struct BaselinePos {
  std::optional<Smart<VAlignment>> at;
  std::optional<Rel<Length>> shift;

  // `at` auto and a zero shift: where a box sits when nothing moves it.
  static BaselinePos default_() { return BaselinePos{Smart<VAlignment>::auto_(), Rel<Length>()}; }

  // `at` (presence, then auto or the alignment), then `shift`.
  void hash(StableHasher& h) const;
  // "BaselinePos { at: Some(Auto), shift: Some(0pt) }".
  std::string debug() const;

  friend bool operator==(const BaselinePos&, const BaselinePos&) = default;
};

// Auto or a vertical alignment gives `at`; a length, ratio or relative length `shift`; a dictionary
// with the keys "at" and "shift" both (any other key fails). Anything else fails with the mismatch
// naming alignment, auto, relative length and dictionary. As a value it is always a dictionary of
// the present parts, "at" first.
template <>
struct Reflect<BaselinePos> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<BaselinePos> {
  static HintedResult<BaselinePos> from_value(Value v);
};
template <>
struct IntoValue<BaselinePos> {
  static Value into_value(BaselinePos v);
};

}  // namespace runel
