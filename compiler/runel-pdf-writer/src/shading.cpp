// Shadings and patterns of a document: equal shadings kept once, patterns in first-use order.
#include <cstring>

#include "state.h"

namespace runel::pdf_writer {

namespace {

// The shading's numbers as bytes: equal shadings give equal keys.
std::string shading_key(const Shading& s) {
  std::string key;
  auto put = [&](const void* data, size_t size) { key.append(static_cast<const char*>(data), size); };
  uint8_t flags[3] = {static_cast<uint8_t>(s.kind), s.gray, s.extend};
  put(flags, sizeof flags);
  put(s.coords.data(), sizeof(float) * s.coords.size());
  // Member by member, so that padding bytes of a stop, whose values are unspecified, cannot make
  // equal shadings differ.
  for (const GradientStop& stop : s.stops) {
    put(&stop.offset, sizeof stop.offset);
    put(stop.color.data(), sizeof(float) * stop.color.size());
  }
  return key;
}

}  // namespace

ShadingId Document::add_shading(Shading shading) {
  m_state->unkeepable();
  std::string key = shading_key(shading);
  // The size is read before the push, so it is the index a new shading gets. For a key already
  // present emplace changes nothing and yields the earlier entry: adding A, B, A returns 0, 1, 0.
  auto [it, fresh] = m_state->shading_index.emplace(std::move(key), static_cast<uint32_t>(m_state->shadings.size()));
  if (fresh) m_state->shadings.push_back(std::move(shading));
  return ShadingId{it->second};
}

PatternId Document::add_shading_pattern(ShadingId shading, Transform matrix) {
  m_state->unkeepable();
  PatternRecord record;
  record.shading = shading.index;
  record.matrix = matrix;
  // Patterns are not shared as shadings are: each call appends a record, even for equal arguments.
  m_state->patterns.push_back(std::move(record));
  return PatternId{static_cast<uint32_t>(m_state->patterns.size() - 1)};
}

PatternId Document::add_tiling(std::array<float, 4> bbox, float xstep, float ystep, Transform matrix) {
  m_state->unkeepable();
  PatternRecord record;
  record.tiling = true;
  record.matrix = matrix;
  record.bbox = bbox;
  record.xstep = xstep;
  record.ystep = ystep;
  m_state->patterns.push_back(std::move(record));
  return PatternId{static_cast<uint32_t>(m_state->patterns.size() - 1)};
}

PatternId Document::add_tiling_copy(PatternId drawn, Transform matrix) {
  m_state->unkeepable();
  // A copy, not a reference: the push below may move the records. It takes the content held at
  // this moment, and the index must name an existing pattern.
  PatternRecord record = m_state->patterns[drawn.index];
  record.matrix = matrix;
  m_state->patterns.push_back(std::move(record));
  return PatternId{static_cast<uint32_t>(m_state->patterns.size() - 1)};
}

Surface Document::pattern_surface(PatternId pattern) { return Surface(*this, pattern.index, true, true); }

}  // namespace runel::pdf_writer
