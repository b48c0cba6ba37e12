/*
 * Maps an offset into appended pieces back to its piece's span and the offset within it, searching
 * the ascending starts.
 */
#include "runel/layout/span_map.h"

#include <algorithm>

namespace runel {

void SpanMap::push(size_t len, Span span) {
  if (len == 0) return;
  m_starts.push_back(m_end);
  m_spans.push_back(span);
  m_end += len;
}

std::pair<Span, size_t> SpanMap::lookup(size_t offset) const {
  if (offset >= m_end) return {Span::detached(), 0};
  // Lengths 3 and 2 give starts 0 and 3: offset 4 yields the second span and 1.
  size_t i = static_cast<size_t>(std::upper_bound(m_starts.begin(), m_starts.end(), offset) - m_starts.begin()) - 1;
  return {m_spans[i], offset - m_starts[i]};
}

std::pair<Span, size_t> SpanMap::lookup_searching(size_t offset, size_t& hint) const {
  if (offset >= m_end) return {Span::detached(), 0};
  size_t next = hint + 1 < m_starts.size() ? m_starts[hint + 1] : m_end;
  // Any hint will do: one that misses the offset's piece is searched afresh and updated.
  if (hint >= m_starts.size() || offset < m_starts[hint] || offset >= next) {
    hint = static_cast<size_t>(std::upper_bound(m_starts.begin(), m_starts.end(), offset) - m_starts.begin()) - 1;
  }
  return {m_spans[hint], offset - m_starts[hint]};
}

}  // namespace runel
