// The recorded counter reads: the value at a location, the final value, and both leading numbers.
//
// Each holds the counter, the location and the span of the asking call; its answer is the value
// or the error of the counter's sequence (an error is an answer like any other: two runs failing
// alike agree). All three explain an unsettled value with `Counter::convergence_warning`.
#pragma once

#include <array>
#include <string_view>
#include <tuple>

#include "runel/library/introspection/counter.h"
#include "runel/library/introspection/record.h"

namespace runel {

// Which case, then the state, or each error's message and span.
void stable_hash(StableHasher& h, const SourceResult<CounterState>& value);

namespace counter_detail {

struct CounterQuestion {
  using Output = SourceResult<CounterState>;
  static constexpr std::array<std::string_view, 3> kFieldNames{"counter", "location", "span"};

  Counter counter;
  Location location;
  Span span;

  auto fields() const { return std::tie(counter, location, span); }
  CompilerDiagnostic diagnose(const Observations<Output>& observations) const {
    return counter.convergence_warning(span, observations);
  }
};

}  // namespace counter_detail

struct CounterAtIntrospection : counter_detail::CounterQuestion {
  static constexpr std::string_view kName = "CounterAtIntrospection";
  Output introspect(Engine& engine, const Introspector& introspector) const {
    return counter.value_at(engine, introspector, location);
  }
};

struct CounterFinalIntrospection : counter_detail::CounterQuestion {
  static constexpr std::string_view kName = "CounterFinalIntrospection";
  Output introspect(Engine& engine, const Introspector& introspector) const {
    return counter.final_value(engine, introspector, location);
  }
};

struct CounterBothIntrospection : counter_detail::CounterQuestion {
  static constexpr std::string_view kName = "CounterBothIntrospection";
  Output introspect(Engine& engine, const Introspector& introspector) const {
    return counter.both_values(engine, introspector, location);
  }
};

}  // namespace runel
