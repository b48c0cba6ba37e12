// Linebreaks: how a paragraph chooses its line breaks, first fit or over the whole paragraph.
#pragma once

#include <cstdint>
#include <string_view>

#include "runel/library/foundations/cast.h"

namespace runel {

enum class Linebreaks : uint8_t { Simple, Optimized };

// "simple" or "optimized".
std::string_view name_of(Linebreaks linebreaks);

// Exactly "simple" or "optimized"; anything else fails with the mismatch listing both.
template <>
struct Reflect<Linebreaks> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<Linebreaks> {
  static HintedResult<Linebreaks> from_value(Value v);
};
template <>
struct IntoValue<Linebreaks> {
  static Value into_value(Linebreaks linebreaks) { return Value::str(name_of(linebreaks)); }
};

}  // namespace runel
