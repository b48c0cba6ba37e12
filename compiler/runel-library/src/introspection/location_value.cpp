/*
 * Carries a Location through the value system by boxing it in a dynamic value: into_value wraps
 * it, castable and from_value downcast to that same wrapper type, and a value that holds anything
 * else is turned away with a cast error.
 */
#include "runel/library/introspection/location_value.h"

#include "runel/library/foundations/dynamic.h"

namespace runel {

Type LocationValue::native_type() { return types::location; }
SharedString LocationValue::repr() const { return "location(..)"; }

bool Reflect<Location>::castable(const Value& v) {
  return v.kind() == ValueKind::Dyn && v.as<DynValue>().downcast<LocationValue>() != nullptr;
}

HintedResult<Location> FromValue<Location>::from_value(Value v) {
  if (v.kind() == ValueKind::Dyn) {
    if (const LocationValue* carried = v.as<DynValue>().downcast<LocationValue>()) return carried->location;
  }
  return Err(Reflect<Location>::input().error(v));
}

Value IntoValue<Location>::into_value(Location location) { return Value(DynValue::make(LocationValue{location})); }

}  // namespace runel
