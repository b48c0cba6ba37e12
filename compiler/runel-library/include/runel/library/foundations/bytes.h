// Bytes: the language's immutable byte buffer.
//
// A handle onto one shared block: an atomic reference count, the cached 128-bit content hash, the
// line index of the bytes read as UTF-8 (built on first request) and the payload, one concrete kind
// behind the `BytesPayload` interface (an owned byte vector unless a constructor brings its own).
// Copying a handle costs one atomic increment. While a block is shared its bytes never change and
// any thread may read and hash it; only a handle that is the block's sole owner appends in place.
// A moved-from handle may only be assigned to or destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runel/syntax/lines.h"
#include "runel/utils/hash.h"
#include "runel/utils/hash_lock.h"
#include "runel/utils/lazy.h"
#include "runel/utils/ref_count.h"
#include "runel/utils/relocatable.h"
#include "runel/utils/result.h"
#include "runel/utils/shared_string.h"
#include "runel/utils/utf8.h"

namespace runel {

// A kind of storage for the bytes of a buffer. A kind derives from it, returns the address of a
// static of its own as its type identity, and keeps `as_bytes` unchanged for its whole life.
class BytesPayload {
 public:
  BytesPayload() = default;
  BytesPayload(const BytesPayload&) = delete;
  BytesPayload& operator=(const BytesPayload&) = delete;
  virtual ~BytesPayload() = default;

  virtual u128 type_id() const = 0;
  virtual std::span<const uint8_t> as_bytes() const = 0;
  // The bytes as text when the kind is known to hold text; absent otherwise.
  virtual std::optional<std::string_view> as_text() const = 0;

 private:
  friend class Bytes;
  struct LinesCache {
    uint8_t state = 0;  // a `lazy_build_once` guard
    std::optional<Result<Lines, Utf8Error>> value;
  };

  // The block's shared part, managed by the handles.
  RefCount m_refs;
  HashLock m_hash;
  std::span<const uint8_t> m_view;  // `as_bytes()`, read without a virtual call
  LinesCache m_lines;
};

class Bytes {
 public:
  // The empty buffer.
  Bytes();
  // Takes the vector over without copying its bytes.
  explicit Bytes(std::vector<uint8_t> data);
  static Bytes from_string(std::string_view text);
  // Wraps the vector as it is; its hash is computed on first request.
  static Bytes from_vec(std::vector<uint8_t> data) { return Bytes(std::move(data)); }
  // Takes the payload over; its bytes are read once, here.
  static Bytes from_payload(std::unique_ptr<BytesPayload> payload);

  Bytes(const Bytes& other) : m_block(other.m_block) { retain(); }
  Bytes(Bytes&& other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}
  Bytes& operator=(const Bytes& other);
  Bytes& operator=(Bytes&& other) noexcept;
  ~Bytes() { release(); }

  // The bytes, valid while this handle (or a copy) lives and is not appended to.
  std::span<const uint8_t> deref() const { return m_block->m_view; }
  std::span<const uint8_t> as_slice() const { return deref(); }
  // The bytes viewed as characters, whatever their encoding.
  std::string_view as_chars() const {
    return {reinterpret_cast<const char*>(m_block->m_view.data()), m_block->m_view.size()};
  }
  size_t size() const { return m_block->m_view.size(); }
  bool empty() const { return m_block->m_view.empty(); }

  const BytesPayload& payload() const { return *m_block; }
  // The type identity of the owned byte vector, the kind this type creates.
  static u128 vec_type_id();

  // The bytes as UTF-8 text, borrowed like `deref`; else where the first invalid sequence starts.
  Result<std::string_view, Utf8Error> as_str() const;
  // A new string holding the text, or the decoding error.
  Result<SharedString, Utf8Error> to_str() const;
  // The bytes as a vector, taken out without a copy when this handle alone owns a byte vector.
  std::vector<uint8_t> into_vec() &&;

  // The line index of the bytes read as UTF-8, built once per buffer and shared by every caller.
  Result<Lines, Utf8Error> lines() const;

  // The stable hash of the byte count (a machine word) followed by the bytes; cached in the block.
  u128 hash128() const;
  // Writes only the content hash, whatever the payload kind.
  void hash(StableHasher& hasher) const { hasher.write_u128(hash128()); }

  // Equal exactly when the content hashes are; the bytes themselves are not compared.
  bool eq(const Bytes& other) const { return ptr_eq(other) || hash128() == other.hash128(); }
  friend bool operator==(const Bytes& a, const Bytes& b) { return a.eq(b); }
  bool ptr_eq(const Bytes& other) const { return m_block == other.m_block; }

  // Appends `rhs`: an empty rhs changes nothing, an empty lhs becomes rhs's block, a sole owner of
  // a byte vector grows it in place (and forgets its hash); otherwise the joined bytes go into a
  // new block.
  void add_assign(Bytes rhs);
  Bytes& operator+=(Bytes rhs) {
    add_assign(std::move(rhs));
    return *this;
  }
  static Bytes add(Bytes lhs, Bytes rhs) {
    lhs.add_assign(std::move(rhs));
    return lhs;
  }
  friend Bytes operator+(Bytes lhs, Bytes rhs) { return add(std::move(lhs), std::move(rhs)); }

  // The source-code form: "bytes(" + the length + ")".
  SharedString repr() const;
  // The debug text, for diagnostic output only: "Bytes(" + the length + ")".
  std::string debug() const;

 private:
  explicit Bytes(BytesPayload* block) : m_block(block) {}
  bool is_unique() const { return m_block->m_refs.is_unique(); }
  void retain() const;
  void release();

  BytesPayload* m_block;
};

template <>
inline constexpr bool kTriviallyRelocatable<Bytes> = true;

static_assert(sizeof(Bytes) == 8);

}  // namespace runel
