// SinkEffects: what a memoised body put into its sink, kept with its cached result so that every
// hit hands the same introspections, delayed errors, warnings and traced values to its caller.
//
// Shared lists: a copy costs a few reference increments, and any thread may read one.
#pragma once

#include <utility>

#include "runel/library/engine/sink.h"

namespace runel {

struct SinkEffects {
  IntrospectionList introspections;
  Diagnostics delayed;
  Diagnostics warnings;
  SharedVec<TracedValue> values;

  static SinkEffects of(Sink&& sink) {
    SinkEffects effects{sink.introspections(), sink.delayed(), {}, {}};
    effects.warnings = std::move(sink).warnings();
    effects.values = std::move(sink).values();
    return effects;
  }
  // Warnings pass through the sink's deduplication again. Most bodies leave nothing, and their
  // hits then copy no lists.
  void apply(Sink& sink) const {
    if (introspections.empty() && delayed.empty() && warnings.empty() && values.empty()) return;
    sink.extend(introspections, delayed, warnings, values);
  }
};

}  // namespace runel
