// SpanMap: where each byte of a paragraph's text came from, as pieces of (byte length, span) laid
// end to end from byte 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "runel/syntax/span.h"

namespace runel {

class SpanMap {
 public:
  // Appends a piece of `len` bytes; an empty piece covers nothing.
  void push(size_t len, Span span);

  // The span of the piece holding byte `offset` and the offset within that piece; the detached
  // span and 0 past the last piece.
  std::pair<Span, size_t> lookup(size_t offset) const;
  // The same, trying the piece at `hint` first and leaving there the piece found: a walk over
  // nearby offsets rarely searches.
  std::pair<Span, size_t> lookup(size_t offset, size_t& hint) const {
    // Inline for the piece at the hint: a line's glyphs ask once each.
    if (hint < m_starts.size() && offset >= m_starts[hint] &&
        offset < (hint + 1 < m_starts.size() ? m_starts[hint + 1] : m_end)) {
      return {m_spans[hint], offset - m_starts[hint]};
    }
    return lookup_searching(offset, hint);
  }
  size_t size() const { return m_starts.size(); }

 private:
  std::pair<Span, size_t> lookup_searching(size_t offset, size_t& hint) const;

  std::vector<size_t> m_starts;  // piece starts, increasing
  std::vector<Span> m_spans;
  size_t m_end = 0;
};

}  // namespace runel
