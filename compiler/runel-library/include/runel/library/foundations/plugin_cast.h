// The cast of plugin functions: a function value of the plugin kind. Another function fails with
// "expected plugin function", anything else with the mismatch naming function.
#pragma once

#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/plugin.h"
#include "runel/library/foundations/ty.h"

namespace runel {

template <>
struct Reflect<PluginFunc> {
  static CastInfo input() { return CastInfo::type(types::function); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Func; }
};
template <>
struct FromValue<PluginFunc> {
  static HintedResult<PluginFunc> from_value(Value v);
};

}  // namespace runel
