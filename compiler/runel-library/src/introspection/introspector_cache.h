// What an introspector keeps of the answers derived from its document: the hashed answer of each
// call that a tracked caller asked, by the hash of the call.
//
// Memo hits replay the same calls (a page number, a counter's query) many times against one
// introspector, from every page run and prepared paragraph at once. The introspector is immutable
// while it is read, so an answer once hashed holds for as long as it lives; a later introspector
// over nearly the same document may hold the table past that, to read the answers its changes
// cannot reach. The table is split in shards by the call's hash, each behind its own mutex, so
// parallel readers rarely meet; an answer is computed outside the lock and the first one stored
// wins.
#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <optional>

#include "absl/container/flat_hash_map.h"
#include "runel/utils/hash.h"

namespace runel {

struct IntrospectorCache {
 public:
  std::optional<u128> find(u128 call_hash) const {
    const Shard& shard = shard_of(call_hash);
    std::lock_guard lock(shard.mutex);
    auto found = shard.answers.find(call_hash);
    if (found == shard.answers.end()) return std::nullopt;
    return found->second;
  }

  u128 insert(u128 call_hash, u128 answer) {
    Shard& shard = shard_of(call_hash);
    std::lock_guard lock(shard.mutex);
    return shard.answers.emplace(call_hash, answer).first->second;
  }

 private:
  struct KeyHash {
    size_t operator()(u128 key) const { return static_cast<size_t>(key); }
  };

  // A cache line each, so that two shards' locks are not one line bouncing between cores.
  struct alignas(64) Shard {
    mutable std::mutex mutex;
    absl::flat_hash_map<u128, u128, KeyHash> answers;
  };

  static constexpr size_t SHARDS = 16;

  // The top bits pick the shard; the map hashes the low word.
  Shard& shard_of(u128 call_hash) { return m_shards[static_cast<size_t>(call_hash >> 124) % SHARDS]; }
  const Shard& shard_of(u128 call_hash) const { return m_shards[static_cast<size_t>(call_hash >> 124) % SHARDS]; }

  std::array<Shard, SHARDS> m_shards;
};

}  // namespace runel
