// Paint and Stroke: what a line or fill is drawn with, and how a line is drawn.
//
// A Paint is a colour (copied) or a gradient or tiling (a shared record, one atomic increment to
// copy). A Stroke holds the settings a user wrote, each possibly automatic (inherited). In the
// language a stroke travels as a dynamic value of the type `stroke`. Both are immutable once built
// and may be read from any thread.
//
// TODO: the cap, join, dash and miter-limit settings, the stroke constructor and casts, resolution
// against styles and folding come with the line styles; until then a stroke has only its paint and
// thickness, which is all that `paint + length` builds.
#pragma once

#include <string>
#include <variant>

#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/foundations/value.h"
#include "runel/library/layout/length.h"
#include "runel/library/visualize/color.h"
#include "runel/library/visualize/gradient.h"
#include "runel/library/visualize/tiling.h"
#include "runel/utils/hash.h"
#include "runel/utils/shared_string.h"

namespace runel {

class Paint {
 public:
  Paint(Color color) : m_repr(color) {}                   // NOLINT: implicit by design
  Paint(Gradient gradient) : m_repr(std::move(gradient)) {}  // NOLINT: implicit by design
  Paint(Tiling tiling) : m_repr(std::move(tiling)) {}      // NOLINT: implicit by design

  // The paint as the colour, gradient or tiling value it came from.
  Value to_value() const;

  // The variant index, then a colour's components; gradients and tilings add nothing yet.
  void hash(StableHasher& h) const;
  // Same variant and equal payloads; a gradient or tiling only equals its own record.
  friend bool operator==(const Paint& a, const Paint& b);

 private:
  std::variant<Color, Gradient, Tiling> m_repr;
};

struct Stroke {
  Smart<Paint> paint;
  Smart<Length> thickness;

  static Type native_type() { return Type(types::stroke); }
  // The stroke as a dynamic value of the type `stroke`.
  Value into_value() &&;

  // "2pt + <paint>", the paint alone, the thickness alone, or "1pt + black" when neither is set.
  SharedString repr() const;
  // "Stroke { paint: .., thickness: 2.0pt }", automatic parts as "Auto".
  std::string debug() const;
  void hash(StableHasher& h) const;
  friend bool operator==(const Stroke&, const Stroke&) = default;
};

}  // namespace runel
