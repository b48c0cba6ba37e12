// The casts of MathClass: the names that the `class` element accepts and the names it reports.
//
// Ten of the fifteen classes can be asked for by name; the other five (alphabetic, diacritic,
// glyph-part, space, special) only come from the Unicode table, yet an element holding one still
// reports its name. Pure functions over constant tables.
#pragma once

#include <string>
#include <string_view>

#include "runel/library/foundations/cast.h"
#include "runel/utils/math_class.h"

namespace runel {

// The class's name, for debug texts as for values.
std::string_view debug_name(MathClass cls);

template <>
struct Reflect<MathClass> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<MathClass> {
  static HintedResult<MathClass> from_value(Value v);
};
template <>
struct IntoValue<MathClass> {
  static Value into_value(MathClass cls) { return Value::str(math_class_name(cls)); }
};

}  // namespace runel
