// Result<T, E>: a value or an error, the compiler core's only failure channel.
//
// Owns whichever of the two it holds; copying copies that. Build failures with `Err(...)`, so that a
// result whose value and error types coincide stays unambiguous. `Result<void, E>` carries only the
// error. `RUNEL_TRY(expr)` evaluates a result and either yields its value or returns its error from
// the enclosing function (a GNU statement expression, supported by GCC and Clang).
#pragma once

#include <cassert>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace runel {

template <class E>
struct ErrValue {
  E error;
};

template <class E>
ErrValue<std::decay_t<E>> Err(E&& error) {
  return {std::forward<E>(error)};
}

template <class T, class E>
class [[nodiscard]] Result {
 public:
  using ValueType = T;
  using ErrorType = E;

  Result(T value) : m_storage(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  template <class E2>
    requires std::is_constructible_v<E, E2&&>
  Result(ErrValue<E2>&& err)  // NOLINT: implicit by design
      : m_storage(std::in_place_index<1>, std::move(err.error)) {}

  bool is_ok() const { return m_storage.index() == 0; }
  bool is_err() const { return m_storage.index() == 1; }
  explicit operator bool() const { return is_ok(); }

  const T& value() const& {
    assert(is_ok());
    return std::get<0>(m_storage);
  }
  T& value() & {
    assert(is_ok());
    return std::get<0>(m_storage);
  }
  const E& error() const& {
    assert(is_err());
    return std::get<1>(m_storage);
  }
  E& error() & {
    assert(is_err());
    return std::get<1>(m_storage);
  }
  T release_value() { return std::move(value()); }
  E release_error() { return std::move(error()); }

  const T* operator->() const { return &value(); }
  const T& operator*() const& { return value(); }

  T value_or(T fallback) && { return is_ok() ? release_value() : std::move(fallback); }

 private:
  std::variant<T, E> m_storage;
};

template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  using ValueType = void;
  using ErrorType = E;

  Result() = default;
  template <class E2>
    requires std::is_constructible_v<E, E2&&>
  Result(ErrValue<E2>&& err) : m_error(std::in_place, std::move(err.error)) {}  // NOLINT

  bool is_ok() const { return !m_error.has_value(); }
  bool is_err() const { return m_error.has_value(); }
  explicit operator bool() const { return is_ok(); }

  void value() const { assert(is_ok()); }
  void release_value() const { assert(is_ok()); }
  const E& error() const& {
    assert(is_err());
    return *m_error;
  }
  E& error() & {
    assert(is_err());
    return *m_error;
  }
  E release_error() { return std::move(*m_error); }

 private:
  std::optional<E> m_error;
};

}  // namespace runel

#define RUNEL_TRY(expr)                                    \
  ({                                                       \
    auto runel_try_ = (expr);                              \
    if (!runel_try_.is_ok())                               \
      return ::runel::Err(runel_try_.release_error());     \
    runel_try_.release_value();                            \
  })
