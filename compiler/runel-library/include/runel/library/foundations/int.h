// The integer type's native operations and the casts its parameters need: the constructor's
// argument (`ToInt`) and byte orders (`Endianness`).
//
// Everything here is a pure function of its arguments; call it from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "runel/library/diag.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/str.h"
#include "runel/syntax/spanned.h"

namespace runel {

// Byte order of the byte conversions; the language writes it "big" or "little".
enum class Endianness : uint8_t { Big, Little };

template <>
struct Reflect<Endianness> {
  // The two strings, each with its documentation.
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<Endianness> {
  static HintedResult<Endianness> from_value(Value v);
};
template <>
struct IntoValue<Endianness> {
  static Value into_value(Endianness v);
};

// The integer constructor's argument: an integer already converted (from an int, a bool as 0 or
// 1, a float or decimal truncated towards zero), or a text still to be parsed (from a string or a
// symbol). Floats from 2^63 in magnitude on (infinities too) and decimals whose integer part does
// not fit fail with "number too large"; NaN gives 0.
struct ToInt {
  std::variant<int64_t, Str> v;
};

template <>
struct Reflect<ToInt> {
  // int, bool, float, decimal or str, in this order.
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<ToInt> {
  static HintedResult<ToInt> from_value(Value v);
};

namespace i64 {

// `int(value, base: ..)`. A text is parsed in `base` (10 when absent; 2 to 36, else an error at
// the base): an optional "-" or U+2212 MINUS SIGN, then an optional "+", then digits and letters of
// either case; no spaces, separators or prefixes. Parse errors land at the value's span, a base
// given for a non-text value at the base's span.
SourceResult<int64_t> construct(Spanned<ToInt> value, std::optional<Spanned<int64_t>> base);

}  // namespace i64

}  // namespace runel
