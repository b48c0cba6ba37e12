// Locator: where the elements of a layout get their locations from.
//
// TODO: the full locator, which hands out locations as layout walks the content and splits for
// children, comes with introspection. For now a locator only says what it was derived from: the
// root of a layout, or the location of the element that measures content, so that content laid
// out only for measuring gets locations apart from its real occurrence and yet stable between
// runs. A plain value that owns nothing; copy it freely and share it across threads.
#pragma once

#include <optional>

#include "runel/library/introspection/location.h"

namespace runel {

class Locator {
 public:
  // The locator of a layout from the top.
  static Locator root() { return Locator(std::nullopt); }
  // A locator for content laid out only to be measured at `location`.
  static Locator measure(Location location) { return Locator(location); }

  // The location a measuring locator derives from; null for the root.
  std::optional<Location> measured_at() const { return m_measured_at; }

  friend bool operator==(const Locator&, const Locator&) = default;

 private:
  explicit Locator(std::optional<Location> measured_at) : m_measured_at(measured_at) {}

  std::optional<Location> m_measured_at;
};

}  // namespace runel
