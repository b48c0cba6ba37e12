// Locations as language values: the type `location`, whose representation never shows the hash.
#pragma once

#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/location.h"

namespace runel {

// The carried form of a location inside a value.
struct LocationValue {
  Location location;

  static Type native_type();
  // "location(..)" for every location.
  SharedString repr() const;
  std::string debug() const { return location.debug(); }
  template <class H>
  void hash(H& h) const {
    location.hash(h);
  }
  friend bool operator==(const LocationValue&, const LocationValue&) = default;
};

template <>
struct Reflect<Location> {
  static CastInfo input() { return CastInfo::type(types::location); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<Location> {
  static HintedResult<Location> from_value(Value v);
};
template <>
struct IntoValue<Location> {
  static Value into_value(Location location);
};

}  // namespace runel
