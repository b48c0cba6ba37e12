// The recorded state reads: the value at a location and the final value.
//
// Each holds the state and the span of the asking call (the first also the location); its answer
// is the value or the error of the state's sequence (an error is an answer like any other: two
// runs failing alike agree). Both explain an unsettled value with `State::convergence_warning`.
#pragma once

#include <array>
#include <string_view>
#include <tuple>

#include "runel/library/introspection/record.h"
#include "runel/library/introspection/state.h"

namespace runel {

// Which case, then the value's hash, or each error's message and span.
void stable_hash(StableHasher& h, const SourceResult<Value>& value);

struct StateAtIntrospection {
  using Output = SourceResult<Value>;
  static constexpr std::string_view kName = "StateAtIntrospection";
  static constexpr std::array<std::string_view, 3> kFieldNames{"state", "location", "span"};

  State state;
  Location location;
  Span span;

  auto fields() const { return std::tie(state, location, span); }
  Output introspect(Engine& engine, const Introspector& introspector) const {
    return state.value_at(engine, introspector, location);
  }
  CompilerDiagnostic diagnose(const Observations<Output>& observations) const {
    return state.convergence_warning(span, observations);
  }
};

struct StateFinalIntrospection {
  using Output = SourceResult<Value>;
  static constexpr std::string_view kName = "StateFinalIntrospection";
  static constexpr std::array<std::string_view, 2> kFieldNames{"state", "span"};

  State state;
  Span span;

  auto fields() const { return std::tie(state, span); }
  Output introspect(Engine& engine, const Introspector& introspector) const {
    return state.final_value(engine, introspector);
  }
  CompilerDiagnostic diagnose(const Observations<Output>& observations) const {
    return state.convergence_warning(span, observations);
  }
};

}  // namespace runel
