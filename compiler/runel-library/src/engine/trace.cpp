/*
 * Resolves spans to index ranges through a World and adds trace points to errors that arose
 * outside the traced code. Both span forms go through one resolver; a detached span, or a node
 * whose source can't be loaded, yields no range.
 */
#include "runel/library/engine/trace.h"
#include "runel/library/file_error.h"

namespace runel {

std::optional<IndexRange> diag_span_range(const World* world, DiagSpan span) {
  DiagSpanTarget target = span.get();
  switch (target.kind) {
    case DiagSpanTarget::Kind::Detached: return std::nullopt;
    case DiagSpanTarget::Kind::Range: return IndexRange(target.start, target.end);
    case DiagSpanTarget::Kind::Node: {
      if (world == nullptr) return std::nullopt;
      auto source = world->source(*target.id());
      if (source.is_err()) return std::nullopt;
      return source.value().range(target.number, target.sub_range);
    }
  }
  return std::nullopt;
}

std::optional<IndexRange> span_range(const World* world, Span span) {
  return diag_span_range(world, DiagSpan::from(span));
}

// An error lying wholly within the traced span in the same file gets no point: with 10..50 traced,
// 20..30 is skipped but 40..60 is not. An error without a range gets the point.
void add_trace_points(Diagnostics& errors, const World* world, const TracePoint& point, Span span) {
  std::optional<IndexRange> traced = span_range(world, span);
  if (!traced) return;
  std::optional<FileId> file = span.id();
  for (CompilerDiagnostic& error : errors.make_mut()) {
    std::optional<IndexRange> own = diag_span_range(world, error.span);
    bool inside = own && error.span.get().id() == file && traced->first <= own->first && own->second <= traced->second;
    if (!inside) error.trace.push(Spanned<TracePoint>(point, span));
  }
}

}  // namespace runel
