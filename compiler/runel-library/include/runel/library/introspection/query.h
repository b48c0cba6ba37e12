// Queries over the previous layout: the recorded query kinds and the wording their warnings share.
//
// `QueryIntrospection` finds every element a selector matches, `QueryFirstIntrospection` the first,
// `QueryLabelIntrospection` the one element with a label (`QueryUniqueIntrospection`, the one
// element a selector matches, is in record.h). An introspector's error text is the answer, never
// raised. Their warnings open with what was queried (`describe_query_target`) and list the numbers
// of elements found when those changed (`finish_query_warning`).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <tuple>

#include "runel/library/introspection/record.h"

namespace runel {

// "heading elements", "matching heading elements", "element labelled `<intro>`", or `word` then
// " matching " and the selector's representation between backticks. `word` is "elements" or
// "element".
SharedString describe_query_target(const Selector& selector, std::string_view word);

// A warning at `span`: `start` + " did not stabilize", then, when the counts of run 5 and of the
// final document differ, the list of all six counts.
CompilerDiagnostic finish_query_warning(std::string_view start, Span span, const std::array<size_t, 6>& counts);

// Every element the selector matches, in document order.
struct QueryIntrospection : query_detail::SelectorQuestion {
  using Output = QueryResult;
  static constexpr std::string_view kName = "QueryIntrospection";

  Output introspect(Engine& engine, const Introspector& introspector) const;
  // "number of <target> did not stabilize" with the counts when the count changed, else
  // "query for <target> did not stabilize".
  CompilerDiagnostic diagnose(const Observations<Output>& observations) const;
};

// The first element the selector matches.
struct QueryFirstIntrospection : query_detail::SelectorQuestion {
  using Output = std::optional<Content>;
  static constexpr std::string_view kName = "QueryFirstIntrospection";

  Output introspect(Engine& engine, const Introspector& introspector) const;
  // "query for the first <target> did not stabilize".
  CompilerDiagnostic diagnose(const Observations<Output>& observations) const;
};

// The one element with the label, or the introspector's text of why there is none.
struct QueryLabelIntrospection {
  using Output = MessageResult<Content>;
  static constexpr std::string_view kName = "QueryLabelIntrospection";
  static constexpr std::array<std::string_view, 2> kFieldNames{"label", "span"};

  Label label;
  Span span;

  auto fields() const { return std::tie(label, span); }
  Output introspect(Engine& engine, const Introspector& introspector) const;
  // As a unique query for the label's selector.
  CompilerDiagnostic diagnose(const Observations<Output>& observations) const;
};

}  // namespace runel
