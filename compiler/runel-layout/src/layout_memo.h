// Memoised layout bodies: the engine-level wrapper (memoized.h) with the locator as one more
// tracked input. The body's locator links to the caller's (the link's resolution is the tracked
// read), or is the root locator when the caller has none.
//
// Private to the layout sources: it pulls in the cache templates. The caches are process-wide and
// reached from any layout thread; `memo::evict` ages them between compiles.
#pragma once

#include <utility>
#include <vector>

#include "first_height.h"
#include "runel/library/engine/memoized.h"
#include "runel/library/foundations/value_hash.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/parallel/parallel.h"

namespace runel {

class Fragment;
class Frame;
struct PagedDocument;
struct RunPage;

template <class T>
using LayoutCache = EngineCache<T, LocatorTrack>;

LayoutCache<PagedDocument>& document_cache();
LayoutCache<std::vector<RunPage>>& page_run_cache();
// Nested flows and breakable blocks, keyed by `fragment_key` and `breakable_block_key` without the
// first height, which each entry tracks.
using FittedCache = EngineCache<Fitted, LocatorTrack, FirstHeightTrack>;
FittedCache& fragment_cache();
LayoutCache<Fragment>& paragraph_cache();
// Inline content that no paragraph wraps (keyed by `inline_key`).
LayoutCache<Fragment>& inline_cache();
// A flow's unbreakable and breakable blocks (keyed by `block_key` and `breakable_block_key`).
LayoutCache<Frame>& block_cache();
FittedCache& breakable_block_cache();

// The full key that `memoized_layout` files a body of `key` under for `engine`: a caller that looks
// it up ahead hands it on with `memoized_layout_at`.
// Both are digests already, so they are folded, not hashed again: a flow's preparation makes one
// for every block it holds.
inline u128 layout_memo_key_over(u128 key, u128 engine_part) {
  FoldedLanes lanes{0x3F84D5B5B5470917ULL, 0x9216D5D98979FB1BULL};
  lanes.mix(key);
  lanes.mix(engine_part);
  return lanes.digest();
}
// The engine's part of `layout_memo_key`, the same for every key of one engine.
inline u128 layout_engine_part(const Engine& engine) {
  return engine_key_digest(engine, pin_of(untrack(engine.world)));
}
inline u128 layout_memo_key(u128 key, const Engine& engine) {
  return layout_memo_key_over(key, layout_engine_part(engine));
}

template <class T, class Body>
SourceResult<T> memoized_layout_at(LayoutCache<T>& cache, u128 full_key, Engine& engine, const Locator* locator,
                                   Body&& body);

// Runs `body(Engine&, const Locator&)` through `cache` under `key` (the body's own arguments).
template <class T, class Body>
SourceResult<T> memoized_layout(LayoutCache<T>& cache, u128 key, Engine& engine, const Locator* locator,
                                Body&& body) {
  return memoized_layout_at(cache, layout_memo_key(key, engine), engine, locator, std::forward<Body>(body));
}

// `memoized_layout` under the full key `layout_memo_key` made for this engine.
template <class T, class Body>
SourceResult<T> memoized_layout_at(LayoutCache<T>& cache, u128 full_key, Engine& engine, const Locator* locator,
                                   Body&& body) {
  return memoized_at(
      cache, full_key, engine,
      [&](Engine& tracked, LocatorRecorder* recorder) {
        if (locator == nullptr) return body(tracked, Locator::root());
        LocatorLink link = LocatorLink::outer(*locator, recorder);
        return body(tracked, Locator(0, &link));
      },
      // The locator records by asking the caller's, which records in turn when tracked.
      {locator, nullptr});
}

// Whether `memoized_layout_at` would answer `full_key` from a valid entry now (`memoized_holds`).
template <class T>
bool layout_holds(const LayoutCache<T>& cache, u128 full_key, const Engine& engine, const Locator* locator) {
  return memoized_holds(cache, full_key, engine, memo::Input<LocatorTrack>{locator, nullptr});
}

// `memoized_layout_at` for a body whose output holds at other first heights: `body(tracked,
// locator, least)` sets `least` to the lowest first height it still holds at, which the entry
// records beside the caller's own `regions.size.y` as `first`.
template <class Body>
SourceResult<Fitted> memoized_fitted(FittedCache& cache, u128 full_key, Engine& engine, const Locator& locator,
                                     Abs first, Body&& body) {
  return memoized_at(
      cache, full_key, engine,
      [&](Engine& tracked, LocatorRecorder* locators, memo::Recorder<FirstHeightCall>* heights) {
        LocatorLink link = LocatorLink::outer(locator, locators);
        FirstHeightCall read{first};
        SourceResult<Fragment> fragment = body(tracked, Locator(0, &link), &read.least);
        record_first_height(heights, read);
        if (!fragment.is_ok()) return SourceResult<Fitted>(Err(fragment.release_error()));
        return SourceResult<Fitted>(Fitted{fragment.release_value(), read.least});
      },
      // The locator records by asking the caller's, which records in turn when tracked; the first
      // height is the caller's number, which nothing above records.
      {&locator, nullptr}, {&first, nullptr});
}

}  // namespace runel
