// Result<T, E>: a value or an error, the compiler core's only failure channel.
//
// Owns whichever of the two it holds; copying copies that. Build failures with `Err(...)`, so that a
// result whose value and error types coincide stays unambiguous. `Result<void, E>` carries only the
// error. `RUNEL_TRY(expr)` evaluates a result and either yields its value or returns its error from
// the enclosing function (a GNU statement expression, supported by GCC and Clang).
//
// Reading the alternative a result does not hold ends the process through `fatal`, naming the
// misuse. The storage is a plain tagged union rather than `std::variant`: results are instantiated
// for hundreds of types, and the union costs the compiler a fraction of the variant's machinery.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

namespace runel {

namespace detail {
// Ends the process: `what` names the accessor that was called on the other alternative.
[[noreturn]] void result_misuse(const char* what);
}  // namespace detail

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

  Result(T value) : m_ok(true) { new (&m_value) T(std::move(value)); }  // NOLINT: implicit by design
  template <class E2>
    requires std::is_constructible_v<E, E2&&>
  Result(ErrValue<E2>&& err) : m_ok(false) {  // NOLINT: implicit by design
    new (&m_error) E(std::move(err.error));
  }

  Result(const Result& other)
    requires(std::is_copy_constructible_v<T> && std::is_copy_constructible_v<E>)
      : m_ok(other.m_ok) {
    if (m_ok)
      new (&m_value) T(other.m_value);
    else
      new (&m_error) E(other.m_error);
  }
  Result(Result&& other) noexcept : m_ok(other.m_ok) {
    if (m_ok)
      new (&m_value) T(std::move(other.m_value));
    else
      new (&m_error) E(std::move(other.m_error));
  }
  Result& operator=(const Result& other)
    requires(std::is_copy_constructible_v<T> && std::is_copy_constructible_v<E>)
  {
    if (this != &other) {
      Result copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  Result& operator=(Result&& other) noexcept {
    if (this != &other) {
      destroy();
      m_ok = other.m_ok;
      if (m_ok)
        new (&m_value) T(std::move(other.m_value));
      else
        new (&m_error) E(std::move(other.m_error));
    }
    return *this;
  }
  ~Result() { destroy(); }

  bool is_ok() const { return m_ok; }
  bool is_err() const { return !m_ok; }
  explicit operator bool() const { return is_ok(); }

  const T& value() const& {
    if (!m_ok) [[unlikely]]
      detail::result_misuse("Result::value");
    return m_value;
  }
  T& value() & {
    if (!m_ok) [[unlikely]]
      detail::result_misuse("Result::value");
    return m_value;
  }
  const E& error() const& {
    if (m_ok) [[unlikely]]
      detail::result_misuse("Result::error");
    return m_error;
  }
  E& error() & {
    if (m_ok) [[unlikely]]
      detail::result_misuse("Result::error");
    return m_error;
  }
  T release_value() { return std::move(value()); }
  E release_error() { return std::move(error()); }

  const T* operator->() const { return &value(); }
  const T& operator*() const& { return value(); }

  T value_or(T fallback) && { return is_ok() ? release_value() : std::move(fallback); }

 private:
  void destroy() {
    if (m_ok)
      m_value.~T();
    else
      m_error.~E();
  }

  union {
    T m_value;
    E m_error;
  };
  bool m_ok;
};

template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  using ValueType = void;
  using ErrorType = E;

  Result() : m_ok(true) {}
  template <class E2>
    requires std::is_constructible_v<E, E2&&>
  Result(ErrValue<E2>&& err) : m_ok(false) {  // NOLINT: implicit by design
    new (&m_error) E(std::move(err.error));
  }

  Result(const Result& other)
    requires std::is_copy_constructible_v<E>
      : m_ok(other.m_ok) {
    if (!m_ok) new (&m_error) E(other.m_error);
  }
  Result(Result&& other) noexcept : m_ok(other.m_ok) {
    if (!m_ok) new (&m_error) E(std::move(other.m_error));
  }
  Result& operator=(const Result& other)
    requires std::is_copy_constructible_v<E>
  {
    if (this != &other) {
      Result copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  Result& operator=(Result&& other) noexcept {
    if (this != &other) {
      destroy();
      m_ok = other.m_ok;
      if (!m_ok) new (&m_error) E(std::move(other.m_error));
    }
    return *this;
  }
  ~Result() { destroy(); }

  bool is_ok() const { return m_ok; }
  bool is_err() const { return !m_ok; }
  explicit operator bool() const { return is_ok(); }

  void value() const {
    if (!m_ok) [[unlikely]]
      detail::result_misuse("Result::value");
  }
  void release_value() const { value(); }
  const E& error() const& {
    if (m_ok) [[unlikely]]
      detail::result_misuse("Result::error");
    return m_error;
  }
  E& error() & {
    if (m_ok) [[unlikely]]
      detail::result_misuse("Result::error");
    return m_error;
  }
  E release_error() { return std::move(error()); }

 private:
  void destroy() {
    if (!m_ok) m_error.~E();
  }

  union {
    E m_error;
  };
  bool m_ok;
};

}  // namespace runel

#define RUNEL_TRY(expr)                                    \
  ({                                                       \
    auto runel_try_ = (expr);                              \
    if (!runel_try_.is_ok())                               \
      return ::runel::Err(runel_try_.release_error());     \
    runel_try_.release_value();                            \
  })
