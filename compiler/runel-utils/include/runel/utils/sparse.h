// Sparse<T>: an optional value kept out of line, so that an absent one costs a pointer.
//
// Element records hold one optional per settable field, and most documents set few of them on
// an instance: a record that stored every such field inline would weigh hundreds of bytes for a
// handful of set ones. `Sparse<T>` reads and assigns like `std::optional<T>` (the subset records
// use), copies deeply and compares by value.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>

#include "runel/utils/relocatable.h"

namespace runel {

template <class T>
class Sparse {
 public:
  using value_type = T;

  Sparse() = default;
  Sparse(std::nullopt_t) {}
  Sparse(const T& value) : m_value(new T(value)) {}
  Sparse(T&& value) : m_value(new T(std::move(value))) {}
  Sparse(std::optional<T>&& value) : m_value(value ? new T(std::move(*value)) : nullptr) {}
  Sparse(const std::optional<T>& value) : m_value(value ? new T(*value) : nullptr) {}
  Sparse(const Sparse& other) : m_value(other.m_value ? new T(*other.m_value) : nullptr) {}
  Sparse(Sparse&& other) noexcept : m_value(std::exchange(other.m_value, nullptr)) {}
  ~Sparse() { delete m_value; }

  Sparse& operator=(const Sparse& other) {
    if (this != &other) *this = other.m_value ? Sparse(*other.m_value) : Sparse();
    return *this;
  }
  Sparse& operator=(Sparse&& other) noexcept {
    std::swap(m_value, other.m_value);
    return *this;
  }
  Sparse& operator=(std::nullopt_t) {
    reset();
    return *this;
  }
  template <class U = T>
    requires std::is_constructible_v<T, U&&> && (!std::is_same_v<std::remove_cvref_t<U>, Sparse>)
  Sparse& operator=(U&& value) {
    if (m_value) {
      *m_value = std::forward<U>(value);
    } else {
      m_value = new T(std::forward<U>(value));
    }
    return *this;
  }

  template <class... A>
  T& emplace(A&&... args) {
    reset();
    m_value = new T(std::forward<A>(args)...);
    return *m_value;
  }
  void reset() { delete std::exchange(m_value, nullptr); }

  bool has_value() const { return m_value != nullptr; }
  explicit operator bool() const { return m_value != nullptr; }
  const T& operator*() const { return *m_value; }
  T& operator*() { return *m_value; }
  const T* operator->() const { return m_value; }
  T* operator->() { return m_value; }
  template <class U>
  T value_or(U&& fallback) const {
    return m_value ? *m_value : static_cast<T>(std::forward<U>(fallback));
  }
  // The value as an optional, for callers that take one.
  std::optional<T> to_optional() const { return m_value ? std::optional<T>(*m_value) : std::nullopt; }

  // Hashes as the optional it stands for.
  template <class Hasher>
  void hash(Hasher& h) const {
    h.write_usize(m_value ? 1 : 0);
    if (m_value) stable_hash(h, *m_value);
  }

  friend bool operator==(const Sparse& a, const Sparse& b) {
    if (!a.m_value || !b.m_value) return a.m_value == b.m_value;
    return *a.m_value == *b.m_value;
  }
  // Exact overloads, so that std::optional's templates (which would compare a Sparse as a value)
  // never win.
  friend bool operator==(const Sparse& a, const std::optional<T>& b) {
    if (!a.m_value || !b) return !a.m_value && !b;
    return *a.m_value == *b;
  }
  friend bool operator==(const Sparse& a, const T& b) { return a.m_value && *a.m_value == b; }
  friend bool operator==(const Sparse& a, std::nullopt_t) { return !a.m_value; }

 private:
  T* m_value = nullptr;
};

template <class T>
inline constexpr bool kTriviallyRelocatable<Sparse<T>> = true;

// The storage of an optional record field: inline while it is small, out of line otherwise.
template <class T>
using FieldSlot = std::conditional_t<(sizeof(std::optional<T>) > 16), Sparse<T>, std::optional<T>>;

}  // namespace runel
