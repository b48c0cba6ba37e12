// Memoized and memoized: how a body that takes an engine runs through a process-wide memo cache.
//
// The caller's world, introspector, trace target and route are untracked for the cache and
// tracked again for the body, which writes into a sink of its own. The sink's effects are kept with
// the result (failures included) and handed to the caller's sink on every hit, as if the body had
// run again. Inputs beyond the engine's (a context, a locator) ride along as extra tracks.
//
// Include it only from the sources that memoise: it pulls in the cache templates. The caches are
// statics reached from any thread; `memo::evict` ages them between compiles.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>

#include "runel/library/diag.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/sink_effects.h"
#include "runel/library/engine/trace_target.h"
#include "runel/library/engine/tracked_world.h"
#include "runel/library/introspection/tracked_introspector.h"
#include "runel/memo/cache.h"

namespace runel {

// What an entry answers: the body's result and what it put into its sink.
template <class T>
struct Memoized {
  SourceResult<T> result;
  SinkEffects effects;
};

// The cache of one memoised body; `Extra` are its tracked inputs beyond the engine's.
template <class T, class... Extra>
using EngineCache = memo::Cache<Memoized<T>, WorldTrack, IntrospectorTrack, TraceTargetTrack, RouteTrack, Extra...>;
// The introspector's place among an engine cache's tracks, for `memo::drop_asking_named_into`.
inline constexpr size_t kIntrospectorTrack = 1;

// Completes a body's key (its own arguments) by the library's hash, the routine table (by address:
// two tables may answer one call differently, and a cache lives in one process), which of the
// world, introspector and trace target the engine has (a missing part records nothing, so an entry
// made without it would otherwise validate against any) and the world's pin (`pin_of`), if any.
void write_engine_key(StableHasher& key, const Engine& engine, uint64_t pin);
// What `write_engine_key` writes: one digest of those parts, which a key of its own making folds in.
u128 engine_key_digest(const Engine& engine, uint64_t pin);

// The cache key `memoized_entry` files a body under: `key` completed by the engine's part.
inline u128 memoized_key(StableHasher key, const Engine& engine) {
  write_engine_key(key, engine, pin_of(untrack(engine.world)));
  return key.finish128();
}

// Runs `body(Engine&, memo::Recorder<Extra::Call>*...)` through `cache` under `key`, which
// `memoized_entry` completes by the engine's part; `extra` are the caller's inputs of the extra
// tracks. The body's engine has the caller's routines and library and a sink of its own; every other
// part is the caller's, tracked. The entry's effects are not yet applied: a caller that may still
// decline the result applies them itself.
template <class T, class... Extra, class Body>
Memoized<T> memoized_entry_at(EngineCache<T, Extra...>& cache, u128 full_key, Engine& engine, Body&& body,
                              std::type_identity_t<memo::Input<Extra>>... extra);

template <class T, class... Extra, class Body>
Memoized<T> memoized_entry(EngineCache<T, Extra...>& cache, StableHasher key, Engine& engine, Body&& body,
                           std::type_identity_t<memo::Input<Extra>>... extra) {
  write_engine_key(key, engine, pin_of(untrack(engine.world)));
  return memoized_entry_at<T, Extra...>(cache, key.finish128(), engine, std::forward<Body>(body), extra...);
}

// `memoized_entry` under the full key that `memoized_key` made of the body's key for this engine.
template <class T, class... Extra, class Body>
Memoized<T> memoized_entry_at(EngineCache<T, Extra...>& cache, u128 full_key, Engine& engine, Body&& body,
                              std::type_identity_t<memo::Input<Extra>>... extra) {
  memo::Input<WorldTrack> world = untrack(engine.world);
  // On a pinned world the key stands for the world's part: the body records none of it.
  const uint64_t pin = pin_of(world);
  memo::Input<IntrospectorTrack> introspector = untrack(engine.introspector);
  std::optional<TraceTarget> target;
  if (engine.trace_target != nullptr) target = engine.trace_target->untracked();
  Memoized<T> out = cache.call(
      full_key, world, introspector,
      {target ? &*target : nullptr, engine.trace_target ? engine.trace_target->recorder() : nullptr},
      // The route records by asking the caller's, which records in turn when tracked.
      {&engine.route, nullptr}, extra...,
      [&](WorldRecorder* world_recorder, IntrospectorRecorder* introspector_recorder, TraceRecorder* trace_recorder,
          RouteRecorder* route_recorder, memo::Recorder<typename Extra::Call>*... extra_recorders) {
        std::optional<TrackedWorld> tracked_world = retrack(world, pin != 0 ? nullptr : world_recorder);
        std::optional<TrackedIntrospector> tracked_introspector = retrack(introspector, introspector_recorder);
        std::optional<TraceTarget> tracked_target;
        if (target) tracked_target = target->tracked(trace_recorder);
        Route route = Route::tracked(engine.route, route_recorder);
        Sink sink;
        Engine tracked = engine.with_sink(sink)
                             .with_route(route)
                             .with_world(tracked_world ? &*tracked_world : nullptr)
                             .with_introspector(tracked_introspector ? &*tracked_introspector : nullptr)
                             .with_trace_target(tracked_target ? &*tracked_target : nullptr);
        SourceResult<T> result = body(tracked, extra_recorders...);
        return Memoized<T>{std::move(result), SinkEffects::of(std::move(sink))};
      });
  return out;
}

// Whether `memoized_entry_at` would answer `full_key` from a valid entry now, which then counts as
// used: a peek that runs nothing and hands on no records (only the route, asked again, notes the
// question with its own caller, as the lookup would).
template <class T, class... Extra>
bool memoized_holds(const EngineCache<T, Extra...>& cache, u128 full_key, const Engine& engine,
                    std::type_identity_t<memo::Input<Extra>>... extra) {
  std::optional<TraceTarget> target;
  if (engine.trace_target != nullptr) target = engine.trace_target->untracked();
  return cache.holds_valid(full_key, untrack(engine.world), untrack(engine.introspector),
                           {target ? &*target : nullptr, nullptr}, {&engine.route, nullptr}, extra...);
}

// `memoized_entry` with the entry's effects handed to the caller's sink.
template <class T, class... Extra, class Body>
SourceResult<T> memoized(EngineCache<T, Extra...>& cache, StableHasher key, Engine& engine, Body&& body,
                         std::type_identity_t<memo::Input<Extra>>... extra) {
  Memoized<T> out = memoized_entry<T, Extra...>(cache, std::move(key), engine, std::forward<Body>(body), extra...);
  out.effects.apply(engine.sink);
  return std::move(out.result);
}

// The same under a full key (`memoized_key`).
template <class T, class... Extra, class Body>
SourceResult<T> memoized_at(EngineCache<T, Extra...>& cache, u128 full_key, Engine& engine, Body&& body,
                            std::type_identity_t<memo::Input<Extra>>... extra) {
  Memoized<T> out = memoized_entry_at<T, Extra...>(cache, full_key, engine, std::forward<Body>(body), extra...);
  out.effects.apply(engine.sink);
  return std::move(out.result);
}

// Runs `body(const World&)` through a cache tracked on the world alone, for a loader that takes a
// world and no engine: the body reads the caller's world through a view that records into the
// entry, and an entry holds while the world answers those calls alike.
template <class Out, class Body>
Out memoized_on_world(memo::Cache<Out, WorldTrack>& cache, u128 key, const World& world, Body&& body) {
  const memo::Input<WorldTrack> input = untrack(&world);
  return cache.call(key, input, [&](WorldRecorder* recorder) {
    std::optional<TrackedWorld> tracked = retrack(input, recorder);
    return body(tracked ? static_cast<const World&>(*tracked) : world);
  });
}

}  // namespace runel
