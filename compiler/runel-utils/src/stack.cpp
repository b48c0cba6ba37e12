#include "runel/utils/stack.h"

#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "runel/utils/fatal.h"

#if defined(RUNEL_STACK_ASAN)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace runel::stack {

namespace {

// Below this makecontext and a signal frame have too little room.
constexpr size_t kMinSegment = size_t{64} << 10;
// Recursion that keeps crossing one segment boundary would otherwise map and unmap on every call.
constexpr size_t kCachedSegments = 4;

struct Bounds {
  uintptr_t low = 0;
  uintptr_t high = 0;
};

// One mapping: an inaccessible guard page at the low end, so that overrunning a segment faults
// instead of writing into whatever lies below, and the usable stack above it.
struct Segment {
  char* map = nullptr;
  size_t map_size = 0;
  size_t guard = 0;

  char* low() const { return map + guard; }
  size_t usable() const { return map_size - guard; }
};

void unmap(const Segment& segment) {
#if defined(RUNEL_STACK_ASAN)
  // Frames that died on the segment may leave poisoned shadow behind; the next mapping at this
  // address must not inherit it.
  ASAN_UNPOISON_MEMORY_REGION(segment.low(), segment.usable());
#endif
  munmap(segment.map, segment.map_size);
}

// The bounds themselves live in `detail::t_limit`.
struct ThreadStack {
  std::vector<Segment> cache;

  ThreadStack() = default;
  ThreadStack(const ThreadStack&) = delete;
  ThreadStack& operator=(const ThreadStack&) = delete;
  ~ThreadStack() {
    for (const Segment& segment : cache) unmap(segment);
  }
};

thread_local ThreadStack t_stack;

std::optional<Bounds> thread_bounds() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return std::nullopt;
  void* addr = nullptr;
  size_t size = 0;
  int rc = pthread_attr_getstack(&attr, &addr, &size);
  pthread_attr_destroy(&attr);
  if (rc != 0 || addr == nullptr || size == 0) return std::nullopt;
  // For the main thread this is the full growth limit, for other threads the stack without
  // its guard page: either way nothing below `low` is ours.
  auto low = reinterpret_cast<uintptr_t>(addr);
  return Bounds{low, low + size};
}

ThreadStack& current() {
  if (!detail::t_limit.probed) detail::probe();
  return t_stack;
}

size_t page_size() {
  long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<size_t>(page) : 4096;
}

Segment take_segment(ThreadStack& t, size_t segment_size) {
  const size_t page = page_size();
  size_t usable = std::max(segment_size, kMinSegment);
  usable = (usable + page - 1) / page * page;
  auto cached = std::find_if(t.cache.begin(), t.cache.end(),
                             [&](const Segment& segment) { return segment.usable() == usable; });
  if (cached != t.cache.end()) {
    Segment segment = *cached;
    t.cache.erase(cached);
    return segment;
  }
  const size_t map_size = usable + page;
  void* map = mmap(nullptr, map_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (map == MAP_FAILED) fatal("out of memory for a stack segment");
  if (mprotect(map, page, PROT_NONE) != 0) fatal("cannot protect the guard page of a stack segment");
  return Segment{static_cast<char*>(map), map_size, page};
}

void give_back(ThreadStack& t, const Segment& segment) {
  if (t.cache.size() >= kCachedSegments) {
    unmap(segment);
    return;
  }
#if defined(RUNEL_STACK_ASAN)
  ASAN_UNPOISON_MEMORY_REGION(segment.low(), segment.usable());
#endif
  t.cache.push_back(segment);
}

// What the two sides of one switch share; it lives in the caller's frame, which stays put while
// the segment runs.
struct Switch {
  void (*fn)(void*) = nullptr;
  void* data = nullptr;
  // Zero-initialised on purpose: the sanitizer's swapcontext hook reads `uc_stack` of the target
  // context, which getcontext leaves unset.
  ucontext_t caller{};
  ucontext_t callee{};
#if defined(RUNEL_STACK_ASAN)
  const void* caller_bottom = nullptr;
  size_t caller_size = 0;
#endif
};

// makecontext passes only int arguments; the switch reaches the new segment through this instead.
thread_local Switch* t_pending = nullptr;

void segment_entry() {
  Switch* s = t_pending;
  t_pending = nullptr;
#if defined(RUNEL_STACK_ASAN)
  __sanitizer_finish_switch_fiber(nullptr, &s->caller_bottom, &s->caller_size);
#endif
  s->fn(s->data);
#if defined(RUNEL_STACK_ASAN)
  // This segment's frames end here, so there is no fake stack to keep.
  __sanitizer_start_switch_fiber(nullptr, s->caller_bottom, s->caller_size);
#endif
  setcontext(&s->caller);
  fatal("cannot return from a stack segment");
}

// Apart, because getcontext returns twice as far as the compiler knows, and every local of a caller
// it is inlined into would then count as clobbered.
[[gnu::noinline]] void prepare(ucontext_t& context, const Segment& segment) {
  if (getcontext(&context) != 0) fatal("cannot create the context of a stack segment");
  context.uc_stack.ss_sp = segment.low();
  context.uc_stack.ss_size = segment.usable();
  context.uc_link = nullptr;
  makecontext(&context, segment_entry, 0);
}

}  // namespace

namespace detail {

void probe() {
  if (std::optional<Bounds> bounds = thread_bounds()) t_limit = Limit{bounds->low, bounds->high, true};
  t_limit.probed = true;
  // The segment cache registers its destructor on first use, through a call in libstdc++ that
  // the dynamic linker binds lazily; its resolver needs more stack than is left where the first
  // switch happens. Probing runs while the stack is still shallow, so the cache starts here.
  t_stack.cache.reserve(kCachedSegments);
}

}  // namespace detail

void run_on_segment(size_t segment_size, void (*fn)(void*), void* data) {
  ThreadStack& t = current();
  Segment segment = take_segment(t, segment_size);

  Switch s;
  s.fn = fn;
  s.data = data;
  prepare(s.callee, segment);

  const detail::Limit outer = detail::t_limit;
  auto low = reinterpret_cast<uintptr_t>(segment.low());
  detail::t_limit = detail::Limit{low, low + segment.usable(), true};
  t_pending = &s;
#if defined(RUNEL_STACK_ASAN)
  void* fake_stack = nullptr;
  __sanitizer_start_switch_fiber(&fake_stack, segment.low(), segment.usable());
#endif
  if (swapcontext(&s.caller, &s.callee) != 0) fatal("cannot switch to a stack segment");
#if defined(RUNEL_STACK_ASAN)
  __sanitizer_finish_switch_fiber(fake_stack, nullptr, nullptr);
#endif
  detail::t_limit = outer;
  give_back(t, segment);
}

}  // namespace runel::stack
