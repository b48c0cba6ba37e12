#include "runel/memo/release.h"

#include <dlfcn.h>
#if __has_include(<mimalloc.h>)
#include <mimalloc.h>
#define RUNEL_HAVE_MIMALLOC 1
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "runel/memo/entry_age.h"

namespace runel::memo {

namespace {

// What the releasing thread does with one hand-over: an eviction first, when one is asked for,
// of the entries older than `max_age` or, with `unused`, of those unused this round, and of every
// entry of the caches named in `emptied`; before those, of the entries unused this round of the
// caches named in `unused_named`. With `max_age`, ages count from `round`, the round the eviction
// started: this thread may come to a walk rounds later, and must not take what the caller used in
// those rounds.
struct Batch {
  Dropped dropped;
  std::optional<size_t> max_age;
  std::vector<std::string_view> emptied;
  bool unused = false;
  std::vector<std::string_view> unused_named{};
  uint32_t round = 0;
};

class Releaser {
 public:
  void hand_over(Batch batch) {
    if (batch.dropped.empty() && !batch.max_age && !batch.unused && batch.emptied.empty() &&
        batch.unused_named.empty()) {
      return;
    }
    std::lock_guard lock(m_mutex);
    if (m_stopping) {
      m_kept.push_back(std::move(batch));
      return;
    }
    if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
    m_queue.push_back(std::move(batch));
    m_wake.notify_one();
  }

  void wait() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [&] { return m_queue.empty() && !m_busy; });
  }

  void stop() {
    std::unique_lock lock(m_mutex);
    m_stopping = true;
    m_idle.wait(lock, [&] { return !m_busy; });
    for (Batch& batch : m_queue) m_kept.push_back(std::move(batch));
    m_queue.clear();
  }

 private:
  void run() {
    std::unique_lock lock(m_mutex);
    while (true) {
      m_wake.wait(lock, [&] { return !m_queue.empty(); });
      Batch batch = std::move(m_queue.front());
      m_queue.pop_front();
      m_busy = true;
      lock.unlock();
      if (batch.unused) drop_unused_into(batch.dropped);
      if (batch.max_age) {
        // The rounds the caller started since it handed the eviction over: what they used stays.
        const uint32_t since = detail::g_eviction_round.load(std::memory_order_relaxed) - batch.round;
        walk_round_into(*batch.max_age + since, batch.dropped);
      }
      for (std::string_view name : batch.unused_named) drop_unused_named_into(name, batch.dropped);
      for (std::string_view name : batch.emptied) evict_named_into(name, 0, batch.dropped);
      bool all_freed = free_records(batch.dropped);
      lock.lock();
      if (!all_freed) m_kept.push_back(std::move(batch));
      m_busy = false;
      if (m_queue.empty() || m_stopping) m_idle.notify_all();
    }
  }

  // Record by record, so that a stop waits for one record a thread at most. A long list is shared
  // with a few threads beside this one: the 83,000 entries a one-shot compile's second iteration
  // leaves at 1,000 sections took this thread alone 83 ms, longer than the third iteration, whose
  // peak they then stayed in. Whether every record was freed.
  bool free_records(Dropped& dropped) {
    auto free_from = [&](size_t begin, size_t end) {
      for (size_t i = begin; i < end && !m_stopping.load(std::memory_order_relaxed); i++) dropped[i].reset();
    };
    const size_t helpers =
        dropped.size() < kRecordsPerHelper ? 0 : std::min(kHelpers, dropped.size() / kRecordsPerHelper);
    const size_t share = dropped.size() / (helpers + 1);
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    for (size_t h = 0; h < helpers; h++)
      threads.emplace_back(free_from, (h + 1) * share, h + 1 == helpers ? dropped.size() : (h + 2) * share);
    free_from(0, helpers == 0 ? dropped.size() : share);
    for (std::thread& thread : threads) thread.join();
    return std::none_of(dropped.begin(), dropped.end(), [](const auto& record) { return record != nullptr; });
  }

  static constexpr size_t kHelpers = 3;
  static constexpr size_t kRecordsPerHelper = 4096;

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_idle;
  std::deque<Batch> m_queue;
  bool m_busy = false;
  std::atomic<bool> m_stopping{false};
  // What a stop left unfreed: reachable until the process ends.
  std::vector<Batch> m_kept;
  std::thread m_thread;
};

Releaser& releaser() {
  // Never destroyed, and its thread never joined: it waits for work until the process ends.
  static Releaser* const instance = new Releaser();
  return *instance;
}

}  // namespace

void release_later(Dropped dropped) { releaser().hand_over(Batch{std::move(dropped), std::nullopt, {}}); }

void evict_later(size_t max_age) {
  Dropped dropped;
  evict_into(max_age, dropped);
  release_later(std::move(dropped));
}

void evict_later(size_t max_age, std::vector<std::string_view> emptied, Dropped dropped) {
  // Started here: the releasing thread may still be busy when the caller's next lookups come.
  start_round();
  releaser().hand_over(Batch{std::move(dropped), max_age, std::move(emptied), false, {},
                             detail::g_eviction_round.load(std::memory_order_relaxed)});
}

void drop_unused_later() { releaser().hand_over(Batch{{}, std::nullopt, {}, true}); }

void drop_later(bool unused, std::vector<std::string_view> emptied) {
  releaser().hand_over(Batch{{}, std::nullopt, std::move(emptied), unused});
}

void drop_named_later(std::vector<std::string_view> unused, std::vector<std::string_view> emptied) {
  releaser().hand_over(Batch{{}, std::nullopt, std::move(emptied), false, std::move(unused)});
}

void wait_released() { releaser().wait(); }

void stop_releasing() { releaser().stop(); }

namespace {

// Sets how long the process's allocator keeps a freed page before giving it back; nothing under
// any other allocator.
void set_freed_page_delay([[maybe_unused]] long millis) {
#ifdef RUNEL_HAVE_MIMALLOC
  // Looked up, not linked: only the executables bring mimalloc, and sanitizer builds keep their
  // own allocator. The delay is read again at every decommit.
  static const auto set = reinterpret_cast<decltype(&mi_option_set)>(dlsym(RTLD_DEFAULT, "mi_option_set"));
  if (set != nullptr) set(mi_option_decommit_delay, millis);
#endif
}

}  // namespace

void keep_freed_pages() {
  // Longer than the gap between two keystrokes' compiles while typing, shorter than a pause: a
  // second kept a 1,000-section document's editor 300 MB above its live pages.
  set_freed_page_delay(250);
}

void return_freed_pages_now() {
  // Looked up, not linked: only the executables bring jemalloc.
  using Mallctl = int (*)(const char*, void*, size_t*, void*, size_t);
  static const auto ctl = reinterpret_cast<Mallctl>(dlsym(RTLD_DEFAULT, "mallctl"));
  // 4096 names every arena.
  if (ctl != nullptr) ctl("arena.4096.purge", nullptr, nullptr, nullptr, 0);
}

void return_freed_pages_soon() {
  // Short enough that a page the releasing thread empties is back with the system before the
  // export has grown by much; at 0, every free of a page's last block costs a call into the
  // kernel that holds up the other threads' page faults.
  set_freed_page_delay(2);
}

}  // namespace runel::memo
