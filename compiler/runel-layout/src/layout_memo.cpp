/*
 * Keeps one process-wide memo cache for each kind of layout result. A cache is built on the first
 * call of its accessor, and C++ runs a local static's initialiser once even when threads race, so
 * callers share one object. `layout_caches` gathers them all, building those not yet used.
 */
#include "layout_memo.h"

#include "runel/layout/layout_caches.h"
#include "runel/layout/pages.h"
#include "runel/library/layout/fragment.h"
#include "runel/library/layout/frame.h"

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
FittedCache& fragment_cache() {
  static auto* const cache = new FittedCache("layout_fragment");
  return *cache;
}
LayoutCache<Fragment>& paragraph_cache() {
  static auto* const cache = new LayoutCache<Fragment>("layout_paragraph");
  return *cache;
}
LayoutCache<Fragment>& inline_cache() {
  static auto* const cache = new LayoutCache<Fragment>("layout_inline");
  return *cache;
}

LayoutCache<Frame>& block_cache() {
  static auto* const cache = new LayoutCache<Frame>("layout_block");
  return *cache;
}
FittedCache& breakable_block_cache() {
  static auto* const cache = new FittedCache("layout_breakable_block");
  return *cache;
}

// The braces fill by position. `paragraph_cache` and `inline_cache` share a type, so swapping them
// would still compile.
LayoutCaches layout_caches() {
  return {document_cache(), page_run_cache(), fragment_cache(), paragraph_cache(), block_cache(),
          breakable_block_cache(), inline_cache()};
}

}  // namespace runel
