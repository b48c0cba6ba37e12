// StableHasher and hash128: the 128-bit hashes behind memoisation keys and cached identities.
//
// The hasher computes SipHash-1-3 with the 128-bit output and an all-zero key over the
// concatenation of everything written; how the bytes were split into calls does not matter. It is
// a plain value that lives on one thread's stack and never allocates. Every hashable type writes a
// canonical byte stream: integers little-endian at their width, machine words as 8 bytes, floats as
// their 64-bit pattern, texts as their bytes then 0xFF, sequences as their count then the items,
// optionals and enumerations as a variant word then the payload. Hashes are meaningful only inside
// one running process.
#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "runel/utils/shared_string.h"
#include "runel/utils/shared_vec.h"
#include "runel/utils/siphash.h"

namespace runel {

using u128 = unsigned __int128;
using i128 = __int128;

class StableHasher {
 public:
  StableHasher() = default;

  void write(const void* bytes, size_t len);
  void write(std::span<const uint8_t> bytes) { write(bytes.data(), bytes.size()); }

  // The fixed-width writes are forced inline: a key is built from many of them, often inside a
  // function too large for the compiler to inline them on its own.
  [[gnu::always_inline]] void write_u8(uint8_t v) { write_le(v); }
  [[gnu::always_inline]] void write_u16(uint16_t v) { write_le(v); }
  [[gnu::always_inline]] void write_u32(uint32_t v) { write_le(v); }
  [[gnu::always_inline]] void write_u64(uint64_t v) { write_usize(v); }
  [[gnu::always_inline]] void write_u128(u128 v) {
    write_usize(static_cast<uint64_t>(v));
    write_usize(static_cast<uint64_t>(v >> 64));
  }
  [[gnu::always_inline]] void write_usize(uint64_t v) {
    m_length += 8;
    m_tail |= m_ntail == 0 ? v : v << (8 * m_ntail);
    compress(m_tail);
    m_tail = m_ntail == 0 ? 0 : v >> (64 - 8 * m_ntail);
  }
  [[gnu::always_inline]] void write_i8(int8_t v) { write_u8(static_cast<uint8_t>(v)); }
  [[gnu::always_inline]] void write_i16(int16_t v) { write_u16(static_cast<uint16_t>(v)); }
  [[gnu::always_inline]] void write_i32(int32_t v) { write_u32(static_cast<uint32_t>(v)); }
  [[gnu::always_inline]] void write_i64(int64_t v) { write_u64(static_cast<uint64_t>(v)); }
  [[gnu::always_inline]] void write_i128(i128 v) { write_u128(static_cast<u128>(v)); }
  [[gnu::always_inline]] void write_isize(int64_t v) { write_usize(static_cast<uint64_t>(v)); }
  [[gnu::always_inline]] void write_length_prefix(size_t count) { write_usize(count); }
  void write_str(std::string_view text) {
    write(text.data(), text.size());
    write_u8(0xFF);
  }

  // The 128-bit result (first output word low); does not change the hasher.
  u128 finish128() const;
  // The 64-bit result of the general hasher interface: the high half of `finish128`.
  uint64_t finish() const { return static_cast<uint64_t>(finish128() >> 64); }

 private:
  static constexpr int COMPRESSION_ROUNDS = 1;

  // Merges 1 to 4 bytes into the tail and compresses it once full.
  template <class U>
  [[gnu::always_inline]] void write_le(U v) {
    static_assert(sizeof(U) < 8);
    const uint64_t x = v;
    m_length += sizeof(U);
    m_tail |= x << (8 * m_ntail);
    const uint64_t filled = m_ntail + sizeof(U);
    if (filled < 8) {
      m_ntail = filled;
      return;
    }
    compress(m_tail);
    m_ntail = filled - 8;
    m_tail = m_ntail == 0 ? 0 : x >> (8 * (sizeof(U) - m_ntail));
  }
  [[gnu::always_inline]] void compress(uint64_t word) {
    sip::State s{m_v0, m_v1, m_v2, m_v3};
    sip::compress<COMPRESSION_ROUNDS>(s, word);
    m_v0 = s.v0;
    m_v1 = s.v1;
    m_v2 = s.v2;
    m_v3 = s.v3;
  }

  // SipHash initial state for the zero key with the 128-bit output tweak (v1 ^= 0xee).
  uint64_t m_v0 = 0x736f6d6570736575ULL;
  uint64_t m_v1 = 0x646f72616e646f6dULL ^ 0xee;
  uint64_t m_v2 = 0x6c7967656e657261ULL;
  uint64_t m_v3 = 0x7465646279746573ULL;
  uint64_t m_length = 0;
  uint64_t m_tail = 0;
  uint64_t m_ntail = 0;
};

// The 128-bit result over a finished stream, from its state, byte count and tail.
u128 sip128_finish(const StableHasher& hasher);

// The same writes behind virtual calls, for values whose type is known only at run time.
class DynHasher {
 public:
  virtual ~DynHasher() = default;
  virtual uint64_t finish() const = 0;
  virtual void write(std::span<const uint8_t> bytes) = 0;
  virtual void write_u8(uint8_t v) = 0;
  virtual void write_u16(uint16_t v) = 0;
  virtual void write_u32(uint32_t v) = 0;
  virtual void write_u64(uint64_t v) = 0;
  virtual void write_u128(u128 v) = 0;
  virtual void write_usize(uint64_t v) = 0;
  virtual void write_i8(int8_t v) = 0;
  virtual void write_i16(int16_t v) = 0;
  virtual void write_i32(int32_t v) = 0;
  virtual void write_i64(int64_t v) = 0;
  virtual void write_i128(i128 v) = 0;
  virtual void write_isize(int64_t v) = 0;
  virtual void write_length_prefix(size_t count) = 0;
  virtual void write_str(std::string_view text) = 0;
};

// A DynHasher that forwards to a StableHasher it borrows.
class DynStableHasher final : public DynHasher {
 public:
  explicit DynStableHasher(StableHasher& inner) : m_inner(inner) {}
  uint64_t finish() const override { return m_inner.finish(); }
  void write(std::span<const uint8_t> bytes) override { m_inner.write(bytes); }
  void write_u8(uint8_t v) override { m_inner.write_u8(v); }
  void write_u16(uint16_t v) override { m_inner.write_u16(v); }
  void write_u32(uint32_t v) override { m_inner.write_u32(v); }
  void write_u64(uint64_t v) override { m_inner.write_u64(v); }
  void write_u128(u128 v) override { m_inner.write_u128(v); }
  void write_usize(uint64_t v) override { m_inner.write_usize(v); }
  void write_i8(int8_t v) override { m_inner.write_i8(v); }
  void write_i16(int16_t v) override { m_inner.write_i16(v); }
  void write_i32(int32_t v) override { m_inner.write_i32(v); }
  void write_i64(int64_t v) override { m_inner.write_i64(v); }
  void write_i128(i128 v) override { m_inner.write_i128(v); }
  void write_isize(int64_t v) override { m_inner.write_isize(v); }
  void write_length_prefix(size_t count) override { m_inner.write_length_prefix(count); }
  void write_str(std::string_view text) override { m_inner.write_str(text); }

 private:
  StableHasher& m_inner;
};

// ---- The canonical streams of the basic types --------------------------------------------------
// Overloads of `stable_hash` are found by argument-dependent lookup; a type may instead provide a
// member `void hash(StableHasher&) const`.

inline void stable_hash(StableHasher& h, bool v) { h.write_u8(v ? 1 : 0); }
inline void stable_hash(StableHasher& h, char32_t c) { h.write_u32(static_cast<uint32_t>(c)); }
inline void stable_hash(StableHasher& h, uint8_t v) { h.write_u8(v); }
inline void stable_hash(StableHasher& h, int8_t v) { h.write_i8(v); }
inline void stable_hash(StableHasher& h, uint16_t v) { h.write_u16(v); }
inline void stable_hash(StableHasher& h, int16_t v) { h.write_i16(v); }
inline void stable_hash(StableHasher& h, uint32_t v) { h.write_u32(v); }
inline void stable_hash(StableHasher& h, int32_t v) { h.write_i32(v); }
inline void stable_hash(StableHasher& h, unsigned long v) { h.write_u64(v); }
inline void stable_hash(StableHasher& h, long v) { h.write_i64(v); }
inline void stable_hash(StableHasher& h, unsigned long long v) { h.write_u64(v); }
inline void stable_hash(StableHasher& h, long long v) { h.write_i64(v); }
inline void stable_hash(StableHasher& h, u128 v) { h.write_u128(v); }
inline void stable_hash(StableHasher& h, i128 v) { h.write_i128(v); }
inline void stable_hash(StableHasher& h, double v) { h.write_u64(std::bit_cast<uint64_t>(v)); }
inline void stable_hash(StableHasher& h, std::string_view v) { h.write_str(v); }
inline void stable_hash(StableHasher& h, const SharedString& v) { h.write_str(v.view()); }

template <class E>
  requires std::is_enum_v<E>
void stable_hash(StableHasher& h, E v) {
  // Variant index in declaration order; our enums number their variants from 0 upward.
  h.write_usize(static_cast<uint64_t>(v));
}

template <class T>
  requires requires(const T& v, StableHasher& h) { v.hash(h); }
void stable_hash(StableHasher& h, const T& v) {
  v.hash(h);
}

template <class T>
void stable_hash(StableHasher& h, const std::optional<T>& v) {
  if (!v) {
    h.write_usize(0);
    return;
  }
  h.write_usize(1);
  stable_hash(h, *v);
}

template <class T>
void stable_hash(StableHasher& h, std::span<const T> items) {
  h.write_length_prefix(items.size());
  if constexpr (std::is_same_v<T, uint8_t>) {
    h.write(items);
  } else {
    for (const T& item : items) stable_hash(h, item);
  }
}
template <class T>
void stable_hash(StableHasher& h, const SharedVec<T>& items) {
  stable_hash(h, items.as_slice());
}
template <class T>
void stable_hash(StableHasher& h, const std::vector<T>& items) {
  stable_hash(h, std::span<const T>(items));
}

template <class T>
u128 hash128(const T& value) {
  StableHasher h;
  stable_hash(h, value);
  return h.finish128();
}

}  // namespace runel
