#include "runel/library/foundations/dynamic.h"

#include <cstdlib>

namespace runel {

void DynValue::retain() const {
  if (!m_box) return;
  uint64_t old = m_box->refs.fetch_add(1, std::memory_order_relaxed);
  if (static_cast<int64_t>(old) < 0) std::abort();
}

void DynValue::release() {
  if (m_box && m_box->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete m_box;
}

template <class H>
void DynValue::hash(H& h) const {
  h.write_u64(static_cast<uint64_t>(type_id()));
  m_box->hash(h);
}
template void DynValue::hash(StableHasher&) const;
template void DynValue::hash(DynHasher&) const;

}  // namespace runel
