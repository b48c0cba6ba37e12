// What an introspector keeps of the answers derived from its document: the hashed answer of each
// query that a tracked caller asked, by the hash of the call.
//
// Filled on first use and read by any thread under the mutex; an entry is computed outside the
// lock and the first one stored wins.
#pragma once

#include <mutex>
#include <unordered_map>

#include "runel/utils/hash.h"

namespace runel {

struct IntrospectorCache {
  struct KeyHash {
    size_t operator()(u128 key) const { return static_cast<size_t>(key); }
  };

  std::mutex mutex;
  std::unordered_map<u128, u128, KeyHash> query_answers;
};

}  // namespace runel
