// Line caps, line joins, fill rules and dash patterns: how a stroke ends, bends and breaks, and
// which areas of a filled shape count as inside.
//
// All plain values. A dash pattern owns its entries in a vector: copying copies them, and a pattern
// is never changed once it sits in a stroke, so any thread may read it. A pattern comes in three
// forms: as written (`DashPattern<>`, lengths that may be font-relative, entries that may stand for
// the stroke's own thickness), resolved (`DashPattern<Abs, DashLength<Abs>>`) and fixed
// (`DashPattern<Abs, Abs>`, every entry a plain length).
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runel/library/foundations/cast.h"
#include "runel/library/layout/abs.h"
#include "runel/library/layout/length.h"
#include "runel/utils/hash.h"
#include "runel/utils/shared_string.h"

namespace runel {

class StyleChain;

enum class LineCap : uint8_t { Butt, Round, Square };
enum class LineJoin : uint8_t { Miter, Round, Bevel };
enum class FillRule : uint8_t { NonZero, EvenOdd };

// The language's strings ("butt", "miter", "non-zero", ...) and the variant names ("Butt", ...).
std::string_view name_of(LineCap cap);
std::string_view name_of(LineJoin join);
std::string_view name_of(FillRule rule);
std::string_view debug_name(LineCap cap);
std::string_view debug_name(LineJoin join);
std::string_view debug_name(FillRule rule);

// One entry of a pattern: a length, or the marker for "as long as the stroke is thick" ("dot").
template <class T>
class DashLength {
 public:
  static DashLength line_width() { return DashLength(); }
  static DashLength length(T length) { return DashLength(length); }

  bool is_line_width() const { return !m_length.has_value(); }
  // The length of a `Length` entry.
  const T& get() const { return *m_length; }
  // The length, with a marker standing for `thickness`.
  T or_thickness(T thickness) const { return m_length.value_or(thickness); }

  friend bool operator==(const DashLength&, const DashLength&) = default;

 private:
  DashLength() = default;
  explicit DashLength(T length) : m_length(length) {}

  std::optional<T> m_length;
};

// Alternately drawn and left out, starting with a drawn part, the line starting `phase` into it.
template <class T = Length, class DL = DashLength<T>>
struct DashPattern {
  std::vector<DL> array;
  T phase;

  // Every length entry and the phase at the text size of `styles`; markers stay.
  DashPattern<Abs, DashLength<Abs>> resolve(StyleChain styles) const
    requires std::same_as<T, Length>;
  // `(array: ("dot", 2pt), phase: 0pt)`, the form stroke representations write.
  SharedString repr() const
    requires std::same_as<T, Length>;
  // "DashPattern { array: [LineWidth, Length(2.0pt)], phase: 0.0pt }".
  std::string debug() const;
  void hash(StableHasher& h) const;

  friend bool operator==(const DashPattern&, const DashPattern&) = default;
};

// The members defined out of line are instantiated in stroke_dash.cpp for the three patterns used.

// The pattern behind one of the ten names ("solid", "dotted", "densely-dashed", ...), phase 0pt.
std::optional<DashPattern<>> named_dash_pattern(std::string_view name);

// The three option casts: exactly one of their strings, anything else the mismatch listing them.
template <>
struct Reflect<LineCap> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<LineCap> {
  static HintedResult<LineCap> from_value(Value v);
};
template <>
struct IntoValue<LineCap> {
  static Value into_value(LineCap cap) { return Value::str(name_of(cap)); }
};

template <>
struct Reflect<LineJoin> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<LineJoin> {
  static HintedResult<LineJoin> from_value(Value v);
};
template <>
struct IntoValue<LineJoin> {
  static Value into_value(LineJoin join) { return Value::str(name_of(join)); }
};

template <>
struct Reflect<FillRule> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<FillRule> {
  static HintedResult<FillRule> from_value(Value v);
};
template <>
struct IntoValue<FillRule> {
  static Value into_value(FillRule rule) { return Value::str(name_of(rule)); }
};

// A length, or "dot" for the marker.
template <>
struct Reflect<DashLength<Length>> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<DashLength<Length>> {
  static HintedResult<DashLength<Length>> from_value(Value v);
};
template <>
struct IntoValue<DashLength<Length>> {
  static Value into_value(DashLength<Length> entry);
};

// One of the ten names, an array of entries, or a dictionary of "array" (required) and "phase".
// Every array and dictionary counts as castable; their contents are checked by the cast itself.
template <>
struct Reflect<DashPattern<>> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<DashPattern<>> {
  static HintedResult<DashPattern<>> from_value(Value v);
};
// A dictionary of "array" (the entries, "dot" for a marker) and "phase".
template <>
struct IntoValue<DashPattern<>> {
  static Value into_value(DashPattern<> pattern);
};

}  // namespace runel
