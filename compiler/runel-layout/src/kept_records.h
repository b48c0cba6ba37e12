// KeptRecords: shared records by a 64-bit key, for what layout keeps of earlier compiles by the
// identity of frames (pages made of the same parts, walks of the same page frames), in a store aged
// by `memo::evict`: a hit makes a record young again. A key may collide: `find` asks the caller
// whether the record it holds is the one looked for.
//
// Include it only from the sources that keep records: it pulls in the store's bodies.
#pragma once

#include <absl/container/flat_hash_map.h>

#include <cstdint>
#include <memory>
#include <string_view>

#include "runel/memo/enabled.h"
#include "runel/memo/store_impl.h"

namespace runel {

template <class Record>
class KeptRecords {
 public:
  explicit KeptRecords(std::string_view name) : m_store(name) {}

  // The record kept at `key` that `same` accepts, counted as a hit; else null and a miss.
  template <class Same>
  std::shared_ptr<const Record> find(uint64_t key, Same&& same) {
    if (memo::enabled()) {
      auto reader = m_store.read(shard_word(key));
      const auto* kept = reader.find(key);
      if (kept != nullptr && same(*kept->value)) {
        reader.use(*kept);
        m_store.hit();
        return kept->value;
      }
    }
    m_store.miss();
    return nullptr;
  }

  void keep(uint64_t key, std::shared_ptr<const Record> record) {
    if (!memo::enabled()) return;
    m_store.write(shard_word(key)).assign(key, std::move(record));
  }

 private:
  // The pages that one iteration's threads finish at once, and the iterations laid out beside
  // each other, rarely wait for one lock. Keys may be addresses, whose top bits barely differ:
  // the shard is picked from a multiple.
  static uint64_t shard_word(uint64_t key) { return key * 0x9E3779B97F4A7C15ull; }

  memo::Store<absl::flat_hash_map<uint64_t, memo::Held<std::shared_ptr<const Record>>>, 16> m_store;
};

}  // namespace runel
