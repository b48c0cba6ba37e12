// The caches of the memoised layout bodies, for their hit and miss counters. They live for the
// whole process; `memo::evict` reaches them like every other cache.
#pragma once

namespace runel {

namespace memo {
class CacheBase;
}  // namespace memo

struct LayoutCaches {
  const memo::CacheBase& document;
  const memo::CacheBase& page_run;
  const memo::CacheBase& fragment;
  const memo::CacheBase& paragraph;
  const memo::CacheBase& block;
  const memo::CacheBase& breakable_block;
  const memo::CacheBase& inline_content;
};
LayoutCaches layout_caches();

}  // namespace runel
