#include "runel/parallel/parallel.h"

#include <sys/resource.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/info.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>

#include "runel/parallel/job_records.h"

namespace runel {

namespace {

// Layout recurses as deep as the main thread allows, so the pool's workers get its stack size.
size_t main_stack_size() {
  constexpr size_t fallback = size_t{8} << 20;
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return fallback;
  return std::max(fallback, static_cast<size_t>(limit.rlim_cur));
}

void set_worker_stack_size() {
  static const tbb::global_control control(tbb::global_control::thread_stack_size, main_stack_size());
}

// Layout hands the pool many short bursts of jobs (a compile of 110 sections: 233 bursts of 16
// items on average), and beyond some threads the wake-ups, the spinning of idle workers and the
// per-thread caches warmed again on each cost more than the jobs gain. While every memo cache had
// one lock, that was six threads; with the caches sharded, more threads keep gaining on long
// documents. Measured on 15 cores, cold `runel compile` (medians of interleaved runs): 110
// sections 0.213 s at 6 threads, 0.199 s at 10, about the same at 15 (25 runs); 1000 sections
// 2.01-2.18 s at 6, 1.64-1.72 s at 10 (5 runs, a noisy host). Once jobs recorded into records of
// their own and the export drew its pages on the pool, 12 threads took 1000 sections from 1.34 s
// to 1.22 s and 110 from 0.18 to 0.17 s (11 and 15 runs); 15 were no faster than 10. Each two
// threads more hold about 12 MB more at 1000 sections (481 MB at 6, 509 at 10); an edit of 110
// or 1000 sections (bench_compile) takes the same at 6 and 14.
constexpr size_t kDefaultThreads = 12;

// The thread count jobs run on: a limit the caller set below the machine's is taken as asked.
size_t pool_concurrency() {
  size_t limit = tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
  size_t machine = static_cast<size_t>(std::max(tbb::info::default_concurrency(), 1));
  if (limit < machine) return std::max<size_t>(limit, 1);
  return std::min(machine, kDefaultThreads);
}

// One arena per thread count asked for, made on first use and kept for the process.
tbb::task_arena& arena_of(size_t concurrency) {
  static std::mutex mutex;
  static auto* arenas = new std::map<size_t, std::unique_ptr<tbb::task_arena>>();
  std::lock_guard lock(mutex);
  std::unique_ptr<tbb::task_arena>& arena = (*arenas)[concurrency];
  if (!arena) arena = std::make_unique<tbb::task_arena>(static_cast<int>(concurrency));
  return *arena;
}

}  // namespace

size_t parallel_slots() {
  size_t arena = static_cast<size_t>(std::max(tbb::this_task_arena::max_concurrency(), 1));
  return std::min(pool_concurrency(), arena);
}

namespace detail {

void run_jobs(size_t count, JobRef job) {
  if (count == 0) return;
  set_worker_stack_size();
  // Grain 1 with the simple partitioner: each item is its own task, so long page runs are
  // balanced by stealing, and the items take one slot each, not a thread each.
  auto run = [&] {
    tbb::parallel_for(
        tbb::blocked_range<size_t>(0, count, 1),
        [&](const tbb::blocked_range<size_t>& range) {
          for (size_t i = range.begin(); i != range.end(); ++i) job.call(job.object, i);
        },
        tbb::simple_partitioner());
  };
  // Jobs started from within a job, or from a caller's own arena that is small enough, stay there.
  size_t concurrency = pool_concurrency();
  if (static_cast<size_t>(tbb::this_task_arena::max_concurrency()) <= concurrency) return run();
  arena_of(concurrency).execute(run);
}

void run_isolated(JobRef job) {
  tbb::this_task_arena::isolate([&] { job.call(job.object, 0); });
}

void merge_job_sinks(Sink& outer, std::span<Sink> sinks) {
  // The slot keeps an empty sink; the job's own key set is dropped, as `extend` checks again.
  for (Sink& slot : sinks) outer.extend_from_sink(std::exchange(slot, Sink()));
}

void run_forked_jobs(Engine& outer, size_t count, EngineJobRef job) {
  // Made before the jobs run: a job's records must not move while it records. A job alone records
  // straight into the caller's recorders, which nothing else writes meanwhile.
  std::deque<JobRecords> records;
  if (count > 1)
    for (size_t i = 0; i < count; i++) records.emplace_back(outer);
  std::vector<Sink> sinks(count);
  auto body = [&](size_t i) {
    ForkedEngine forked =
        records.empty() ? ForkedEngine(outer) : ForkedEngine(outer, records[i].world(), records[i].introspector());
    job.call(job.object, forked.engine(), i);
    sinks[i] = forked.take_sink();
  };
  using Body = decltype(body);
  run_jobs(count, {&body, [](void* object, size_t i) { (*static_cast<Body*>(object))(i); }});
  merge_job_sinks(outer.sink, sinks);
  for (JobRecords& job_records : records) job_records.hand_on();
}

void run_warm_jobs(const Engine& outer, size_t count, EngineJobRef job) {
  auto body = [&](size_t i) {
    // Work only for the caches: after a cancellation, what is left of it is dropped.
    if (outer.route.cancelled()) return;
    JobRecords records(outer);
    ForkedEngine forked(outer, records.world(), records.introspector());
    job.call(job.object, forked.engine(), i);
  };
  using Body = decltype(body);
  run_jobs(count, {&body, [](void* object, size_t i) { (*static_cast<Body*>(object))(i); }});
}

}  // namespace detail

}  // namespace runel
