// DynValue: the payload of the dynamic variant, a shared value of a library type that has a type of
// its own but no variant (alignment, direction, stroke, selector, regex, path, ...).
//
// One pointer to a reference-counted box that holds the carried value behind a table of operations
// (debug text, representation, type identity, equality, type, hash). Copying costs one atomic
// increment; the carried value is never changed once boxed, so any thread may read it.
//
// A carried type T provides: `std::string debug() const`, `SharedString repr() const`,
// `bool operator==(const T&, const T&)`, `void hash(StableHasher&) const` and
// `static Type native_type()`.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "runel/library/foundations/ty.h"
#include "runel/utils/hash.h"
#include "runel/utils/ref_count.h"
#include "runel/utils/relocatable.h"
#include "runel/utils/shared_string.h"

namespace runel {

class DynValue {
 public:
  template <class T>
  static DynValue make(T value);

  // The carried value when it is a T.
  template <class T>
  const T* downcast() const;

  std::string debug() const { return m_box->debug(); }
  SharedString repr() const { return m_box->repr(); }
  u128 type_id() const { return m_box->type_id(); }
  Type ty() const { return m_box->ty(); }
  // A 64-bit part of the carried type's identity, then the carried value's own hash.
  template <class H>
  void hash(H& h) const;

  // False for different carried types, else the carried type's equality.
  friend bool operator==(const DynValue& a, const DynValue& b) {
    return a.m_box == b.m_box || (a.type_id() == b.type_id() && a.m_box->eq(*b.m_box));
  }

  DynValue(const DynValue& other) : m_box(other.m_box) { retain(); }
  DynValue(DynValue&& other) noexcept : m_box(std::exchange(other.m_box, nullptr)) {}
  DynValue& operator=(const DynValue& other) {
    if (m_box != other.m_box) {
      other.retain();
      release();
      m_box = other.m_box;
    }
    return *this;
  }
  DynValue& operator=(DynValue&& other) noexcept {
    if (this != &other) {
      release();
      m_box = std::exchange(other.m_box, nullptr);
    }
    return *this;
  }
  ~DynValue() { release(); }

 private:
  struct Box {
    virtual ~Box() = default;
    virtual std::string debug() const = 0;
    virtual SharedString repr() const = 0;
    virtual u128 type_id() const = 0;
    virtual bool eq(const Box& other) const = 0;  // `other` carries the same type
    virtual Type ty() const = 0;
    virtual void hash(StableHasher& h) const = 0;
    virtual void hash(DynHasher& h) const = 0;

    RefCount refs;
  };

  template <class T>
  struct Tag {
    static constexpr char id = 0;
  };
  template <class T>
  static u128 id_of() {
    return static_cast<u128>(reinterpret_cast<uintptr_t>(&Tag<T>::id));
  }

  template <class T>
  struct Boxed final : Box {
    explicit Boxed(T v) : value(std::move(v)) {}
    std::string debug() const override { return value.debug(); }
    SharedString repr() const override { return value.repr(); }
    u128 type_id() const override { return id_of<T>(); }
    bool eq(const Box& other) const override { return value == static_cast<const Boxed&>(other).value; }
    Type ty() const override { return T::native_type(); }
    void hash(StableHasher& h) const override { value.hash(h); }
    void hash(DynHasher& h) const override {
      if constexpr (requires { value.hash(h); }) {
        value.hash(h);
      } else {
        // TODO: a type whose hash takes only the StableHasher gives the generic hasher its
        // 128-bit hash instead of its stream; make its hash a template over the hasher.
        StableHasher inner;
        value.hash(inner);
        h.write_u128(inner.finish128());
      }
    }

    T value;
  };

  explicit DynValue(Box* box) : m_box(box) {}
  void retain() const;
  void release();

  Box* m_box;
};

template <>
inline constexpr bool kTriviallyRelocatable<DynValue> = true;

static_assert(sizeof(DynValue) == 8);

template <class T>
DynValue DynValue::make(T value) {
  return DynValue(new Boxed<T>(std::move(value)));
}

template <class T>
const T* DynValue::downcast() const {
  if (m_box->type_id() != id_of<T>()) return nullptr;
  return &static_cast<const Boxed<T>*>(m_box)->value;
}

}  // namespace runel
