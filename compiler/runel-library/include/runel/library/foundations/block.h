// Block: one value of any storable type in its own heap box, as a style entry keeps the value of a
// set rule.
//
// A Block owns its box and reaches the value through the static table of the value's type, so code
// that stores, copies, hashes and prints style values needs no switch over their types. Readers
// never compare table addresses: they compare the 128-bit type identity, which is derived from the
// type's name and so is the same in every library that instantiates the table. Copying a block
// clones the value (shared payloads gain one reference); boxes are never changed once made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "runel/utils/debug_str.h"
#include "runel/utils/hash.h"

namespace runel {

class Block;

namespace detail {

// FNV-1a over the text, widened to 128 bits: a compile-time identity for a type name.
constexpr u128 fnv128(std::string_view text) {
  constexpr u128 kPrime = (static_cast<u128>(0x0000000001000000ULL) << 64) | 0x000000000000013BULL;
  u128 hash = (static_cast<u128>(0x6C62272E07BB0142ULL) << 64) | 0x62B821756295C58DULL;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= kPrime;
  }
  return hash;
}

template <class T>
constexpr std::string_view type_name_of() {
  return __PRETTY_FUNCTION__;
}

}  // namespace detail

// The identity of a storable value type, fixed when the program is built.
template <class T>
inline constexpr u128 kBlockTypeId = detail::fnv128(detail::type_name_of<T>());

template <class T>
constexpr u128 block_type_id() {
  return kBlockTypeId<T>;
}

// What untyped code knows of a boxed value: how to release it and which type it is.
struct BlockIdentity {
  void (*release)(void* value) = nullptr;
  size_t size = 0;
  size_t alignment = 0;
  u128 type_id = 0;
};

// The operations of one storable value type, in their fixed order.
struct BlockValue {
  void (*release)(void* value) = nullptr;
  size_t size = 0;
  size_t alignment = 0;
  std::string (*debug)(const void* value) = nullptr;
  u128 type_id = 0;
  const BlockIdentity* identity = nullptr;
  // One half of the type identity, then the value's own stream.
  void (*hash_into)(const void* value, StableHasher& h) = nullptr;
  Block (*clone_boxed)(const void* value) = nullptr;
};

// The debug text of a stored value: its own `debug()`, or the generic forms of optional and
// automatic wrappers, lists, texts, booleans and numbers; any other type provides `block_debug(const T&)`.
namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
}  // namespace detail

template <class T>
std::string debug_of(const T& value) {
  if constexpr (requires { { value.debug() } -> std::convertible_to<std::string>; }) {
    return value.debug();
  } else if constexpr (requires { value.has_value(); *value; }) {
    return value.has_value() ? "Some(" + debug_of(*value) + ")" : std::string("None");
  } else if constexpr (requires { value.is_auto(); value.custom_value(); }) {
    return value.is_auto() ? std::string("Auto") : "Custom(" + debug_of(value.custom_value()) + ")";
  } else if constexpr (detail::IsVector<T>::value) {
    std::string out = "[";
    for (size_t i = 0; i < value.size(); i++) out += (i > 0 ? ", " : "") + debug_of(value[i]);
    return out + "]";
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return debug_str(value);
  } else if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_arithmetic_v<T>) {
    return std::to_string(value);
  } else if constexpr (std::is_enum_v<T> && requires { debug_name(value); }) {
    return std::string(debug_name(value));
  } else {
    return block_debug(value);
  }
}

namespace detail {

template <class T>
struct BlockTable {
  static void release(void* value) { static_cast<T*>(value)->~T(); }
  static std::string debug(const void* value) { return debug_of(*static_cast<const T*>(value)); }
  static void hash_into(const void* value, StableHasher& h) {
    h.write_u64(static_cast<uint64_t>(block_type_id<T>()));
    stable_hash(h, *static_cast<const T*>(value));
  }
  static Block clone_boxed(const void* value);

  static constexpr BlockIdentity kIdentity{release, sizeof(T), alignof(T), block_type_id<T>()};
  static constexpr BlockValue kTable{
      release, sizeof(T), alignof(T), debug, block_type_id<T>(), &kIdentity, hash_into, clone_boxed,
  };
};

}  // namespace detail

class Block {
 public:
  template <class T>
  static Block make(T value) {
    using V = std::decay_t<T>;
    void* box = ::operator new(sizeof(V), std::align_val_t(alignof(V)));
    return Block(new (box) V(std::move(value)), &detail::BlockTable<V>::kTable);
  }

  Block(const Block& other) : Block(other.clone()) {}
  Block(Block&& other) noexcept
      : m_value(std::exchange(other.m_value, nullptr)), m_table(std::exchange(other.m_table, nullptr)) {}
  Block& operator=(Block other) noexcept {
    std::swap(m_value, other.m_value);
    std::swap(m_table, other.m_table);
    return *this;
  }
  ~Block() { release(); }

  u128 type_id() const { return m_table->identity->type_id; }
  template <class T>
  bool is() const {
    return type_id() == block_type_id<T>();
  }
  // The value when it is a T, else null.
  template <class T>
  const T* downcast() const {
    return is<T>() ? static_cast<const T*>(m_value) : nullptr;
  }

  Block clone() const { return m_table->clone_boxed(m_value); }
  void hash(StableHasher& h) const { m_table->hash_into(m_value, h); }
  std::string debug() const { return m_table->debug(m_value); }

 private:
  Block(void* value, const BlockValue* table) : m_value(value), m_table(table) {}
  void release() {
    if (!m_value) return;
    m_table->release(m_value);
    ::operator delete(m_value, std::align_val_t(m_table->alignment));
  }

  template <class T>
  friend struct detail::BlockTable;

  void* m_value;
  const BlockValue* m_table;
};

static_assert(sizeof(Block) == 16);

template <class T>
Block detail::BlockTable<T>::clone_boxed(const void* value) {
  return Block::make<T>(T(*static_cast<const T*>(value)));
}

}  // namespace runel
