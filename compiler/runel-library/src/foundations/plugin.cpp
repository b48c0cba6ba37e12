#include "runel/library/foundations/plugin.h"

namespace runel {

Plugin Plugin::unloaded(Bytes bytes) { return Plugin(Arc<Inner>::make(Inner{std::move(bytes), 0})); }

template <class H>
void Plugin::hash(H& h) const {
  h.write_u128(bytes().hash128());
  h.write_u128(lineage());
}
template void Plugin::hash(StableHasher&) const;
template void Plugin::hash(DynHasher&) const;

bool Plugin::eq(const Plugin& other) const {
  return m_inner.ptr_eq(other.m_inner) || (bytes().eq(other.bytes()) && lineage() == other.lineage());
}

MessageResult<Bytes> PluginFunc::call(std::vector<Bytes>) const {
  // TODO: instances and the call protocol come with the WebAssembly interpreter.
  return Err(diag::internal_error("plugins cannot be loaded yet").message());
}

}  // namespace runel
