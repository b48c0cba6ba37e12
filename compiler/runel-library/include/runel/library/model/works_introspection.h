// BibliographyIntrospection: the record every generation of the works leaves, which warns when the
// document's bibliographies and citation groups still changed between the last two layouts.
// Include it only where records are made or checked: it pulls in the record templates.
#pragma once

#include <array>
#include <string_view>
#include <tuple>

#include "runel/library/introspection/record.h"

namespace runel {

struct BibliographyIntrospection {
  // The number of elements found, then each one's hash: any change to any of them is a change.
  using Output = u128;
  static constexpr std::string_view kName = "BibliographyIntrospection";
  static constexpr std::array<std::string_view, 1> kFieldNames{"span"};

  Span span;

  auto fields() const { return std::tie(span); }
  Output introspect(Engine& engine, const Introspector& introspector) const;
  // "citations and bibliographies did not stabilize", without hints.
  CompilerDiagnostic diagnose(const Observations<Output>& observations) const;
};

// What the works read: every bibliography and citation group, in document order.
Selector works_selector();
u128 hash_works_elements(const QueryResult& list);

}  // namespace runel
