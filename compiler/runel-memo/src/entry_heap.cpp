#include "runel/memo/entry_heap.h"

#include <dlfcn.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace runel::memo {

namespace {

using Mallctl = int (*)(const char*, void*, size_t*, void*, size_t);
using Mallocx = void* (*)(size_t, int);
using Sdallocx = void (*)(void*, size_t, int);

// jemalloc's flag encodings, as its header defines them: the header is not included, so that
// nothing links against a library the process may not have loaded.
constexpr int arena_flag(unsigned arena) { return static_cast<int>((arena + 1) << 20); }
constexpr int tcache_flag(unsigned tcache) { return static_cast<int>((tcache + 2) << 8); }
int align_flag(size_t align) {
  return align > alignof(std::max_align_t) ? std::countr_zero(align) : 0;
}

// jemalloc's entry points, looked up, not linked: only the command-line tool brings jemalloc;
// the editor, the tests and sanitizer builds keep their own allocator. Null when absent, or when
// no arena could be made.
struct Jemalloc {
  Mallctl mallctl = nullptr;
  Mallocx mallocx = nullptr;
  Sdallocx sdallocx = nullptr;
  unsigned arena = 0;

  Jemalloc() {
    auto ctl = reinterpret_cast<Mallctl>(dlsym(RTLD_DEFAULT, "mallctl"));
    auto alloc = reinterpret_cast<Mallocx>(dlsym(RTLD_DEFAULT, "mallocx"));
    auto dealloc = reinterpret_cast<Sdallocx>(dlsym(RTLD_DEFAULT, "sdallocx"));
    if (ctl == nullptr || alloc == nullptr || dealloc == nullptr) return;
    unsigned made = 0;
    size_t size = sizeof(made);
    if (ctl("arenas.create", &made, &size, nullptr, 0) != 0) return;
    // Emptied pages go back at once: the caches are let go in bulk, beside the export or the
    // next iteration, and no later free in the arena would come to purge what they leave.
    std::string decay = "arena." + std::to_string(made) + ".dirty_decay_ms";
    ssize_t none = 0;
    ctl(decay.c_str(), nullptr, nullptr, &none, sizeof(none));
    mallctl = ctl;
    mallocx = alloc;
    sdallocx = dealloc;
    arena = made;
  }
};

const Jemalloc& jemalloc() {
  static const Jemalloc kLoaded;
  return kLoaded;
}

// A thread cache of its own for the arena, one a thread and given back when the thread ends:
// jemalloc's automatic one hands out whatever was freed into it last, from any arena. Frees go
// through the automatic cache, which returns each block to its own arena.
class ThreadCache {
 public:
  explicit ThreadCache(const Jemalloc& je) : m_ctl(je.mallctl) {
    size_t size = sizeof(m_tcache);
    m_made = m_ctl("tcache.create", &m_tcache, &size, nullptr, 0) == 0;
    m_flags = arena_flag(je.arena) | (m_made ? tcache_flag(m_tcache) : tcache_flag(~0u));
  }
  ~ThreadCache() {
    if (m_made) m_ctl("tcache.destroy", nullptr, nullptr, &m_tcache, sizeof(m_tcache));
  }
  ThreadCache(const ThreadCache&) = delete;
  ThreadCache& operator=(const ThreadCache&) = delete;

  int flags() const { return m_flags; }

 private:
  Mallctl m_ctl;
  unsigned m_tcache = 0;
  bool m_made = false;
  int m_flags = 0;
};

int thread_flags(const Jemalloc& je) {
  thread_local const ThreadCache cache(je);
  return cache.flags();
}

}  // namespace

void* entry_allocate(size_t bytes, size_t align) {
  const Jemalloc& je = jemalloc();
  if (je.mallocx != nullptr) {
    // Out of memory there, the failure is operator new's to report.
    if (void* block = je.mallocx(bytes, thread_flags(je) | align_flag(align))) return block;
  }
  if (align > __STDCPP_DEFAULT_NEW_ALIGNMENT__) return ::operator new(bytes, std::align_val_t{align});
  return ::operator new(bytes);
}

void entry_free(void* block, size_t bytes, size_t align) noexcept {
  const Jemalloc& je = jemalloc();
  if (je.sdallocx != nullptr) return je.sdallocx(block, bytes, align_flag(align));
  if (align > __STDCPP_DEFAULT_NEW_ALIGNMENT__) return ::operator delete(block, std::align_val_t{align});
  ::operator delete(block);
}

}  // namespace runel::memo
