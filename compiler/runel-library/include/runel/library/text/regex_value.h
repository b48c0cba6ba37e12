// Regular expressions as language values: the type `regex`, carried in the dynamic variant.
//
// The expression itself (text/regex.h) knows nothing of values; its type, its representation and
// its casts live here, in the library above it.
#pragma once

#include <string>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/text/regex.h"
#include "runel/utils/shared_string.h"

namespace runel {

// The carried form of a regex inside a value.
struct RegexValue {
  Regex regex;

  static Type native_type();
  // "regex(" + the pattern as a string literal + ")".
  SharedString repr() const;
  // "Regex(" + the pattern as a string literal + ")".
  std::string debug() const;
  void hash(StableHasher& h) const { regex.hash(h); }
  friend bool operator==(const RegexValue&, const RegexValue&) = default;
};

// A regex value travels in the dynamic variant; anything else fails with "expected regex, found ...".
template <>
struct Reflect<Regex> {
  static CastInfo input() { return CastInfo::type(types::regex); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<Regex> {
  static HintedResult<Regex> from_value(Value v);
};
template <>
struct IntoValue<Regex> {
  static Value into_value(Regex v);
};

// The carried regex of a dynamic value; null when it carries anything else.
const Regex* as_regex(const DynValue& dyn);

}  // namespace runel
