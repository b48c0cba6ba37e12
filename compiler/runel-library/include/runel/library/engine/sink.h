// Sink: what a compilation collects on the side while it evaluates, realises and lays out.
//
// It owns four shared lists (introspection records, errors whose reporting is delayed, warnings and
// traced values) and the set of warning keys already seen, so each warning is kept at most once.
// Copying a sink costs a few reference increments for the lists plus a copy of the key set. A sink
// belongs to one thread at a time; work done elsewhere collects into a sink of its own that the
// owner merges with `extend_from_sink`.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>

#include "runel/library/diag.h"
#include "runel/library/engine/introspection_list.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/foundations/value.h"
#include "runel/utils/hash.h"
#include "runel/utils/shared_vec.h"

namespace runel {

// A value shown by the editor's tracing, with the styles in effect where it was produced.
using TracedValue = std::pair<Value, std::optional<Styles>>;

class Sink {
 public:
  // More traced values would only cost memory: the editor shows a handful at most.
  static constexpr size_t MAX_TRACED_VALUES = 10;

  Sink() = default;
  static Sink new_() { return Sink(); }

  void delayed_error(CompilerDiagnostic diag);
  void delayed_errors(const Diagnostics& diags);
  void introspection(IntrospectHandle introspection);
  // Drops a warning with the same span and message as one kept before; hints and trace may differ.
  void warn(CompilerDiagnostic warning);
  // Drops the value once MAX_TRACED_VALUES are held.
  void value(Value value, std::optional<Styles> styles);

  // Takes its lists by value so that passing this sink's own lists stays safe while they grow.
  void extend(IntrospectionList introspections, Diagnostics delayed, Diagnostics warnings,
              SharedVec<TracedValue> values);
  // `other`'s warnings pass through `warn` again, so its own key set is not needed.
  void extend_from_sink(Sink other);

  const IntrospectionList& introspections() const& { return m_introspections; }
  const Diagnostics& delayed() const& { return m_delayed; }
  const Diagnostics& warnings() const& { return m_warnings; }
  Diagnostics warnings() && { return std::move(m_warnings); }
  const SharedVec<TracedValue>& values() const& { return m_values; }
  SharedVec<TracedValue> values() && { return std::move(m_values); }

 private:
  // The keys are already well-mixed hashes, so their low word serves as the bucket hash.
  struct KeyHash {
    size_t operator()(u128 key) const { return static_cast<size_t>(key); }
  };

  IntrospectionList m_introspections;
  Diagnostics m_delayed;
  Diagnostics m_warnings;
  std::unordered_set<u128, KeyHash> m_warning_hashes;
  SharedVec<TracedValue> m_values;
};

}  // namespace runel
