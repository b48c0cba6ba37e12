#include "runel/parallel/parallel.h"

#include <sys/resource.h>

#include <algorithm>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>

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

}  // namespace

size_t parallel_slots() {
  size_t limit = tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
  size_t arena = static_cast<size_t>(std::max(tbb::this_task_arena::max_concurrency(), 1));
  return std::max<size_t>(std::min(limit, arena), 1);
}

namespace detail {

void run_jobs(size_t count, JobRef job) {
  if (count == 0) return;
  set_worker_stack_size();
  // Grain 1 with the simple partitioner: each item is its own task, so long page runs are
  // balanced by stealing, and the items take one slot each, not a thread each.
  tbb::parallel_for(
      tbb::blocked_range<size_t>(0, count, 1),
      [&](const tbb::blocked_range<size_t>& range) {
        for (size_t i = range.begin(); i != range.end(); ++i) job.call(job.object, i);
      },
      tbb::simple_partitioner());
}

void merge_job_sinks(Sink& outer, std::span<Sink> sinks) {
  // The slot keeps an empty sink; the job's own key set is dropped, as `extend` checks again.
  for (Sink& slot : sinks) outer.extend_from_sink(std::exchange(slot, Sink()));
}

}  // namespace detail

}  // namespace runel
