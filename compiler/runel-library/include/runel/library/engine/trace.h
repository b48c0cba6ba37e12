// Trace points: the steps (calls, show rules, imports) an error passes on its way out, added only
// to the errors that arose outside the traced step's own source text.
//
// Ranges of spans that name syntax nodes come from the world's sources; without a world only raw
// ranges resolve. A file that cannot be read counts as an unknown range.
#pragma once

#include <optional>
#include <utility>

#include "runel/library/diag.h"
#include "runel/library/engine/world.h"
#include "runel/syntax/span.h"

namespace runel {

// The byte range a span covers, or none: detached, unknown file or node.
std::optional<IndexRange> span_range(const World* world, Span span);
std::optional<IndexRange> diag_span_range(const World* world, DiagSpan span);

// Appends `point` at `span` to the trace of every error that does not lie inside the range of
// `span` in the same file. Nothing changes when `span` has no range.
void add_trace_points(Diagnostics& errors, const World* world, const TracePoint& point, Span span);

template <class T>
SourceResult<T> add_trace(SourceResult<T> result, const World* world, const TracePoint& point, Span span) {
  if (result.is_ok()) return result;
  Diagnostics errors = result.release_error();
  add_trace_points(errors, world, point, span);
  return Err(std::move(errors));
}

}  // namespace runel
