// Parallel layout jobs: `run_parallel` runs one job per work item on the work-stealing pool and
// hands back the outputs in item order, after merging each job's own sink into the caller's in the
// same order, so a document gives the same results and diagnostics however the jobs were scheduled.
//
// A job gets a forked engine: the caller's routines, world, introspector, traced span and library
// (shared, only read), a sink of its own, and a route segment over the caller's that adds no
// level. What a job asks of the world and the introspector reaches the caller's records in job
// order too (job_records.h). Jobs may run on any thread at once, so they must touch nothing else
// that is shared and writable; the caller's sink is written only on the calling thread, once every
// job has ended.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "runel/library/engine/engine.h"

namespace runel {

// One job's engine, borrowing the caller's shared parts; it lives on the job's stack.
class ForkedEngine {
 public:
  explicit ForkedEngine(const Engine& outer) : ForkedEngine(outer, outer.world, outer.introspector) {}
  // Reading the world and the introspector through these (a job's own records, job_records.h).
  ForkedEngine(const Engine& outer, const World* world, const Introspector* introspector)
      : m_route(Route::fork(outer.route)),
        m_engine(outer.with_sink(m_sink).with_route(m_route).with_world(world).with_introspector(introspector)) {}
  ForkedEngine(const ForkedEngine&) = delete;
  ForkedEngine& operator=(const ForkedEngine&) = delete;

  Engine& engine() { return m_engine; }
  Sink take_sink() { return std::exchange(m_sink, Sink()); }

 private:
  Sink m_sink;
  Route m_route;
  Engine m_engine;
};

// Runs `body` with a forked engine of `outer`; returns its output and the sink it filled.
template <class F>
auto run_forked(const Engine& outer, F&& body) {
  ForkedEngine forked(outer);
  auto output = body(forked.engine());
  return std::pair{std::move(output), forked.take_sink()};
}

namespace detail {
// A borrowed callable; the pool calls it once per index, from any of its threads.
struct JobRef {
  void* object;
  void (*call)(void* object, size_t index);
};
// Calls `job` for each index below `count` on the pool (the calling thread joins in), then merges
// `sinks` in index order into `outer`.
void run_jobs(size_t count, JobRef job);
void merge_job_sinks(Sink& outer, std::span<Sink> sinks);
// A borrowed callable taking the job's forked engine.
struct EngineJobRef {
  void* object;
  void (*call)(void* object, Engine& forked, size_t index);
};
// Calls `job` for each index below `count` on the pool, each with an engine forked off `outer`
// that records what it asks into records of its own (job_records.h); then merges the jobs' sinks
// into `outer`'s and hands their records on, both in index order.
void run_forked_jobs(Engine& outer, size_t count, EngineJobRef job);
// The same, leaving `outer` as it was: the jobs' sinks and records are dropped.
void run_warm_jobs(const Engine& outer, size_t count, EngineJobRef job);
// Calls `job` with index 0 on the calling thread, isolated from the jobs queued around it.
void run_isolated(JobRef job);
}  // namespace detail

// How many threads the pool may run jobs on now: a few by default, fewer when a caller limits the
// pool's threads below the machine's, or its arena is smaller (at least 1); at 1 the jobs of
// `run_parallel` run one after the other on the calling thread.
size_t parallel_slots();

// `job(size_t)` runs exactly once per index below `count` on the pool, the calling thread joining
// in, possibly on several threads at once: for jobs without an engine that guard what they share.
template <class F>
void for_each_index(size_t count, F&& job) {
  using Job = std::remove_reference_t<F>;
  detail::run_jobs(count, {&job, [](void* object, size_t i) { (*static_cast<Job*>(object))(i); }});
}

// `job()` runs on the calling thread, which meanwhile runs no job of the pool but those `job` starts:
// while it waits for those, it takes none that was queued before, however long.
template <class F>
void run_isolated(F&& job) {
  using Job = std::remove_reference_t<F>;
  detail::run_isolated({&job, [](void* object, size_t) { (*static_cast<Job*>(object))(); }});
}

// `job(Engine&, const T&)` runs exactly once per item, possibly on several threads at once. No
// items run nothing and leave the caller's sink unchanged.
template <class T, class F>
auto run_parallel(Engine& engine, std::span<const T> items, F&& job) {
  using Output = decltype(job(engine, items[0]));
  std::vector<std::optional<Output>> slots(items.size());
  auto body = [&](Engine& forked, size_t i) { slots[i].emplace(job(forked, items[i])); };
  using Body = decltype(body);
  detail::run_forked_jobs(engine, items.size(), {&body, [](void* object, Engine& forked, size_t i) {
                                                   (*static_cast<Body*>(object))(forked, i);
                                                 }});
  std::vector<Output> outputs;
  outputs.reserve(slots.size());
  for (std::optional<Output>& slot : slots) outputs.push_back(std::move(*slot));
  return outputs;
}

// `job(Engine&, const T&)` runs once per item like `run_parallel`'s, for what it leaves in the
// process-wide memo caches only: its output and its sink are dropped, so the caller's sink stays
// as it was and a later memoised call that hits replays the effects in the caller's order.
template <class T, class F>
void warm_parallel(const Engine& engine, std::span<const T> items, F&& job) {
  auto body = [&](Engine& forked, size_t i) { job(forked, items[i]); };
  using Body = decltype(body);
  detail::run_warm_jobs(engine, items.size(), {&body, [](void* object, Engine& forked, size_t i) {
                                                 (*static_cast<Body*>(object))(forked, i);
                                               }});
}

}  // namespace runel
