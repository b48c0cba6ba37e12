// The options of `csv`: the delimiter, one ASCII character, and whether rows are arrays or
// dictionaries keyed by the header row. Plain values.
#pragma once

#include <cstdint>

#include "runel/library/foundations/cast.h"

namespace runel {

// Scoped to the loaders: math has its own delimiter, and both meet in batched sources.
namespace loading {
struct Delimiter {
  char char_ = ',';
};
}  // namespace loading

enum class RowType : uint8_t { Array, Dict };

// A string or symbol of one ASCII character.
template <>
struct Reflect<loading::Delimiter> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<loading::Delimiter> {
  static HintedResult<loading::Delimiter> from_value(Value v);
};
template <>
struct IntoValue<loading::Delimiter> {
  static Value into_value(loading::Delimiter delimiter);
};

// The type `array` or the type `dictionary`.
template <>
struct Reflect<RowType> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<RowType> {
  static HintedResult<RowType> from_value(Value v);
};
template <>
struct IntoValue<RowType> {
  static Value into_value(RowType type);
};

}  // namespace runel
