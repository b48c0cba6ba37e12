#include "runel/timing/timing.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "runel/utils/spin_pause.h"

namespace runel {

namespace detail {
constinit std::atomic<bool> g_timing_enabled{false};
static_assert(sizeof(g_timing_enabled) == 1);
}  // namespace detail

namespace {

// A one-byte lock: appends hold it for a push_back, so a short spin usually wins; yielding after
// that keeps a descheduled holder from being starved by spinners.
class SpinLock {
 public:
  void lock() {
    for (unsigned spins = 0; m_locked.exchange(true, std::memory_order_acquire); ) {
      while (m_locked.load(std::memory_order_relaxed)) {
        if (++spins < 64) {
          spin_pause();
        } else {
          std::this_thread::yield();
        }
      }
    }
  }
  void unlock() { m_locked.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> m_locked{false};
};

static_assert(sizeof(SpinLock) == 1);

constinit SpinLock g_events_lock;
constinit std::vector<TimingEvent> g_events;
constinit std::atomic<uint64_t> g_next_thread{1};
thread_local uint64_t t_thread = 0;

uint64_t current_thread() {
  if (t_thread == 0) t_thread = g_next_thread.fetch_add(1, std::memory_order_relaxed);
  return t_thread;
}

void record(const char* name, uint64_t span, uint64_t thread, TimingEventKind kind) {
  // Read the clock before taking the lock, so waiting for it does not count as time in the stage.
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  if (ns < 0) ns = 0;  // a clock set before 1970 is not worth a signed field
  TimingEvent event{
      .seconds = static_cast<uint64_t>(ns / 1'000'000'000),
      .nanos = static_cast<uint32_t>(ns % 1'000'000'000),
      .name = name,
      .span = span,
      .thread = thread,
      .kind = kind,
  };
  std::lock_guard guard(g_events_lock);
  g_events.push_back(event);
}

}  // namespace

void set_timing_enabled(bool enabled) {
  detail::g_timing_enabled.store(enabled, std::memory_order_relaxed);
}

std::vector<TimingEvent> timing_events_take() {
  std::vector<TimingEvent> taken;
  std::lock_guard guard(g_events_lock);
  taken.swap(g_events);
  return taken;
}

void TimingScope::new_impl(const char* static_name, uint64_t span) {
  m_name = static_name;
  m_span = span;
  m_thread = current_thread();
  m_active = true;
  record(m_name, m_span, m_thread, TimingEventKind::Start);
}

void TimingScope::drop() { record(m_name, m_span, m_thread, TimingEventKind::End); }

}  // namespace runel
