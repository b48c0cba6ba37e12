/*
 * Answers both questions by walking the registered memo caches and adding up those whose name
 * matches, so caches that share a name are summed and an unknown name gives zero.
 */
#include "runel/test_support/cache_counts.h"

#include "runel/memo/cache_base.h"

namespace runel::test_support {

std::pair<uint64_t, uint64_t> cache_counts(std::string_view name) {
  struct Counts {
    std::string_view name;
    uint64_t hits = 0, misses = 0;
  } counts{name};
  // The callback captures nothing; the wanted name and the running totals reach it through the
  // `void*`.
  memo::for_each_cache(
      [](const memo::CacheBase& cache, void* into) {
        auto* counts = static_cast<Counts*>(into);
        if (cache.name() != counts->name) return;
        counts->hits += cache.hits();
        counts->misses += cache.misses();
      },
      &counts);
  return {counts.hits, counts.misses};
}

size_t cache_size(std::string_view name) {
  struct Size {
    std::string_view name;
    size_t entries = 0;
  } size{name};
  memo::for_each_cache(
      [](const memo::CacheBase& cache, void* into) {
        auto* size = static_cast<Size*>(into);
        if (cache.name() == size->name) size->entries += cache.size();
      },
      &size);
  return size.entries;
}

}  // namespace runel::test_support
