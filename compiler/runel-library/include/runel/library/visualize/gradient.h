// Gradient: a linear, radial or conic colour gradient behind one shared, immutable record.
//
// Copying a handle costs one atomic increment; every change makes a new record or copies a shared
// one first. The stops of a built gradient are normalised: at least two, offsets non-decreasing
// from exactly 0 to exactly 1, every colour already in the gradient's space.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/layout/angle.h"
#include "runel/library/layout/axes.h"
#include "runel/library/layout/ratio.h"
#include "runel/library/visualize/color.h"
#include "runel/syntax/spanned.h"
#include "runel/utils/arc.h"
#include "runel/utils/relocatable.h"
#include "runel/utils/shared_string.h"

namespace runel {

class Args;

// The box that the positions 0% and 100% refer to.
enum class RelativeTo : uint8_t { Self_, Parent };

// One stop as written, before normalisation.
struct GradientStop {
  Color color;
  std::optional<Ratio> offset;
};

// A position on a gradient: a ratio along the ramp, or an angle around it.
using RatioOrAngle = std::variant<Ratio, Angle>;

using ColorStop = std::pair<Color, Ratio>;

struct LinearGradient {
  std::vector<ColorStop> stops;
  Angle angle;
  ColorSpace space = ColorSpace::Oklab;
  std::optional<RelativeTo> relative;  // none: automatic
  bool anti_alias = true;

  SharedString repr() const;
  friend bool operator==(const LinearGradient&, const LinearGradient&) = default;
};

struct RadialGradient {
  std::vector<ColorStop> stops;
  Axes<Ratio> center;
  Ratio radius;
  Axes<Ratio> focal_center;
  Ratio focal_radius;
  ColorSpace space = ColorSpace::Oklab;
  std::optional<RelativeTo> relative;
  bool anti_alias = true;

  SharedString repr() const;
  friend bool operator==(const RadialGradient&, const RadialGradient&) = default;
};

struct ConicGradient {
  std::vector<ColorStop> stops;
  Angle angle;
  Axes<Ratio> center;
  ColorSpace space = ColorSpace::Oklab;
  std::optional<RelativeTo> relative;
  bool anti_alias = true;

  SharedString repr() const;
  friend bool operator==(const ConicGradient&, const ConicGradient&) = default;
};

class Gradient {
 public:
  enum class Kind : uint8_t { Linear, Radial, Conic };

  explicit Gradient(LinearGradient g);
  explicit Gradient(RadialGradient g);
  explicit Gradient(ConicGradient g);
  // A gradient of that kind from black to white with the default geometry.
  explicit Gradient(Kind kind);
  // Out of line, so that the variant's copy, move and destroy code is built in one unit, not in
  // every unit that includes this header.
  Gradient(const Gradient& other);
  Gradient(Gradient&& other) noexcept;
  Gradient& operator=(const Gradient& other);
  Gradient& operator=(Gradient&& other) noexcept;
  ~Gradient();

  // The constructors; each reads its own arguments from `args` (see gradient.cpp for the order).
  static SourceResult<Gradient> linear(Args& args);
  static SourceResult<Gradient> radial(Args& args);
  static SourceResult<Gradient> conic(Args& args);

  // Normalises user stops: all or no offsets, monotonic, from 0 to 100%, converted into the space
  // (by default the common colorant's space of all-spot stops, else Oklab).
  static SourceResult<std::pair<std::vector<ColorStop>, ColorSpace>> process_stops(
      const std::vector<Spanned<GradientStop>>& stops, const std::optional<ColorSpace>& space);

  Kind kind() const { return static_cast<Kind>(m_repr.index()); }
  const LinearGradient* as_linear() const;
  const RadialGradient* as_radial() const;
  const ConicGradient* as_conic() const;
  bool ptr_eq(const Gradient& other) const;

  const std::vector<ColorStop>& stops() const;
  const ColorSpace& space() const;
  std::optional<RelativeTo> relative() const;
  bool anti_alias() const;
  // Linear and conic only.
  std::optional<Angle> angle() const;
  // Radial and conic only.
  std::optional<Axes<Ratio>> center() const;
  // Radial only.
  std::optional<Ratio> radius() const;
  std::optional<Axes<Ratio>> focal_center() const;
  std::optional<Ratio> focal_radius() const;

  // Bands of constant colour: `steps` below 2 or a smoothness outside 0..1 fail at their spans.
  SourceResult<Gradient> sharp(Spanned<uint64_t> steps, Spanned<Ratio> smoothness) const;
  // The ramp `repetitions` times within the same box; 0 fails at its span.
  SourceResult<Gradient> repeat(Spanned<uint64_t> repetitions, bool mirror) const;

  Color sample(RatioOrAngle t) const;
  // Changes the record in place when this handle is its only one.
  Gradient with_relative(RelativeTo relative) const&;
  Gradient with_relative(RelativeTo relative) &&;
  static Angle correct_aspect_ratio(Angle angle, Ratio aspect_ratio);

  SharedString repr() const;
  std::string debug() const;

  friend bool operator==(const Gradient& a, const Gradient& b);

 private:
  std::variant<Arc<LinearGradient>, Arc<RadialGradient>, Arc<ConicGradient>> m_repr;
};

template <>
inline constexpr bool kTriviallyRelocatable<Gradient> = true;

// The colour at t (clamped to 0..1) of a normalised stop list, mixed in `space`.
Color sample_stops(const std::vector<ColorStop>& stops, const ColorSpace& space, double t);

// Walks the sub-intervals of one stop pair that an export interpolating in RGB needs, sampling the
// gradient until the midpoints agree with the sRGB mix of the ends.
struct RgbInterpolationStops {
  Color first_color;
  Color second_color;
  Gradient gradient;
  double t0;
  double distance;
  uint32_t k = 1;
  uint32_t n = 1;
  double second_offset;

  // The next extra stop strictly between the pair's offsets, or none when the walk is done.
  std::optional<std::pair<double, Color>> next();
};

// Both stops are required; an absent one is an internal error.
HintedResult<RgbInterpolationStops> generate_intermediate_stops_for_rgb_interpolation(
    const Gradient& gradient, const std::optional<std::pair<double, Color>>& first,
    const std::optional<std::pair<double, Color>>& second);

template <>
struct Reflect<Gradient> : VariantCast<Gradient> {};
template <>
struct FromValue<Gradient> : VariantCast<Gradient> {};
template <>
struct IntoValue<Gradient> : VariantCast<Gradient> {};

// "self" or "parent".
template <>
struct Reflect<RelativeTo> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<RelativeTo> {
  static HintedResult<RelativeTo> from_value(Value v);
};
template <>
struct IntoValue<RelativeTo> {
  static Value into_value(RelativeTo v) { return Value::str(v == RelativeTo::Self_ ? "self" : "parent"); }
};

// A colour, or an array (colour, ratio).
template <>
struct Reflect<GradientStop> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<GradientStop> {
  static HintedResult<GradientStop> from_value(Value v);
};
template <>
struct IntoValue<GradientStop> {
  static Value into_value(GradientStop v);
};

template <>
struct Reflect<RatioOrAngle> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Ratio || v.kind() == ValueKind::Angle; }
};
template <>
struct FromValue<RatioOrAngle> {
  static HintedResult<RatioOrAngle> from_value(Value v);
};

}  // namespace runel
