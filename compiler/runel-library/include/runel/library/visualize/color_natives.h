// The casts behind the colour functions of the language: components, colour spaces as the
// constructor functions that stand for them, and colours with mixing weights.
#pragma once

#include <optional>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/layout/angle.h"
#include "runel/library/layout/ratio.h"
#include "runel/library/visualize/color.h"

namespace runel {

// A channel: an integer 0..255 (divided by 255) or a ratio 0%..100%.
struct Component {
  double value;
};

// A ratio 0%..100%, as its fraction.
struct RatioComponent {
  double value;
};

// A chroma-like number, unchecked; a ratio counts 100% as 0.4.
struct ChromaComponent {
  double value;
};

template <>
struct Reflect<Component> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Int || v.kind() == ValueKind::Ratio; }
};
template <>
struct FromValue<Component> {
  static HintedResult<Component> from_value(Value v);
};

template <>
struct Reflect<RatioComponent> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Ratio; }
};
template <>
struct FromValue<RatioComponent> {
  static HintedResult<RatioComponent> from_value(Value v);
};

template <>
struct Reflect<ChromaComponent> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) {
    return v.kind() == ValueKind::Int || v.kind() == ValueKind::Float || v.kind() == ValueKind::Ratio;
  }
};
template <>
struct FromValue<ChromaComponent> {
  static HintedResult<ChromaComponent> from_value(Value v);
};

// A colour in a process space; a spot colour fails.
template <>
struct Reflect<ProcessColor> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Color; }
};
template <>
struct FromValue<ProcessColor> {
  static HintedResult<ProcessColor> from_value(Value v);
};

// A value of the spot colorant type, carried as a dynamic value.
template <>
struct Reflect<SpotColorant> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<SpotColorant> {
  static HintedResult<SpotColorant> from_value(Value v);
};
template <>
struct IntoValue<SpotColorant> {
  static Value into_value(SpotColorant colorant);
};

// "all" for every plate; any other string or a symbol names one colorant.
template <>
struct Reflect<SpotColorantName> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return Reflect<Str>::castable(v); }
};
template <>
struct FromValue<SpotColorantName> {
  static HintedResult<SpotColorantName> from_value(Value v);
};

template <>
struct Reflect<ColorSpace> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Func || Reflect<SpotColorant>::castable(v); }
};
template <>
struct FromValue<ColorSpace> {
  static HintedResult<ColorSpace> from_value(Value v);
};
template <>
struct IntoValue<ColorSpace> {
  static Value into_value(ColorSpace space);
};

template <>
struct Reflect<ProcessColorSpace> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Func; }
};
template <>
struct FromValue<ProcessColorSpace> {
  static HintedResult<ProcessColorSpace> from_value(Value v);
};
template <>
struct IntoValue<ProcessColorSpace> {
  static Value into_value(ProcessColorSpace space);
};

// A colour space or `auto`; absent means `auto`.
struct AutoColorSpace {
  std::optional<ColorSpace> space;
};

template <>
struct Reflect<AutoColorSpace> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Auto || Reflect<ColorSpace>::castable(v); }
};
template <>
struct FromValue<AutoColorSpace> {
  static HintedResult<AutoColorSpace> from_value(Value v);
};
template <>
struct IntoValue<AutoColorSpace> {
  static Value into_value(AutoColorSpace space);
};

template <>
struct Reflect<WeightedColor> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Color || v.kind() == ValueKind::Array; }
};
template <>
struct FromValue<WeightedColor> {
  static HintedResult<WeightedColor> from_value(Value v);
};

}  // namespace runel
