// LocatorLink and SplitLocator: the outer part of a locator's path and the per-call splitter that
// issues child locators and element locations (see locator.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <variant>

#include "runel/library/introspection/locator.h"

namespace runel {

struct Engine;

namespace memo {
template <class Call>
class Recorder;
}  // namespace memo

// The one question a memoised layout call asks of its caller's locator: its resolution. It takes
// no argument, so a recorder holds it at most once.
struct LocatorCall {
  // Kind 0 as a word.
  u128 hash128() const;
};
using LocatorRecorder = memo::Recorder<LocatorCall>;

class LocatorLink {
 public:
  // A link to the enclosing locator, which must outlive this link; its resolution is recorded in
  // `recorder` when one is given, so a memoised call is reused only where it resolves alike.
  static LocatorLink outer(const Locator& outer, LocatorRecorder* recorder = nullptr) {
    return LocatorLink(Outer{&outer, recorder});
  }
  // Content laid out only to be measured: the span of that content and the location near which it
  // stands in the real document.
  static LocatorLink measure(Span measure_span, Location anchor) {
    return LocatorLink(Resolved::Measure{measure_span, anchor});
  }

  LocatorLink(const LocatorLink&) = delete;
  LocatorLink& operator=(const LocatorLink&) = delete;

  // Computed on first use by one thread; others wait for it or see it filled.
  const Resolved& resolve() const;

 private:
  struct Outer {
    const Locator* locator;
    LocatorRecorder* recorder;
  };
  explicit LocatorLink(std::variant<Outer, Resolved::Measure> kind) : m_kind(kind) {}

  std::variant<Outer, Resolved::Measure> m_kind;
  mutable std::once_flag m_once;
  mutable std::optional<Resolved> m_resolved;
};

// What a stretch of realization did with one key: the children the key had before it, and how many
// it placed with the key.
struct KeyUse {
  u128 key;
  uint64_t first;
  uint64_t count;
};

// The disambiguators live in a hash map that stays in locator.cpp: its bytes are stored inline
// here, so a split costs no allocation and a lookup no indirection, and the includers of this
// header never read the map's templates. Neither copied nor moved: each call splits its own.
class SplitLocator {
 public:
  SplitLocator(u128 local, const LocatorLink* outer);
  ~SplitLocator();
  SplitLocator(const SplitLocator&) = delete;
  SplitLocator& operator=(const SplitLocator&) = delete;

  // The child for a key already hashed with the stable 128-bit hash; children with the same key
  // are told apart by how many came before.
  Locator next_inner(u128 key);
  // The same for any hashable key value.
  template <class T>
  Locator next(const T& key) {
    return next_inner(hash128(key));
  }
  // The location of an element placed with `key`; `span` is the element's, read only for the
  // record of a measured element.
  Location next_location(Engine& engine, u128 key, Span span);

  // How many children the key has had so far, and setting that count: a memoised realization
  // checks and replays its uses of the disambiguators through them.
  uint64_t disambiguator(u128 key) const;
  void set_disambiguator(u128 key, uint64_t count);
  // The same for a stretch's uses at once: whether every key has had `first` children, and
  // setting each to `first + count`.
  bool at_firsts(std::span<const KeyUse> uses) const;
  void advance(std::span<const KeyUse> uses);
  // How many keys have had children, and room for `keys` of them without growing again.
  size_t key_count() const;
  void reserve(size_t keys);
  // Whether locations come from the local hash alone (no outer link to resolve or measure).
  bool is_root() const { return m_outer == nullptr; }
  u128 local() const { return m_local; }

 private:
  // The map's size and alignment, checked against the map in the constructor.
  static constexpr size_t kMapBytes = 40;
  static constexpr size_t kMapAlign = 8;

  alignas(kMapAlign) std::byte m_disambiguators[kMapBytes];
  u128 m_local;
  const LocatorLink* m_outer;
};

inline SplitLocator Locator::split() const { return SplitLocator(m_local, m_outer); }

// Memo caches' description of a locator: the call replayed is its resolution, the answer that
// resolution's hash.
struct LocatorTrack {
  using Call = LocatorCall;
  using Base = Locator;
  static u128 replay(const Locator& locator, const LocatorCall& call);
};

}  // namespace runel
