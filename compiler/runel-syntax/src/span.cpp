#include "runel/syntax/span.h"

#include <algorithm>

#include "runel/utils/hash.h"

namespace runel {

void SubRange::hash(StableHasher& h) const {
  h.write_u32(start);
  h.write_u32(end);
}

void Span::hash(StableHasher& h) const { h.write_u64(m_raw); }

void DiagSpan::hash(StableHasher& h) const {
  h.write_u64(m_span);
  h.write_u64(m_second);
}

OffsetMapper::OffsetMapper(SharedVec<Pair> pairs, uint64_t len) : m_pairs(std::move(pairs)), m_len(len) {
  // Every lookup relies on a pair at 0 and on the order for its binary search.
  if (m_pairs.empty()) fatal("internal error: offset mapper without pairs");
  if (m_pairs[0].derived != 0) fatal("internal error: offset mapper must start at 0");
  auto by_derived = [](const Pair& a, const Pair& b) { return a.derived < b.derived; };
  if (!std::is_sorted(m_pairs.begin(), m_pairs.end(), by_derived))
    fatal("internal error: offset mapper pairs are not sorted");
}

uint64_t OffsetMapper::map_start(uint64_t offset) const {
  // The last pair at or before the offset; the pair at 0 always qualifies.
  auto it = std::upper_bound(m_pairs.begin(), m_pairs.end(), offset,
                             [](uint64_t p, const Pair& pair) { return p < pair.derived; });
  const Pair& pair = *(it - 1);
  return offset - pair.derived + pair.source;
}

uint64_t OffsetMapper::map_end(uint64_t offset) const {
  // The last pair strictly before the offset; offset 0 has none and takes the first pair.
  auto it = std::lower_bound(m_pairs.begin(), m_pairs.end(), offset,
                             [](const Pair& pair, uint64_t p) { return pair.derived < p; });
  const Pair& pair = it == m_pairs.begin() ? *it : *(it - 1);
  return offset - pair.derived + pair.source;
}

std::pair<uint64_t, uint64_t> OffsetMapper::map_range(uint64_t start, uint64_t end) const {
  if (end == 0) return {m_pairs[0].source, m_pairs[0].source};
  if (start == end) {
    uint64_t at = map_end(end);
    return {at, at};
  }
  return {map_start(start), map_end(end)};
}

SubRange OffsetMapper::map_sub_range(uint64_t base, SubRange sub_range) const {
  uint64_t b = map_start(base);
  uint64_t s = map_start(base + sub_range.start);
  uint64_t e = map_end(base + sub_range.end);
  // A table whose source offsets do not grow with the derived ones can map before the base, and an
  // empty sub-range on a segment boundary maps its end (previous segment) before its start (new
  // segment); clamp both so the result is never reversed.
  uint64_t rel_start = s > b ? s - b : 0;
  uint64_t rel_end = e > b ? e - b : 0;
  rel_end = std::max(rel_end, rel_start);
  return SubRange::saturating(rel_start, rel_end);
}

}  // namespace runel
