// What an introspector keeps of the answers derived from its document: the hashed answer of each
// call that a tracked caller asked, by the hash of the call.
//
// Memo hits replay the same calls (a page number, a counter's query) many times against one
// introspector, from every page run and prepared paragraph at once. The introspector is immutable
// while it is read, so an answer once hashed holds for as long as it lives; a later introspector
// over nearly the same document may hold the table past that, to read the answers its changes
// cannot reach. The table is split in shards by the call's hash, each behind its own lock, so
// parallel readers rarely meet; an answer is computed outside the lock and the first one stored
// wins. A lock is held for one lookup or insertion: the checks of a layout's calls ask them from a
// dozen threads at once, where a mutex that sleeps and wakes cost more than the lookups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

#include "absl/container/flat_hash_map.h"
#include "runel/memo/recorder.h"
#include "runel/utils/hash.h"
#include "runel/utils/sharded.h"

namespace runel {

struct IntrospectorCache {
 public:
  std::optional<u128> find(u128 call_hash) const {
    const Shard& shard = m_shards.of(top_word(call_hash));
    std::lock_guard lock(shard.lock);
    auto found = shard.answers.find(call_hash);
    if (found == shard.answers.end()) return std::nullopt;
    return found->second;
  }

  u128 insert(u128 call_hash, u128 answer) {
    Shard& shard = m_shards.of(top_word(call_hash));
    std::lock_guard lock(shard.lock);
    return shard.answers.emplace(call_hash, answer).first->second;
  }

 private:
  struct KeyHash {
    size_t operator()(u128 key) const { return static_cast<size_t>(key); }
  };

  struct Shard {
    mutable memo::SpinLock lock;
    absl::flat_hash_map<u128, u128, KeyHash> answers;
  };

  // The top bits pick the shard; the map hashes the low word.
  static uint64_t top_word(u128 call_hash) { return static_cast<uint64_t>(call_hash >> 64); }

  Sharded<Shard, 64> m_shards;
};

}  // namespace runel
