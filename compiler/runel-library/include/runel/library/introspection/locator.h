// Locator: where the elements of a layout get their stable locations from.
//
// Every layout routine receives a Locator from its caller, splits it and asks the SplitLocator for
// one child locator per child (`next`) or for the Location of an element it places
// (`next_location`). A locator is a local hash plus a borrowed link to the outer path; the outer
// part is resolved once per link and cached, so no element rehashes the whole path.
//
// Locator is a 32-byte value that owns nothing: copy it freely, but it must not outlive the
// LocatorLink it points at. A LocatorLink belongs to the layout call that creates it and may be read
// from several threads (its slot fills once). A SplitLocator is confined to one thread. The link
// and the split locator live in split_locator.h, which only layout routines need.
#pragma once

#include <cstdint>
#include <variant>

#include "runel/library/foundations/location.h"
#include "runel/syntax/span.h"
#include "runel/utils/hash.h"

namespace runel {

class LocatorLink;

// A locator's full identity: the hash of its path, or the measurement its path runs through.
struct Resolved {
  enum class Kind : uint8_t { Hash, Measure };
  struct Measure {
    Span measure_span;
    Location anchor;
    friend bool operator==(const Measure&, const Measure&) = default;
  };

  std::variant<u128, Measure> value;

  Kind kind() const { return static_cast<Kind>(value.index()); }
  const u128* as_hash() const { return std::get_if<u128>(&value); }
  const Measure* as_measure() const { return std::get_if<Measure>(&value); }
  void hash(StableHasher& h) const;

  friend bool operator==(const Resolved&, const Resolved&) = default;
};

class SplitLocator;

class Locator {
 public:
  // The locator of a layout from the top: local hash 0, no link.
  static Locator root() { return Locator(0, nullptr); }
  Locator(u128 local, const LocatorLink* outer) : m_local(local), m_outer(outer) {}

  u128 local() const { return m_local; }
  const LocatorLink* outer() const { return m_outer; }

  // Defined in split_locator.h.
  SplitLocator split() const;
  // The full identity: the local hash folded into the link's resolution.
  Resolved resolve() const;

  friend bool operator==(const Locator&, const Locator&) = default;

 private:
  u128 m_local;
  const LocatorLink* m_outer;
};

}  // namespace runel
