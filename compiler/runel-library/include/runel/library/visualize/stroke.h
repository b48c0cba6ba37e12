// Stroke and FixedStroke: how a line is drawn, as written and as frames carry it.
//
// A stroke passes through three forms. `Stroke` (`BasicStroke<Length>`) is what the user wrote:
// each of its six settings may be automatic (inherited), its lengths may be font-relative; it is
// the form of the language's `stroke` values and of style properties. `BasicStroke<Abs>` is the
// same resolved against a style chain. `FixedStroke` has every setting decided, filled in from a
// fallback (by default black, 1pt, butt caps, miter joins, no dash, miter limit 4).
//
// All are plain values: copying shares a gradient or tiling paint and copies the dash entries. In
// the language a stroke travels as a dynamic value of the type `stroke`, one shared record per
// value. Nothing is changed once built, so any thread may read a stroke.
#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <utility>

#include "runel/library/diag.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/foundations/value.h"
#include "runel/library/layout/abs.h"
#include "runel/library/layout/length.h"
#include "runel/library/visualize/dash.h"
#include "runel/library/visualize/paint.h"
#include "runel/utils/arc.h"
#include "runel/utils/hash.h"
#include "runel/utils/scalar.h"
#include "runel/utils/shared_string.h"

namespace runel {

class StyleChain;
struct FixedStroke;

template <class T>
struct BasicStroke {
  // Every setting automatic.
  BasicStroke() = default;
  // Paint and thickness, the rest automatic: what `length + paint` builds.
  BasicStroke(Smart<Paint> paint, Smart<T> thickness) : paint(std::move(paint)), thickness(std::move(thickness)) {}

  Smart<Paint> paint;
  Smart<T> thickness;
  Smart<LineCap> cap;
  Smart<LineJoin> join;
  // Automatic, explicitly none (a solid line that does not inherit a dash), or a pattern.
  Smart<std::optional<DashPattern<T, DashLength<T>>>> dash;
  Smart<Scalar> miter_limit;

  // Each setting of this (inner) stroke where it is custom, else the outer stroke's.
  BasicStroke fold(BasicStroke outer) &&;

  // The stroke type and its value form.
  static Type native_type() { return Type(types::stroke); }
  Value into_value() &&
    requires std::same_as<T, Length>;

  // The stroke cast: a stroke value, a length (the thickness), a colour, gradient or tiling (the
  // paint), or a dictionary of the six settings ("paint", "thickness", "cap", "join", "dash",
  // "miter-limit"), auto for any of them meaning automatic; its first failing key ends the cast,
  // a key left over fails with the unexpected-key error naming the six.
  static HintedResult<BasicStroke> from_value(Value v)
    requires std::same_as<T, Length>;
  // The language's `stroke(..)`: a positional argument is cast and given back as it is (the named
  // ones are then left over and rejected); otherwise the six named arguments, in order.
  static SourceResult<BasicStroke> construct(Args& args)
    requires std::same_as<T, Length>;
  // The cast description of parameters that take a stroke, none, or a dictionary of side strokes.
  static CastInfo input_or_none()
    requires std::same_as<T, Length>;

  // The shared forms of strokes on sides and cells. Each takes its records over: a stroke no one
  // else holds is moved out, one held elsewhere is copied and left as it is; every result is a
  // fresh record.
  static Arc<BasicStroke> fold_shared(Arc<BasicStroke> inner, Arc<BasicStroke> outer)
    requires std::same_as<T, Length>;
  static Arc<BasicStroke<Abs>> fold_shared_resolved(Arc<BasicStroke<Abs>> inner, Arc<BasicStroke<Abs>> outer)
    requires std::same_as<T, Length>;
  static HintedResult<Arc<BasicStroke>> from_value_shared(Value v)
    requires std::same_as<T, Length>;
  static Value into_value_shared(Arc<BasicStroke> stroke)
    requires std::same_as<T, Length>;

  // The lengths at the text size of `styles`; the rest as it is.
  BasicStroke<Abs> resolve(StyleChain styles) const
    requires std::same_as<T, Length>;

  // Every automatic setting from `fallback`; a dash marker becomes the final thickness.
  FixedStroke unwrap_or(FixedStroke fallback) &&
    requires std::same_as<T, Abs>;
  FixedStroke unwrap_or_default() &&
    requires std::same_as<T, Abs>;

  // "2pt + red", "red", "2pt" or "1pt + black" while only paint and thickness may be set; else the
  // custom settings in parentheses: (thickness: 2pt, cap: "round").
  SharedString repr() const
    requires std::same_as<T, Length>;
  // "Stroke { paint: Auto, thickness: 2.0pt, .. }", automatic settings as "Auto".
  std::string debug() const;
  void hash(StableHasher& h) const;
  void hash(DynHasher& h) const;

  friend bool operator==(const BasicStroke&, const BasicStroke&) = default;
};

using Stroke = BasicStroke<Length>;

// The members defined out of line are instantiated in stroke.cpp for lengths and absolute lengths.

// A stroke with every setting decided: what frames carry.
struct FixedStroke {
  Paint paint;
  Abs thickness;
  LineCap cap;
  LineJoin join;
  std::optional<DashPattern<Abs, Abs>> dash;
  Scalar miter_limit;

  // Black, 1pt, butt caps, miter joins, no dash, miter limit 4.
  static FixedStroke default_();

  // "FixedStroke { paint: .., thickness: 1.0pt, .. }".
  std::string debug() const;
  void hash(StableHasher& h) const;
  friend bool operator==(const FixedStroke&, const FixedStroke&) = default;
};

// One side of a per-side stroke setting: unset (no value), explicitly none (an empty stroke
// option) or a stroke. The inner side wins unless it is unset; two strokes fold setting by
// setting. Sides fold each of their sides with these.
template <class S>
using SideStroke = std::optional<std::optional<S>>;
SideStroke<Stroke> fold_side(SideStroke<Stroke> inner, SideStroke<Stroke> outer);
SideStroke<BasicStroke<Abs>> fold_side(SideStroke<BasicStroke<Abs>> inner, SideStroke<BasicStroke<Abs>> outer);
SideStroke<Arc<Stroke>> fold_side(SideStroke<Arc<Stroke>> inner, SideStroke<Arc<Stroke>> outer);
SideStroke<Arc<BasicStroke<Abs>>> fold_side(SideStroke<Arc<BasicStroke<Abs>>> inner,
                                            SideStroke<Arc<BasicStroke<Abs>>> outer);

// A cell's shared stroke resolved into a fresh record, taken over as `fold_shared` does.
Arc<BasicStroke<Abs>> resolve_cell_stroke(Arc<Stroke> stroke, StyleChain styles);
// A resolved stroke as a stroke of lengths again, dash entries and phase included; what resolved
// cells write back into their element.
Stroke unresolve_stroke(const BasicStroke<Abs>& stroke);

template <>
struct Reflect<Stroke> {
  static CastInfo input();
  static CastInfo output() { return CastInfo::type(types::stroke); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<Stroke> {
  static HintedResult<Stroke> from_value(Value v) { return Stroke::from_value(std::move(v)); }
};
template <>
struct IntoValue<Stroke> {
  static Value into_value(Stroke stroke) { return std::move(stroke).into_value(); }
};

}  // namespace runel
