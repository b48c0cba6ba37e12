// RecordBlock: the calls one memo entry's run recorded, every tracked input's records in one
// allocation. Owns its records; made once, filled once, then read from any thread.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "runel/memo/entry_heap.h"
#include "runel/memo/recorder.h"

namespace runel::memo {

// The records of one entry, every track's in one allocation of the exact size, track after
// track: an entry is made once and never grows, and most have a record or two per track, for which
// a list per track would cost a header and an allocation each.
template <class... Calls>
class RecordBlock {
 public:
  RecordBlock() = default;
  RecordBlock(const RecordBlock&) = delete;
  RecordBlock& operator=(const RecordBlock&) = delete;
  ~RecordBlock() {
    if (m_data == nullptr) return;
    destroy(std::index_sequence_for<Calls...>{});
    // A block is made only for some record, so of some track.
    if constexpr (sizeof...(Calls) > 0) entry_free(m_data, m_ends.back(), kAlign);
  }

  // Takes the records over, once, into an empty block.
  void fill(std::vector<Record<Calls>>&&... lists) {
    [[maybe_unused]] size_t track = 0;
    [[maybe_unused]] size_t end = 0;
    ((end += lists.size() * sizeof(Record<Calls>), m_ends[track++] = static_cast<uint32_t>(end)), ...);
    const size_t bytes = end;
    if (bytes == 0) return;
    m_data = static_cast<std::byte*>(entry_allocate(bytes, kAlign));
    std::byte* place = m_data;
    [[maybe_unused]] auto move_in = [&place](auto& list) {
      using R = typename std::remove_reference_t<decltype(list)>::value_type;
      for (R& record : list) {
        ::new (static_cast<void*>(place)) R(std::move(record));
        place += sizeof(R);
      }
    };
    (move_in(lists), ...);
  }

  // The records of the `I`th track, in recording order.
  template <size_t I>
  std::span<const Record<std::tuple_element_t<I, std::tuple<Calls...>>>> get() const {
    using R = Record<std::tuple_element_t<I, std::tuple<Calls...>>>;
    // Without records every end is 0: an empty span at the null block.
    const uint32_t begin = I == 0 ? 0 : m_ends[I == 0 ? 0 : I - 1];
    return {reinterpret_cast<const R*>(m_data + begin), (m_ends[I] - begin) / sizeof(R)};
  }

 private:
  static constexpr size_t kAlign = std::max({size_t{1}, alignof(Record<Calls>)...});
  // Every track's records then start aligned.
  static_assert(((sizeof(Record<Calls>) % kAlign == 0) && ...));

  template <size_t... I>
  void destroy(std::index_sequence<I...>) {
    [[maybe_unused]] auto destroy_all = [](auto records) {
      using R = typename decltype(records)::element_type;
      for (const R& record : records) record.~R();
    };
    (destroy_all(get<I>()), ...);
  }

  std::byte* m_data = nullptr;
  // Where each track's records end, in bytes from the block's start: a track's span is two
  // loads, asked several times by every lookup.
  std::array<uint32_t, sizeof...(Calls)> m_ends{};
};

}  // namespace runel::memo
