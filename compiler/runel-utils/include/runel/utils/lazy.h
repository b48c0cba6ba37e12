// Lazy<T>: a value built on first read and kept for the life of the process.
//
// Meant for static records (type and function descriptions): constant-initialisable, holding an
// initialiser and a once-guard. The first reader runs the initialiser; concurrent first readers wait
// for that one run and all see the same value. The value is never changed or freed afterwards, so
// references to it stay valid until the process ends.
//
// The guard is a byte read with one acquire load; the slow path lives in lazy.cpp, so that the
// element headers that hold these records need no <mutex>.
#pragma once

#include <cstdint>
#include <optional>

namespace runel {

namespace detail {
// Runs `build(self)` once for the guard `state`; concurrent callers wait for that run.
void lazy_build_once(uint8_t& state, void (*build)(const void* self), const void* self);
inline constexpr uint8_t kLazyBuilt = 2;
}  // namespace detail

template <class T>
class Lazy {
 public:
  using Init = T (*)();

  constexpr explicit Lazy(Init init) : m_init(init) {}
  Lazy(const Lazy&) = delete;
  Lazy& operator=(const Lazy&) = delete;

  const T& get() const {
    if (__atomic_load_n(&m_state, __ATOMIC_ACQUIRE) != detail::kLazyBuilt) {
      detail::lazy_build_once(m_state, &Lazy::build, this);
    }
    return *m_value;
  }
  const T& operator*() const { return get(); }
  const T* operator->() const { return &get(); }

 private:
  static void build(const void* self) {
    const Lazy* lazy = static_cast<const Lazy*>(self);
    lazy->m_value.emplace(lazy->m_init());
  }

  Init m_init;
  mutable uint8_t m_state = 0;
  mutable std::optional<T> m_value;
};

}  // namespace runel
