// A list of contents as a field value: an array whose items cast to content, read back as an
// array. Matrix rows and citation groups hold one.
#pragma once

#include <vector>

#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/content.h"

namespace runel {

template <>
struct Reflect<std::vector<Content>> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<std::vector<Content>> {
  static HintedResult<std::vector<Content>> from_value(Value v);
};
template <>
struct IntoValue<std::vector<Content>> {
  static Value into_value(std::vector<Content> list);
};

}  // namespace runel
