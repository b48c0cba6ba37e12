// A walk through a text by extended grapheme clusters, for the string methods and raw text's tab
// columns.
#pragma once

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <string_view>

#include "runel/utils/graphemes.h"

namespace runel::text {

// The boundaries of the extended grapheme clusters of one text, asked for at cluster boundaries.
// Two ASCII characters never join, but for CR LF, so those are answered directly; anything else
// goes to the thread's break iterator, bound to the text on first need. So at most one walker per
// thread may be alive at a time. ICU counts in 32 bits: past 2 GiB every code point is a cluster.
class ClusterWalker {
 public:
  explicit ClusterWalker(std::string_view text) : m_text(text) {}
  ClusterWalker(const ClusterWalker&) = delete;
  ClusterWalker& operator=(const ClusterWalker&) = delete;
  ~ClusterWalker() {
    if (m_bound) utext_close(&m_utext);
  }

  // The end of the cluster that starts at `pos` (a boundary before the end).
  size_t end_after(size_t pos) {
    const size_t next = pos + 1;
    if (is_ascii(m_text[pos]) && (next == m_text.size() || is_ascii(m_text[next]))) {
      return m_text[pos] == '\r' && next < m_text.size() && m_text[next] == '\n' ? next + 1 : next;
    }
    if (pos < static_cast<size_t>(INT32_MAX) && bind()) {
      int32_t end = ubrk_following(m_breaks, static_cast<int32_t>(pos));
      if (end != UBRK_DONE && static_cast<size_t>(end) > pos) return static_cast<size_t>(end);
    }
    return code_point_end(pos);
  }

  // The start of the cluster that ends at `pos` (a boundary after the start).
  size_t start_before(size_t pos) {
    const size_t prev = pos - 1;
    if (is_ascii(m_text[prev]) && (prev == 0 || is_ascii(m_text[prev - 1]))) {
      return m_text[prev] == '\n' && prev > 0 && m_text[prev - 1] == '\r' ? prev - 1 : prev;
    }
    if (pos <= static_cast<size_t>(INT32_MAX) && bind()) {
      int32_t start = ubrk_preceding(m_breaks, static_cast<int32_t>(pos));
      if (start != UBRK_DONE && start >= 0 && static_cast<size_t>(start) < pos) return static_cast<size_t>(start);
    }
    return code_point_start(pos);
  }

 private:
  static bool is_ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }

  bool bind() {
    if (m_bound) return m_breaks != nullptr;
    m_bound = true;
    UErrorCode status = U_ZERO_ERROR;
    const auto len = static_cast<int64_t>(std::min<size_t>(m_text.size(), INT32_MAX));
    utext_openUTF8(&m_utext, m_text.data(), len, &status);
    m_breaks = graphemes::thread_breaks();
    if (m_breaks) ubrk_setUText(m_breaks, &m_utext, &status);
    if (U_FAILURE(status)) m_breaks = nullptr;
    return m_breaks != nullptr;
  }

  // Without the break iterator every code point is a cluster of its own.
  size_t code_point_end(size_t pos) const {
    size_t end = pos + 1;
    while (end < m_text.size() && (static_cast<unsigned char>(m_text[end]) & 0xC0) == 0x80) end++;
    return end;
  }
  size_t code_point_start(size_t pos) const {
    size_t start = pos - 1;
    while (start > 0 && (static_cast<unsigned char>(m_text[start]) & 0xC0) == 0x80) start--;
    return start;
  }

  std::string_view m_text;
  UText m_utext = UTEXT_INITIALIZER;
  UBreakIterator* m_breaks = nullptr;
  bool m_bound = false;
};

}  // namespace runel::text
