// The recorded question which anchor name the previous layout gave a link's destination, so that
// the convergence check can warn when it did not settle. Only sources that record include it.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <tuple>

#include "runel/library/introspection/record.h"

namespace runel {

struct LinkAnchorIntrospection {
  using Output = std::optional<SharedString>;
  static constexpr std::string_view kName = "LinkAnchorIntrospection";
  static constexpr std::array<std::string_view, 2> kFieldNames{"location", "span"};

  Location location;
  Span span;

  auto fields() const { return std::tie(location, span); }
  Output introspect(Engine& engine, const Introspector& introspector) const;
  // "link anchor assigned to the destination <element> did not stabilize", listing the anchors
  // observed ("(no anchor)" where there was none).
  CompilerDiagnostic diagnose(const Observations<Output>& observations) const;
};

}  // namespace runel
