// SinkEffects: what a memoised body put into its sink, kept with its cached result so that every
// hit hands the same introspections, delayed errors, warnings and traced values to its caller.
//
// Most bodies leave nothing, and their effects are then one null pointer: an entry of every memo
// cache holds one, and four empty lists inline would cost it 48 bytes. A copy costs at most one
// reference increment, and any thread may read one.
#pragma once

#include <memory>
#include <utility>

#include "runel/library/engine/sink.h"

namespace runel {

class SinkEffects {
 public:
  SinkEffects() = default;

  static SinkEffects of(Sink&& sink) {
    SinkEffects effects;
    if (sink.introspections().empty() && sink.delayed().empty() && sink.warnings().empty() && sink.values().empty()) {
      return effects;
    }
    auto lists = std::make_shared<Lists>();
    lists->introspections = sink.introspections();
    lists->delayed = sink.delayed();
    lists->warnings = std::move(sink).warnings();
    lists->values = std::move(sink).values();
    effects.m_lists = std::move(lists);
    return effects;
  }

  bool empty() const { return m_lists == nullptr; }

  // Warnings pass through the sink's deduplication again.
  void apply(Sink& sink) const {
    if (!m_lists) return;
    sink.extend(m_lists->introspections, m_lists->delayed, m_lists->warnings, m_lists->values);
  }

 private:
  struct Lists {
    IntrospectionList introspections;
    Diagnostics delayed;
    Diagnostics warnings;
    SharedVec<TracedValue> values;
  };
  std::shared_ptr<const Lists> m_lists;
};

static_assert(sizeof(SinkEffects) == 16);

}  // namespace runel
