// Target: what a compilation produces, which some elements read from the styles to decide how to
// show themselves.
//
// One byte (Paged 0, Html 1, Bundle 2); copy it freely and share it across threads. In the
// language it is one of the strings "paged", "html" and "bundle".
#pragma once

#include <cstdint>
#include <string_view>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/value.h"

namespace runel {

enum class Target : uint8_t { Paged = 0, Html = 1, Bundle = 2 };

// "paged", "html" or "bundle".
std::string_view name_of(Target target);
// "Paged", "Html" or "Bundle".
std::string_view debug_name(Target target);

// Exactly one of the three strings; anything else fails with the mismatch listing them.
template <>
struct Reflect<Target> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<Target> {
  static HintedResult<Target> from_value(Value v);
};
template <>
struct IntoValue<Target> {
  static Value into_value(Target target) { return Value::str(name_of(target)); }
};

}  // namespace runel
