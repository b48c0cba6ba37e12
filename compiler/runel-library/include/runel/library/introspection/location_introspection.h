// The recorded questions about one element instance: its page, its position, the numbering and
// supplement of its page, and the path and identity of the output document that holds it.
//
// Each kind is a plain immutable record of the location asked about and the span of the asking
// call. An introspector that does not know the location gives the kind's default, so no question
// fails; all six explain an unsettled answer the same way (`diagnose` below), naming the element
// of the final document that holds the location.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>

#include "runel/library/introspection/record.h"
#include "runel/library/model/numbering.h"
#include "runel/syntax/path.h"

namespace runel {

namespace location_detail {

// The fields and the field names every location kind shares.
struct LocationQuestion {
  static constexpr std::array<std::string_view, 2> kFieldNames{"location", "span"};

  Location location;
  Span span;

  auto fields() const { return std::tie(location, span); }
};

}  // namespace location_detail

// The physical page number, from 1; 1 where the introspector does not know the location.
struct PageIntrospection : location_detail::LocationQuestion {
  using Output = NonZero<uint64_t>;
  static constexpr std::string_view kName = "PageIntrospection";

  Output introspect(Engine& engine, const Introspector& introspector) const;
  // "page number of the <element> did not stabilize".
  CompilerDiagnostic diagnose(const Observations<Output>& observations) const;
};

// The page and the point on it; page 1 at (0, 0) where the introspector knows no paged position.
struct PositionIntrospection : location_detail::LocationQuestion {
  using Output = PagedPosition;
  static constexpr std::string_view kName = "PositionIntrospection";

  Output introspect(Engine& engine, const Introspector& introspector) const;
  // "<element> position did not stabilize".
  CompilerDiagnostic diagnose(const Observations<Output>& observations) const;
};

// The numbering of the location's page; none where the page has none or the location is unknown.
struct PageNumberingIntrospection : location_detail::LocationQuestion {
  using Output = std::optional<Numbering>;
  static constexpr std::string_view kName = "PageNumberingIntrospection";

  Output introspect(Engine& engine, const Introspector& introspector) const;
  // Numberings compare as they are: two equal patterns agree whatever their hashes.
  static bool same_output(const Output& a, const Output& b) { return a == b; }
  // "numbering of the page on which the <element> is located did not stabilize".
  CompilerDiagnostic diagnose(const Observations<Output>& observations) const;
};

// The supplement of the location's page; the empty content where there is none.
struct PageSupplementIntrospection : location_detail::LocationQuestion {
  using Output = Content;
  static constexpr std::string_view kName = "PageSupplementIntrospection";

  Output introspect(Engine& engine, const Introspector& introspector) const;
  // "supplement of the page on which the <element> is located did not stabilize".
  CompilerDiagnostic diagnose(const Observations<Output>& observations) const;
};

// The path of the output document that holds the location; none in paged output.
struct PathIntrospection : location_detail::LocationQuestion {
  using Output = std::optional<VirtualPath>;
  static constexpr std::string_view kName = "PathIntrospection";

  Output introspect(Engine& engine, const Introspector& introspector) const;
  // "path of the document in which the <element> is located did not stabilize".
  CompilerDiagnostic diagnose(const Observations<Output>& observations) const;
};

// The location of the output document that holds the location; none in paged output.
struct DocumentIntrospection : location_detail::LocationQuestion {
  using Output = std::optional<Location>;
  static constexpr std::string_view kName = "DocumentIntrospection";

  Output introspect(Engine& engine, const Introspector& introspector) const;
  // "document in which the <element> is located did not stabilize".
  CompilerDiagnostic diagnose(const Observations<Output>& observations) const;
};

}  // namespace runel
