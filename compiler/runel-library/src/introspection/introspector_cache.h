// What an introspector keeps of the answers derived from its document: the sequence of stops of
// each counter, by the hash of the counter and its selector, and the sequence of values of each
// state, by the hash of the state.
//
// Filled on first use and read by any thread under the mutex; an entry is computed outside the
// lock (an update function may read another counter or state) and the first one stored wins.
#pragma once

#include <mutex>
#include <unordered_map>
#include <utility>

#include "runel/library/diag.h"
#include "runel/library/introspection/counter.h"
#include "runel/library/introspection/state.h"
#include "runel/utils/hash.h"

namespace runel {

struct IntrospectorCache {
  struct KeyHash {
    size_t operator()(u128 key) const { return static_cast<size_t>(key); }
  };
  template <class T>
  using Sequences = std::unordered_map<u128, SourceResult<T>, KeyHash>;

  // The entry of `map` under `key`, computed by `compute` when missing.
  template <class T, class F>
  SourceResult<T> sequence(Sequences<T>& map, u128 key, F&& compute) {
    {
      std::lock_guard lock(mutex);
      auto found = map.find(key);
      if (found != map.end()) return found->second;
    }
    // Outside the lock: an update function may read another counter or state of this document.
    SourceResult<T> computed = std::forward<F>(compute)();
    std::lock_guard lock(mutex);
    return map.emplace(key, std::move(computed)).first->second;
  }

  std::mutex mutex;
  Sequences<CounterSequence> counter_sequences;
  Sequences<StateSequence> state_sequences;
};

}  // namespace runel
