#include "layout_memo.h"

#include <cstdint>

#include "runel/layout/layout_caches.h"
#include "runel/layout/pages.h"
#include "runel/library/layout/fragment.h"
#include "runel/library/layout/frame.h"
#include "runel/library/library.h"

namespace runel {

// Never destroyed: they stay registered for eviction until the process ends.
LayoutCache<PagedDocument>& document_cache() {
  static auto* const cache = new LayoutCache<PagedDocument>("layout_document");
  return *cache;
}
LayoutCache<std::vector<RunPage>>& page_run_cache() {
  static auto* const cache = new LayoutCache<std::vector<RunPage>>("layout_page_run");
  return *cache;
}
LayoutCache<Fragment>& fragment_cache() {
  static auto* const cache = new LayoutCache<Fragment>("layout_fragment");
  return *cache;
}
LayoutCache<Fragment>& paragraph_cache() {
  static auto* const cache = new LayoutCache<Fragment>("layout_paragraph");
  return *cache;
}

LayoutCache<Frame>& block_cache() {
  static auto* const cache = new LayoutCache<Frame>("layout_block");
  return *cache;
}
LayoutCache<Fragment>& breakable_block_cache() {
  static auto* const cache = new LayoutCache<Fragment>("layout_breakable_block");
  return *cache;
}

u128 engine_key(u128 key, const Engine& engine) {
  StableHasher h;
  h.write_u128(key);
  h.write_u8(engine.library != nullptr ? 1 : 0);
  if (engine.library != nullptr) h.write_u128(engine.library->hash128());
  h.write_u64(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&engine.routines)));
  // A missing part records nothing, so an entry made without it would validate against any.
  h.write_u8(engine.world != nullptr ? 1 : 0);
  h.write_u8(engine.introspector != nullptr ? 1 : 0);
  h.write_u8(engine.trace_target != nullptr ? 1 : 0);
  return h.finish128();
}

LayoutCaches layout_caches() {
  return {document_cache(), page_run_cache(), fragment_cache(), paragraph_cache(), block_cache(),
          breakable_block_cache()};
}

}  // namespace runel
