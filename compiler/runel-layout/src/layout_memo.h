// Memoised layout bodies: what every layout wrapper shares. The caller's world, introspector, trace
// target, route and locator are untracked for the cache and tracked again for the body; the body
// writes into a sink of its own, whose effects are kept with the result (failures included) and
// handed to the caller's sink on every hit, as if the body had run again.
//
// Private to the layout sources: it pulls in the cache templates. The caches are process-wide and
// reached from any layout thread; `memo::evict` ages them between compiles.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/sink_effects.h"
#include "runel/library/engine/trace_target.h"
#include "runel/library/engine/tracked_world.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/introspection/tracked_introspector.h"
#include "runel/memo/cache.h"

namespace runel {

class Fragment;
class Frame;
struct PagedDocument;
struct RunPage;

template <class T>
struct MemoizedLayout {
  SourceResult<T> result;
  SinkEffects effects;
};

template <class T>
using LayoutCache =
    memo::Cache<MemoizedLayout<T>, WorldTrack, IntrospectorTrack, TraceTargetTrack, RouteTrack, LocatorTrack>;

LayoutCache<PagedDocument>& document_cache();
LayoutCache<std::vector<RunPage>>& page_run_cache();
LayoutCache<Fragment>& fragment_cache();
LayoutCache<Fragment>& paragraph_cache();
// A flow's unbreakable and breakable blocks (keyed by `block_key` and `breakable_block_key`).
LayoutCache<Frame>& block_cache();
LayoutCache<Fragment>& breakable_block_cache();

// A body's key (its own arguments) completed by the library's hash, the routine table (by address:
// two tables lay the same content out differently, and a cache lives in one process) and which of
// the world, introspector and trace target the engine has.
u128 engine_key(u128 key, const Engine& engine);

// Runs `body(Engine&, const Locator&)` through `cache` under `key`. The body's locator links to
// `locator` (the link's resolution is the tracked read), or is the root locator when there is none.
template <class T, class Body>
SourceResult<T> memoized_layout(LayoutCache<T>& cache, u128 key, Engine& engine, const Locator* locator,
                                Body&& body) {
  memo::Input<WorldTrack> world = untrack(engine.world);
  memo::Input<IntrospectorTrack> introspector = untrack(engine.introspector);
  std::optional<TraceTarget> target;
  if (engine.trace_target != nullptr) target = engine.trace_target->untracked();
  MemoizedLayout<T> out = cache.call(
      key, world, introspector,
      {target ? &*target : nullptr, engine.trace_target ? engine.trace_target->recorder() : nullptr},
      // The route and the locator record by asking the caller's, which records in turn when tracked.
      {&engine.route, nullptr}, {locator, nullptr},
      [&](WorldRecorder* world_recorder, IntrospectorRecorder* introspector_recorder, TraceRecorder* trace_recorder,
          RouteRecorder* route_recorder, LocatorRecorder* locator_recorder) {
        std::optional<TrackedWorld> tracked_world = retrack(world, world_recorder);
        std::optional<TrackedIntrospector> tracked_introspector = retrack(introspector, introspector_recorder);
        std::optional<TraceTarget> tracked_target;
        if (target) tracked_target = target->tracked(trace_recorder);
        Route route = Route::tracked(engine.route, route_recorder);
        Sink sink;
        Engine tracked{sink,
                       route,
                       engine.routines,
                       tracked_world ? &*tracked_world : nullptr,
                       tracked_introspector ? &*tracked_introspector : nullptr,
                       tracked_target ? &*tracked_target : nullptr,
                       engine.library};
        if (locator == nullptr) {
          SourceResult<T> result = body(tracked, Locator::root());
          return MemoizedLayout<T>{std::move(result), SinkEffects::of(std::move(sink))};
        }
        LocatorLink link = LocatorLink::outer(*locator, locator_recorder);
        SourceResult<T> result = body(tracked, Locator(0, &link));
        return MemoizedLayout<T>{std::move(result), SinkEffects::of(std::move(sink))};
      });
  out.effects.apply(engine.sink);
  return std::move(out.result);
}

}  // namespace runel
