// TraceTarget: the one span whose values the editor wants to see, if any.
//
// A plain value; copy it freely and read it from any thread. An evaluation asks it once for the
// target within the file it evaluates and traces the values of the expressions at that span.
#pragma once

#include <optional>

#include "runel/syntax/file_id.h"
#include "runel/syntax/span.h"

namespace runel {

class TraceTarget {
 public:
  // Nothing is traced.
  TraceTarget() = default;
  explicit TraceTarget(Span span) : m_span(span) {}

  // The target when it lies in `file`; none otherwise and when there is no target.
  std::optional<Span> span_in(FileId file) const {
    if (m_span && m_span->id() == file) return m_span;
    return std::nullopt;
  }

 private:
  std::optional<Span> m_span;
};

}  // namespace runel
