// KeptByFlow: what layout keeps of the flows laid out lately, one shared record per flow by a
// 128-bit key, the `kFlowsKept` kept last. Aged as the memo caches are, so that `memo::evict(0)`
// forgets every record and a flow no compile laid out lately goes with the entries it made.
//
// Include it only from the sources that keep such records: it pulls in the store's bodies.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "runel/memo/store_impl.h"

namespace runel::flow {

template <class Record>
class KeptByFlow {
 public:
  static constexpr size_t kFlowsKept = 64;

  explicit KeptByFlow(std::string_view name) : m_store(name, {.max_entries = kFlowsKept}) {}

  // The record kept for `key`, counted as a hit; else null and a miss.
  std::shared_ptr<const Record> find(u128 key) {
    {
      auto reader = m_store.read();
      if (const auto* kept = reader.find(key)) {
        reader.use(*kept);
        m_store.hit();
        return kept->value;
      }
    }
    m_store.miss();
    return nullptr;
  }

  void keep(u128 key, std::shared_ptr<const Record> record) { m_store.write().assign(key, std::move(record)); }

 private:
  memo::Store<std::unordered_map<u128, memo::Held<std::shared_ptr<const Record>>, memo::WordsHash>> m_store;
};

}  // namespace runel::flow
