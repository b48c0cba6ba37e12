// The quote overrides a document may give smart quotes.
//
// SmartQuoteSet is one pair of quotes; SmartQuoteDict is the pair for double and the pair for single
// quotes, each left to the language (auto) or given. Both are plain values: copying shares their
// strings. Casts are pure and run on any thread.
#pragma once

#include <optional>
#include <string>

#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/content.h"
#include "runel/utils/shared_string.h"

namespace runel {

// Usually one grapheme cluster each; a pair given as an array may hold any texts.
struct SmartQuoteSet {
  SharedString open;
  SharedString close;

  void hash(StableHasher& h) const;
  std::string debug() const;
  friend bool operator==(const SmartQuoteSet&, const SmartQuoteSet&) = default;
};

struct SmartQuoteDict {
  Smart<SmartQuoteSet> double_;
  Smart<SmartQuoteSet> single;

  void hash(StableHasher& h) const;
  std::string debug() const;
  friend bool operator==(const SmartQuoteDict&, const SmartQuoteDict&) = default;
};

// A string or symbol of exactly two clusters, or an array of two strings.
template <>
struct Reflect<SmartQuoteSet> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<SmartQuoteSet> {
  static HintedResult<SmartQuoteSet> from_value(Value v);
};
// The array of the two strings.
template <>
struct IntoValue<SmartQuoteSet> {
  static Value into_value(SmartQuoteSet v);
};

// A dictionary of "double" and "single", or one set standing for the double quotes.
template <>
struct Reflect<SmartQuoteDict> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<SmartQuoteDict> {
  static HintedResult<SmartQuoteDict> from_value(Value v);
};
// The dictionary of "double" then "single", each auto or a two-string array.
template <>
struct IntoValue<SmartQuoteDict> {
  static Value into_value(SmartQuoteDict v);
};

}  // namespace runel
