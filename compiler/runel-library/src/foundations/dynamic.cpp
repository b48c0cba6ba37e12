/*
 * Counts the handles that share a box, frees the box with the last one, and hashes its content.
 */
#include "runel/library/foundations/dynamic.h"

#include <cstdlib>

namespace runel {

void DynValue::retain() const {
  if (!m_box) return;
  m_box->refs.retain();
}

void DynValue::release() {
  if (!m_box || !m_box->refs.release()) return;
  destroy_block(m_box, [](void* box, const void*) { delete static_cast<Box*>(box); });
}

template <class H>
void DynValue::hash(H& h) const {
  // The type goes in first, so equal content of different types feeds the hasher differently.
  h.write_u64(static_cast<uint64_t>(type_id()));
  m_box->hash(h);
}
template void DynValue::hash(StableHasher&) const;
template void DynValue::hash(DynHasher&) const;

}  // namespace runel
