#include "runel/library/layout/regions.h"

namespace runel {

bool Regions::may_progress() const {
  if (!backlog.empty()) return true;
  // A repeated region of the same height would give no more room than this one.
  return last.has_value() && *last != size.y;
}

void Regions::next() {
  if (!backlog.empty()) {
    size.y = full = backlog.front();
    backlog = backlog.subspan(1);
  } else if (last) {
    size.y = full = *last;
  }
}

bool Regions::is_full() const { return Abs::zero().fits(size.y) && may_progress(); }

RegionsIter Regions::iter() const { return RegionsIter(*this); }

Regions Regions::map(std::vector<Abs>& buffer, HeightMap f, const void* context) const {
  buffer.clear();
  buffer.reserve(backlog.size());
  for (Abs height : backlog) buffer.push_back(f(context, height));
  Regions mapped = *this;
  mapped.backlog = buffer;
  if (mapped.last) *mapped.last = f(context, *mapped.last);
  return mapped;
}

Size RegionsIter::iterator::operator*() const {
  if (m_index == 0) return m_regions.size;
  std::size_t i = m_index - 1;
  if (i < m_regions.backlog.size()) return Size(m_regions.size.x, m_regions.backlog[i]);
  return Size(m_regions.size.x, m_regions.last.value_or(Abs::zero()));
}

bool RegionsIter::iterator::at_end() const {
  return !m_regions.last.has_value() && m_index > m_regions.backlog.size();
}

}  // namespace runel
