#include "stack.h"

#include <pthread.h>
#include <ucontext.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace runel {

namespace {

constexpr size_t kRedZone = 32 * 1024;
constexpr size_t kSegmentSize = 2 * 1024 * 1024;

// The lowest address of the stack this thread runs on: the thread's own, looked up once, or the
// segment it was moved to. Zero while unknown.
thread_local uintptr_t t_stack_low = 0;

std::optional<size_t> remaining_stack() {
  if (t_stack_low == 0) {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return std::nullopt;
    void* base = nullptr;
    size_t size = 0;
    int rc = pthread_attr_getstack(&attr, &base, &size);
    pthread_attr_destroy(&attr);
    if (rc != 0 || base == nullptr) return std::nullopt;
    t_stack_low = reinterpret_cast<uintptr_t>(base);
  }
  auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (here < t_stack_low) return std::nullopt;
  return here - t_stack_low;
}

struct Job {
  void (*run)(void*);
  void* data;
};

// makecontext passes only ints, so the job travels through the thread.
thread_local Job t_job;

void run_job() {
  Job job = t_job;
  job.run(job.data);
}

}  // namespace

void with_enough_stack(void (*run)(void*), void* data) {
  std::optional<size_t> remaining = remaining_stack();
  if (remaining && *remaining >= kRedZone) {
    run(data);
    return;
  }

  std::unique_ptr<unsigned char[]> segment(new unsigned char[kSegmentSize]);
  ucontext_t caller;
  ucontext_t callee;
  getcontext(&callee);
  callee.uc_stack.ss_sp = segment.get();
  callee.uc_stack.ss_size = kSegmentSize;
  callee.uc_link = &caller;
  makecontext(&callee, run_job, 0);

  uintptr_t outer_low = t_stack_low;
  t_stack_low = reinterpret_cast<uintptr_t>(segment.get());
  t_job = Job{run, data};
  swapcontext(&caller, &callee);
  t_stack_low = outer_low;
}

}  // namespace runel
