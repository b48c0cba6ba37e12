#include "runel/parallel/parallel.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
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
#include <oneapi/tbb/task_group.h>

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
// items on average), and beyond a few threads the wake-ups, the spinning of idle workers and the
// per-thread caches warmed again on each cost more than the jobs gain. Measured on 15 cores, cold
// `runel compile`: 110 sections 0.327 s at 4 threads, 0.342 s at 3, 0.361 s at 8, 0.375 s at 15;
// 1000 sections 3.59 s at 4, 3.78 s at 8, 4.17 s at 15.
constexpr size_t kDefaultThreads = 4;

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

// How many background job sets this thread started and has not finished.
size_t& background_started() {
  thread_local size_t started = 0;
  return started;
}

}  // namespace

size_t parallel_slots() {
  size_t arena = static_cast<size_t>(std::max(tbb::this_task_arena::max_concurrency(), 1));
  return std::min(pool_concurrency(), arena);
}

bool& job_mark() {
  thread_local bool mark = false;
  return mark;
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
          for (size_t i = range.begin(); i != range.end(); ++i) {
            bool& mark = job_mark();
            bool outer = std::exchange(mark, false);
            job.call(job.object, i);
            mark = outer;
          }
        },
        tbb::simple_partitioner());
  };
  // A thread that has background jobs out waits isolated: it takes none of them, which would hold
  // it far longer than the jobs it waits for.
  auto waited = [&] {
    if (background_started() == 0) return run();
    tbb::this_task_arena::isolate(run);
  };
  // Jobs started from within a job, or from a caller's own arena that is small enough, stay there.
  size_t concurrency = pool_concurrency();
  if (static_cast<size_t>(tbb::this_task_arena::max_concurrency()) <= concurrency) return waited();
  arena_of(concurrency).execute(waited);
}

void merge_job_sinks(Sink& outer, std::span<Sink> sinks) {
  // The slot keeps an empty sink; the job's own key set is dropped, as `extend` checks again.
  for (Sink& slot : sinks) outer.extend_from_sink(std::exchange(slot, Sink()));
}

}  // namespace detail

struct BackgroundJobs::Impl {
  tbb::task_group group;
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  size_t count = 0;
  detail::JobRef job{};
  // The arena the jobs went to when the caller was outside it, else null.
  tbb::task_arena* arena = nullptr;

  void pull() {
    while (!stop.load(std::memory_order_relaxed)) {
      size_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= count) return;
      bool& mark = job_mark();
      bool outer = std::exchange(mark, false);
      // Isolated, so that a wait within the job takes no further background job.
      tbb::this_task_arena::isolate([&] { job.call(job.object, i); });
      mark = outer;
    }
  }
};

BackgroundJobs::BackgroundJobs() = default;
BackgroundJobs::~BackgroundJobs() { finish(); }

void BackgroundJobs::start(size_t count, detail::JobRef job) {
  size_t slots = parallel_slots();
  if (m_impl || count == 0 || slots < 2) return;
  set_worker_stack_size();
  m_impl = std::make_unique<Impl>();
  Impl* impl = m_impl.get();
  impl->count = count;
  impl->job = job;
  // One puller per thread besides the caller's, which is busy with its own work.
  size_t pullers = std::min(count, slots - 1);
  auto spawn = [&] {
    for (size_t i = 0; i < pullers; i++) impl->group.run([impl] { impl->pull(); });
  };
  background_started()++;
  size_t concurrency = pool_concurrency();
  if (static_cast<size_t>(tbb::this_task_arena::max_concurrency()) <= concurrency) return spawn();
  impl->arena = &arena_of(concurrency);
  impl->arena->execute(spawn);
}

void BackgroundJobs::finish() {
  if (!m_impl) return;
  Impl* impl = m_impl.get();
  impl->stop.store(true, std::memory_order_relaxed);
  if (impl->arena) {
    impl->arena->execute([impl] { impl->group.wait(); });
  } else {
    impl->group.wait();
  }
  background_started()--;
  m_impl.reset();
}

}  // namespace runel
