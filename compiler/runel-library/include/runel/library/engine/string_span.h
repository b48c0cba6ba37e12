// StringSpan: where the nodes of a string evaluated as source get their spans: one span for every
// node (a detached one leaves them as parsed), or a file with a mapper from the string's offsets
// to that file's, and the span that a failed mapping is reported at.
#pragma once

#include <utility>
#include <variant>

#include "runel/syntax/file_id.h"
#include "runel/syntax/span.h"

namespace runel {

struct MappedStringSpan {
  FileId file;
  OffsetMapper mapper;
  Span error_span;
};

class StringSpan {
 public:
  StringSpan(Span span) : m_span(span) {}  // NOLINT: a plain span is the common case
  explicit StringSpan(MappedStringSpan mapped) : m_span(std::move(mapped)) {}

  const Span* plain() const { return std::get_if<Span>(&m_span); }
  const MappedStringSpan* mapped() const { return std::get_if<MappedStringSpan>(&m_span); }

 private:
  std::variant<Span, MappedStringSpan> m_span;
};

}  // namespace runel
