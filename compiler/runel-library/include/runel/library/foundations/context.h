// Context: what a contextual function may know about where it runs, a location and the styles.
//
// Either part may be missing: outside a `context` expression neither is known. A plain value of
// two optionals that owns nothing; the styles are a borrowed chain, so a context lives no longer
// than the evaluation that built it and stays on that evaluation's thread.
//
// TODO: a tracked handle, so that memoised calls record what they read, comes with memoisation.
#pragma once

#include <optional>

#include "runel/library/diag.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/introspection/location.h"

namespace runel {

class Context {
 public:
  // Neither a location nor styles.
  Context() = default;
  Context(std::optional<Location> location, std::optional<StyleChain> styles)
      : m_location(location), m_styles(styles) {}

  // Each fails with "can only be used when context is known" and hints to add a `context`.
  HintedResult<Location> location() const;
  HintedResult<StyleChain> styles() const;
  // Succeeds when a location or styles are known; either suffices.
  HintedResult<void> introspect() const;

 private:
  std::optional<Location> m_location;
  std::optional<StyleChain> m_styles;
};

}  // namespace runel
