// Sparse<T>: an optional value kept out of line, so that an absent one costs a pointer.
//
// Element records hold one optional per settable field, and most documents set few of them on
// an instance: a record that stored every such field inline would weigh hundreds of bytes for a
// handful of set ones. `Sparse<T>` reads and assigns like `std::optional<T>` (the subset records
// use) and compares and hashes by value.
//
// The value lives in a counted cell that copies share: copying is one atomic increment, as a
// copy-on-write clone of an element copies every field. Any change (assignment, `emplace`, the
// mutable accessors) first gives this slot a cell of its own when another one shares it, so a copy
// never sees a change made through another. A reference from a mutable accessor is therefore only
// good until the slot is next copied. Like content, slots may be copied and released from any
// thread; a slot itself is changed by one thread at a time.
//
// A slot made by `lasting` holds a cell that is never counted nor freed: one value that many
// records keep (a field's default, say) then costs them no cell of their own, and their copies no
// atomic on a line every thread shares.
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

#include "runel/utils/ref_count.h"
#include "runel/utils/relocatable.h"

namespace runel {

template <class T>
class Sparse {
 public:
  using value_type = T;

  Sparse() = default;
  Sparse(std::nullopt_t) {}
  Sparse(const T& value) : m_cell(new Cell(value)) {}
  Sparse(T&& value) : m_cell(new Cell(std::move(value))) {}
  Sparse(std::optional<T>&& value) : m_cell(value ? new Cell(std::move(*value)) : nullptr) {}
  Sparse(const std::optional<T>& value) : m_cell(value ? new Cell(*value) : nullptr) {}
  Sparse(const Sparse& other) : m_cell(other.m_cell) { retain(m_cell); }
  Sparse(Sparse&& other) noexcept : m_cell(std::exchange(other.m_cell, nullptr)) {}
  ~Sparse() { release(m_cell); }

  // A slot holding `value` in a cell that lives as long as the process; its copies share it.
  static Sparse lasting(const T& value) {
    Sparse slot;
    slot.m_cell = reinterpret_cast<Cell*>(reinterpret_cast<uintptr_t>(new Cell(value)) | kLasting);
    return slot;
  }

  Sparse& operator=(const Sparse& other) {
    retain(other.m_cell);
    release(std::exchange(m_cell, other.m_cell));
    return *this;
  }
  Sparse& operator=(Sparse&& other) noexcept {
    std::swap(m_cell, other.m_cell);
    return *this;
  }
  Sparse& operator=(std::nullopt_t) {
    reset();
    return *this;
  }
  template <class U = T>
    requires std::is_constructible_v<T, U&&> && (!std::is_same_v<std::remove_cvref_t<U>, Sparse>)
  Sparse& operator=(U&& value) {
    if (is_own(m_cell)) {
      m_cell->value = std::forward<U>(value);
    } else {
      release(std::exchange(m_cell, new Cell(std::forward<U>(value))));
    }
    return *this;
  }

  template <class... A>
  T& emplace(A&&... args) {
    reset();
    m_cell = new Cell(std::forward<A>(args)...);
    return m_cell->value;
  }
  void reset() { release(std::exchange(m_cell, nullptr)); }

  bool has_value() const { return m_cell != nullptr; }
  explicit operator bool() const { return m_cell != nullptr; }
  const T& operator*() const { return cell(m_cell)->value; }
  T& operator*() { return own(); }
  const T* operator->() const { return &cell(m_cell)->value; }
  T* operator->() { return &own(); }
  template <class U>
  T value_or(U&& fallback) const {
    return m_cell ? cell(m_cell)->value : static_cast<T>(std::forward<U>(fallback));
  }
  // The value as an optional, for callers that take one.
  std::optional<T> to_optional() const { return m_cell ? std::optional<T>(cell(m_cell)->value) : std::nullopt; }

  // Hashes as the optional it stands for.
  template <class Hasher>
  void hash(Hasher& h) const {
    h.write_usize(m_cell ? 1 : 0);
    if (m_cell) stable_hash(h, cell(m_cell)->value);
  }

  friend bool operator==(const Sparse& a, const Sparse& b) {
    if (!a.m_cell || !b.m_cell) return a.m_cell == b.m_cell;
    return cell(a.m_cell)->value == cell(b.m_cell)->value;
  }
  // Exact overloads, so that std::optional's templates (which would compare a Sparse as a value)
  // never win.
  friend bool operator==(const Sparse& a, const std::optional<T>& b) {
    if (!a.m_cell || !b) return !a.m_cell && !b;
    return cell(a.m_cell)->value == *b;
  }
  friend bool operator==(const Sparse& a, const T& b) { return a.m_cell && cell(a.m_cell)->value == b; }
  friend bool operator==(const Sparse& a, std::nullopt_t) { return !a.m_cell; }

 private:
  struct Cell {
    template <class... A>
    explicit Cell(A&&... args) : value(std::forward<A>(args)...) {}
    RefCount refs;
    T value;
  };

  // The low bit of a lasting cell's address, which is never counted.
  static constexpr uintptr_t kLasting = 1;
  static bool is_counted(Cell* c) { return c != nullptr && (reinterpret_cast<uintptr_t>(c) & kLasting) == 0; }
  static Cell* cell(Cell* c) { return reinterpret_cast<Cell*>(reinterpret_cast<uintptr_t>(c) & ~kLasting); }
  // Whether the slot holds a counted cell no other slot shares.
  static bool is_own(Cell* c) { return is_counted(c) && c->refs.is_unique(); }
  static void retain(Cell* c) {
    if (is_counted(c)) c->refs.retain();
  }
  static void release(Cell* c) {
    if (is_counted(c) && c->refs.release()) delete c;
  }
  // The value for changing, in a cell that no other slot shares. Must hold a value.
  T& own() {
    if (!is_own(m_cell)) release(std::exchange(m_cell, new Cell(std::as_const(cell(m_cell)->value))));
    return m_cell->value;
  }

  Cell* m_cell = nullptr;
};

template <class T>
inline constexpr bool kTriviallyRelocatable<Sparse<T>> = true;

// The storage of an optional record field: inline while it is small, out of line otherwise.
template <class T>
using FieldSlot = std::conditional_t<(sizeof(std::optional<T>) > 16), Sparse<T>, std::optional<T>>;

}  // namespace runel
