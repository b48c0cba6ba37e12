// ArenaGroup: work run beside the caller's on the pool, waited for on every way out.
#pragma once

#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <optional>
#include <utility>

namespace runel::pdf_writer {

// A task group waited for in the arena its tasks were spawned in. A thread waiting from another
// arena does not run them: when the spawning thread has left its arena (the drawing runs as one of
// a small arena's jobs, the finish on the caller's own thread) and no worker of that arena took
// them, nothing ever would, and the wait would never end. Every task of a group comes from one
// arena.
class ArenaGroup {
 public:
  ArenaGroup() = default;
  ArenaGroup(const ArenaGroup&) = delete;
  ArenaGroup& operator=(const ArenaGroup&) = delete;
  ~ArenaGroup() { wait(); }

  template <class F>
  void run(F&& task) {
    if (!m_arena) m_arena.emplace(tbb::task_arena::attach());
    m_group.run(std::forward<F>(task));
  }
  void wait() {
    if (m_arena && m_arena->is_active())
      m_arena->execute([this] { m_group.wait(); });
    else
      m_group.wait();
  }

 private:
  tbb::task_group m_group;
  std::optional<tbb::task_arena> m_arena;
};

}  // namespace runel::pdf_writer
