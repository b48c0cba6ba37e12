// Bytes: the language's immutable byte buffer.
//
// A handle onto one shared record holding the bytes, their cached 128-bit hash and, computed on first
// request, their line index when read as UTF-8 text. Copying a handle costs one atomic increment;
// any thread may read and hash a shared buffer.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "runel/syntax/lines.h"
#include "runel/utils/arc.h"
#include "runel/utils/hash_lock.h"
#include "runel/utils/result.h"
#include "runel/utils/utf8.h"

namespace runel {

class Bytes {
 public:
  Bytes();
  explicit Bytes(std::vector<uint8_t> data);
  static Bytes from_string(std::string_view text);

  std::span<const uint8_t> as_slice() const { return m_inner->data; }
  // The bytes viewed as characters, whatever their encoding.
  std::string_view as_chars() const {
    return {reinterpret_cast<const char*>(m_inner->data.data()), m_inner->data.size()};
  }
  size_t size() const { return m_inner->data.size(); }
  bool empty() const { return m_inner->data.empty(); }

  // The line index of the bytes read as UTF-8, built once per buffer and shared by every caller.
  Result<Lines, Utf8Error> lines() const;

  u128 hash128() const;
  void hash(StableHasher& hasher) const { hasher.write_u128(hash128()); }

  bool ptr_eq(const Bytes& other) const { return m_inner.ptr_eq(other.m_inner); }
  friend bool operator==(const Bytes& a, const Bytes& b) { return a.ptr_eq(b) || a.as_chars() == b.as_chars(); }

 private:
  struct Inner {
    explicit Inner(std::vector<uint8_t> bytes) : data(std::move(bytes)) {}
    Inner(const Inner&) = delete;

    std::vector<uint8_t> data;
    HashLock hash;
    mutable std::once_flag lines_once;
    mutable std::optional<Result<Lines, Utf8Error>> lines;
  };
  Arc<Inner> m_inner;
};

}  // namespace runel
