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

class StyleChain;

struct Destination {
  enum class Kind : uint8_t { Url, Position, Location };
  std::variant<SharedString, PagedPosition, Location> value;

  static Destination url(SharedString url) { return {std::move(url)}; }
  static Destination position(PagedPosition position) { return {position}; }
  static Destination location(Location location) { return {location}; }

  Kind kind() const { return static_cast<Kind>(value.index()); }

  // What the destination is, in words, for the link's description in paged output: the URL (a
  // mail address or phone number after its localized term), "page" and the page number, or the
  // referenced element's supplement and number (else its page). Errors of displaying counters are
  // returned.
  SourceResult<SharedString> alt_text(Engine& engine, StyleChain styles, Span span) const;

  // The variant's word, then the URL text, the page number word and the point, or the location.
  void hash(StableHasher& h) const;
  std::string debug() const;
  friend bool operator==(const Destination&, const Destination&) = default;
};

}  // namespace runel
