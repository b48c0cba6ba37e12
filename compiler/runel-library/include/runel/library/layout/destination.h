// Destination: where a link in a frame leads: a URL, a position on a page, or an element's location.
//
// A plain value; a copy shares the URL text (one reference increment). Frames hold it behind a
// shared handle, so any thread may read it.
#pragma once

#include <string>
#include <variant>

#include "runel/library/foundations/location.h"
#include "runel/library/introspection/introspector.h"
#include "runel/utils/hash.h"
#include "runel/utils/shared_string.h"

namespace runel {

struct Destination {
  enum class Kind : uint8_t { Url, Position, Location };
  std::variant<SharedString, PagedPosition, Location> value;

  static Destination url(SharedString url) { return {std::move(url)}; }
  static Destination position(PagedPosition position) { return {position}; }
  static Destination location(Location location) { return {location}; }

  Kind kind() const { return static_cast<Kind>(value.index()); }

  // The variant's word, then the URL text, the page number word and the point, or the location.
  void hash(StableHasher& h) const;
  std::string debug() const;
  friend bool operator==(const Destination&, const Destination&) = default;
};

}  // namespace runel
