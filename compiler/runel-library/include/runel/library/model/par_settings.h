// The two paragraph settings that are made of parts: the limits of justification and the first-line
// indent. Each part may be left out, so that a set rule that gives one part keeps the other from
// outer rules or the default; folding takes every part from the inner setting where it is given.
//
// Plain values: copying costs nothing beyond the numbers; share them across threads freely.
#pragma once

#include <optional>
#include <string>

#include "runel/library/foundations/cast.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/rel.h"
#include "runel/utils/hash.h"

namespace runel {

// How far a justified line may shrink (min) and grow (max).
template <class T>
struct Limits {
  T min;
  T max;

  // "Limits { min: .., max: .. }".
  std::string debug() const { return "Limits { min: " + min.debug() + ", max: " + max.debug() + " }"; }
  void hash(StableHasher& h) const {
    stable_hash(h, min);
    stable_hash(h, max);
  }
  friend bool operator==(const Limits&, const Limits&) = default;
};

struct JustificationLimits {
  // The spacing between words, relative to the normal space; and the tracking between letters.
  std::optional<Limits<Rel<Length>>> spacing;
  std::optional<Limits<Length>> tracking;

  // Spacing from two thirds up to 150% of a normal space, no tracking.
  static JustificationLimits default_();
  static JustificationLimits fold(JustificationLimits inner, JustificationLimits outer);

  std::string debug() const;
  void hash(StableHasher& h) const;
  friend bool operator==(const JustificationLimits&, const JustificationLimits&) = default;
};

// A dictionary of the optional entries `spacing` (relative lengths) and `tracking` (lengths), each a
// dictionary of `min` and `max`. A minimum may not be positive and a maximum not negative; spacing
// ratios must be positive.
template <>
struct Reflect<JustificationLimits> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<JustificationLimits> {
  static HintedResult<JustificationLimits> from_value(Value v);
};
// A dictionary of the parts that are given.
template <>
struct IntoValue<JustificationLimits> {
  static Value into_value(JustificationLimits v);
};

struct FirstLineIndent {
  std::optional<Length> amount;
  // Whether every paragraph is indented, not only those that follow another paragraph.
  std::optional<bool> all;

  // No indent, and only paragraphs that follow another one.
  static FirstLineIndent default_();
  static FirstLineIndent fold(FirstLineIndent inner, FirstLineIndent outer);

  std::string debug() const;
  void hash(StableHasher& h) const;
  friend bool operator==(const FirstLineIndent&, const FirstLineIndent&) = default;
};

// A length (the amount alone) or a dictionary of the optional keys `amount` and `all`.
template <>
struct Reflect<FirstLineIndent> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<FirstLineIndent> {
  static HintedResult<FirstLineIndent> from_value(Value v);
};
// A dictionary of the parts that are given: "amount", then "all".
template <>
struct IntoValue<FirstLineIndent> {
  static Value into_value(FirstLineIndent v);
};

}  // namespace runel
