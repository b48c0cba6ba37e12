// Lazy<T>: a value built on first read and kept for the life of the process.
//
// Meant for static records (type and function descriptions): constant-initialisable, holding an
// initialiser and a once-guard. The first reader runs the initialiser; concurrent first readers wait
// for that one run and all see the same value. The value is never changed or freed afterwards, so
// references to it stay valid until the process ends.
#pragma once

#include <mutex>
#include <optional>

namespace runel {

template <class T>
class Lazy {
 public:
  using Init = T (*)();

  constexpr explicit Lazy(Init init) : m_init(init) {}
  Lazy(const Lazy&) = delete;
  Lazy& operator=(const Lazy&) = delete;

  const T& get() const {
    std::call_once(m_once, [this] { m_value.emplace(m_init()); });
    return *m_value;
  }
  const T& operator*() const { return get(); }
  const T* operator->() const { return &get(); }

 private:
  Init m_init;
  mutable std::once_flag m_once;
  mutable std::optional<T> m_value;
};

}  // namespace runel
