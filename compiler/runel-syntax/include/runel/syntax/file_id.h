// FileId: the 16-bit name of one interned rooted path.
//
// A plain two-byte value, never 0, copied freely. Identifier n is the n-th rooted path interned in
// this process; the interner behind it is created on first use, never forgets a path and never
// reuses an identifier, so an id means the same file across compilations, sources and threads.
// Any thread may intern and look up: interning takes the interner's lock exclusively for the
// whole lookup-or-insert, lookups take it shared. `get` hands out a reference into the interner
// that stays valid until the process ends.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>

#include "runel/utils/fatal.h"
#include "runel/utils/shared_string.h"

namespace runel {

class StableHasher;
struct RootedPath;

class FileId {
 public:
  // The largest identifier; interning one more path is fatal.
  static constexpr uint16_t kMax = 65535;

  // The identifier of `path`, interning it first when it is new.
  static FileId new_(const RootedPath& path);

  // Rebuilds an identifier from its number, as stored in a span. 0 is a broken invariant.
  static constexpr FileId from_raw(uint16_t raw) {
    if (raw == 0) [[unlikely]]
      fatal("internal error: file id must not be 0");
    return FileId(raw);
  }

  constexpr uint16_t raw() const { return m_raw; }

  // The interned path. An id that was never issued is a broken invariant.
  const RootedPath& get() const;
  const RootedPath& operator*() const { return get(); }
  const RootedPath* operator->() const { return &get(); }

  // The debug text of the interned path.
  SharedString fmt() const;
  // The number as u16.
  void hash(StableHasher& h) const;

  friend constexpr bool operator==(FileId, FileId) = default;
  friend constexpr auto operator<=>(FileId, FileId) = default;

 private:
  explicit constexpr FileId(uint16_t raw) : m_raw(raw) {}

  uint16_t m_raw;
};

static_assert(sizeof(FileId) == 2);

}  // namespace runel

// std::hash itself comes with <string> (shared_string.h), so this header needs no <functional>.
template <>
struct std::hash<runel::FileId> {
  size_t operator()(runel::FileId id) const noexcept { return id.raw(); }
};
