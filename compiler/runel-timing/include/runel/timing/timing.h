// Timing scopes: start and end events around the compiler's stages, for profiling tools.
//
// A TimingScope is an RAII value living on one thread's stack. While the process-wide flag is off
// (as it is from start-up, and the compiler never turns it on) opening a scope costs one relaxed
// load of a byte and closing it nothing. While it is on, opening and closing each append one
// TimingEvent to a process-wide buffer under a small spinning lock; any thread may do so. Event
// names are static texts that the buffer points at, never copies.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace runel {

namespace detail {
extern std::atomic<bool> g_timing_enabled;
}  // namespace detail

inline bool timing_enabled() { return detail::g_timing_enabled.load(std::memory_order_relaxed); }

// Only tests and tools call this; the compiler itself leaves recording off.
void set_timing_enabled(bool enabled);

enum class TimingEventKind : uint8_t { Start = 0, End = 1 };

struct TimingEvent {
  uint64_t seconds;  // system time since the Unix epoch
  uint32_t nanos;
  const char* name;  // static text
  uint64_t span;     // raw span word, 0 when absent
  uint64_t thread;   // 1 for the first thread that ever timed a scope
  TimingEventKind kind;
};

// Moves every event recorded so far out of the buffer, leaving it empty.
std::vector<TimingEvent> timing_events_take();

class TimingScope {
 public:
  // The span is its raw 64-bit word (0 for none): timing sits below the syntax package that
  // defines Span, so it cannot name the type.
  explicit TimingScope(const char* static_name, uint64_t span = 0) {
    if (timing_enabled()) new_impl(static_name, span);
  }
  ~TimingScope() {
    if (m_active) drop();
  }

  TimingScope(const TimingScope&) = delete;
  TimingScope& operator=(const TimingScope&) = delete;

 private:
  void new_impl(const char* static_name, uint64_t span);
  void drop();

  const char* m_name = nullptr;
  uint64_t m_span = 0;
  uint64_t m_thread = 0;
  // An inert scope (opened while the flag was off) stays inert even if the flag changes meanwhile,
  // so every recorded start has its end.
  bool m_active = false;
};

}  // namespace runel
