// Cache: the process-wide memo of one memoised function.
//
// A key (the 128-bit hash of the untracked arguments) maps to entries, several per key when one
// function answered differently under different tracked inputs. An entry holds the output, the
// calls its run made on each tracked input with their answer hashes, and the eviction round of its
// last use; it is immutable and shared once inserted, only that round changes (atomically). A
// lookup copies the key's newest entry out under the reader lock and replays it with no lock held,
// each track's records in order against the untracked bases, stopping at the first answer that
// differs. Failing that, the answers to its tracks' first calls sift the other entries under the
// lock (an entry whose first call is the same but answered otherwise cannot be valid), and those
// left are replayed newest first, each first call asked once per lookup. A miss
// runs the body holding no lock, with fresh recorders parented to the caller's, and takes the
// writer lock only to insert; two racing misses may both run and both entries stay valid (a cache
// without tracks keeps the first and hands its output to both). So a
// body may call memoised functions, its own included, on any thread, without deadlock.
//
// A track describes one tracked input: `Call` (a recorded call), `Base` (the untracked
// interface) and `static u128 replay(const Base&, const Call&)`, the answer hash of the call
// asked again; a track whose base keeps answers by call takes the recorded call hash as a third
// argument. Outputs are copied out on every hit, so they should be cheap to copy (shared
// handles). A 128-bit key collision counts as equality.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "runel/memo/cache_base.h"
#include "runel/memo/cancellation.h"
#include "runel/memo/enabled.h"
#include "runel/memo/entry_heap.h"
#include "runel/memo/entry_slot.h"
#include "runel/memo/eviction.h"
#include "runel/memo/key_table.h"
#include "runel/memo/record_block.h"
#include "runel/memo/recorder.h"
#include "runel/utils/hash.h"
#include "runel/utils/sharded.h"

namespace runel::memo {

template <class Out, class... Tracks>
class Cache final : public CacheBase {
 public:
  struct Entry {
    Out out;
    RecordBlock<typename Tracks::Call...> records;
    // The cache's eviction round at the entry's last use.
    mutable std::atomic<uint32_t> used{0};

    explicit Entry(Out out) : out(std::move(out)) {}
  };

  explicit Cache(std::string_view name) : CacheBase(name) {}

  // The output for `key` under the inputs: a valid entry's copy, else what `body` answers when
  // given one fresh recorder per track (`body(Recorder<Call>*...)`), which is then cached.
  template <class Body>
  Out call(u128 key, Input<Tracks>... inputs, Body&& body) {
    if (!enabled()) return body(inputs.parent...);
    constexpr auto tracks = std::index_sequence_for<Tracks...>{};
    // The newest entry alone first: most hits are on it, and its first calls, asked now, sift
    // the others while the lock is held, so a key with many entries copies out only the few
    // that may still be valid.
    const Table& table = table_of(key);
    std::shared_ptr<const Entry> newest;
    {
      std::shared_lock lock(table.mutex);
      if (size_t at = table.position(key)) newest = table.keyed[at - 1].slot.newest();
    }
    if (newest) {
      Heads heads{};
      learn_heads(*newest, tracks, heads, inputs...);
      if (valid(*newest, tracks, heads, inputs...)) return hit(*newest, inputs...);
      std::vector<std::shared_ptr<const Entry>> others;
      {
        std::shared_lock lock(table.mutex);
        if (size_t at = table.position(key)) {
          const Slot& slot = table.keyed[at - 1].slot;
          for (size_t i = slot.size(); i-- > 0;) {
            if (!slot.may_match(i, heads)) continue;
            const std::shared_ptr<const Entry>& entry = slot.at(i);
            if (entry != newest && heads_may_match(*entry, tracks, heads)) others.push_back(entry);
          }
        }
      }
      for (const std::shared_ptr<const Entry>& entry : others) {
        if (valid(*entry, tracks, heads, inputs...)) return hit(*entry, inputs...);
      }
    }
    count_miss();
    if (newest && drops_stale()) {
      newest.reset();
      drop_stale(key);
    }
    return run(key, tracks, inputs..., body);
  }

  // Whether `key` holds any entry, valid or not: a peek that neither validates nor counts.
  bool contains(u128 key) const {
    const Table& table = table_of(key);
    std::shared_lock lock(table.mutex);
    return table.position(key) != 0;
  }

  // The same peek, after which the key's newest entry counts as used this round: for a caller that
  // keeps finding entries it would otherwise only ask for once they are gone, such as a block that
  // the flow takes whole with its region while ahead of it a missing entry means new content.
  bool contains_keeping(u128 key) const {
    const Table& table = table_of(key);
    std::shared_lock lock(table.mutex);
    const size_t at = table.position(key);
    if (at == 0) return false;
    touch(*table.keyed[at - 1].slot.newest());
    return true;
  }

  // Whether `call` would find the key's newest entry valid under the inputs, which then counts as used
  // this round: a peek that neither copies the output nor hands on the records, for a caller that
  // only decides whether making the output ahead would help.
  bool holds_valid(u128 key, Input<Tracks>... inputs) const {
    if (!enabled()) return false;
    const Table& table = table_of(key);
    std::shared_ptr<const Entry> newest;
    {
      std::shared_lock lock(table.mutex);
      if (size_t at = table.position(key)) newest = table.keyed[at - 1].slot.newest();
    }
    if (!newest) return false;
    constexpr auto tracks = std::index_sequence_for<Tracks...>{};
    Heads heads{};
    learn_heads(*newest, tracks, heads, inputs...);
    if (!valid(*newest, tracks, heads, inputs...)) return false;
    touch(*newest);
    return true;
  }

  // Counts the newest entry of each key that holds one as used this round: for a caller that takes
  // their outputs through an entry of its own, which must not outlive the entries it leans on.
  void keep(std::span<const u128> keys) const {
    for (const u128 key : keys) {
      const Table& table = table_of(key);
      std::shared_lock lock(table.mutex);
      if (const size_t at = table.position(key)) touch(*table.keyed[at - 1].slot.newest());
    }
  }

  // The newest of the key's entries whose output `pick` takes, none if none does: for a caller
  // that holds the entries it leans on and counts them as used with `keep_entries`, with no lookup.
  template <class Pick>
  std::shared_ptr<const Entry> entry_where(u128 key, Pick&& pick) const {
    const Table& table = table_of(key);
    std::shared_lock lock(table.mutex);
    const size_t at = table.position(key);
    if (at == 0) return nullptr;
    const Slot& slot = table.keyed[at - 1].slot;
    for (size_t i = slot.size(); i-- > 0;) {
      if (pick(slot.at(i)->out)) return slot.at(i);
    }
    return nullptr;
  }

  // `keep` of entries the caller holds (`entry_where`); one that left the cache meanwhile stays out.
  // Last read a compile ago, their lines are all asked for before the first is written, so a long
  // list waits about as long as for one.
  void keep_entries(std::span<const std::shared_ptr<const Entry>> entries) const {
    for (const std::shared_ptr<const Entry>& entry : entries) __builtin_prefetch(&entry->used, 1);
    for (const std::shared_ptr<const Entry>& entry : entries) touch(*entry);
  }

  size_t size() const override {
    size_t total = 0;
    m_tables.each([&](const Table& table) {
      std::shared_lock lock(table.mutex);
      for (const Keyed& keyed : table.keyed) total += keyed.slot.size();
    });
    return total;
  }

  // Ages are rounds since the last use, so a round costs nothing until some entry may be too old:
  // only then does it walk the entries. A key that loses its last entry takes the last key's
  // position, so the index changes only at the two keys' places.
  void evict(size_t max_age) override { evict_impl(max_age, nullptr); }
  void evict_into(size_t max_age, Dropped& dropped) override { evict_impl(max_age, &dropped); }
  void drop_unused_into(Dropped& dropped) override { drop_older(m_round.load(std::memory_order_relaxed), 0, &dropped); }
  void start_round() override { m_round.fetch_add(1, std::memory_order_relaxed); }
  void drop_asking_into(size_t track, Dropped& dropped) override {
    if (track >= sizeof...(Tracks)) return;
    m_tables.each([&](Table& table) {
      std::unique_lock lock(table.mutex);
      for (size_t k = 0; k < table.keyed.size();) {
        table.keyed[k].slot.keep_if(&dropped, [&](const Entry& entry) { return !asked(entry, track); });
        if (table.keyed[k].slot.size() > 0) {
          k++;
          continue;
        }
        table.erase_at(k);
      }
    });
  }
  void walk_round_into(size_t max_age, Dropped& dropped) override {
    drop_older(m_round.load(std::memory_order_relaxed), max_age, &dropped);
  }

 private:
  void evict_impl(size_t max_age, Dropped* dropped) {
    const uint32_t round = m_round.load(std::memory_order_relaxed) + 1;
    m_round.store(round, std::memory_order_relaxed);
    drop_older(round, max_age, dropped);
  }

  void drop_older(uint32_t round, size_t max_age, Dropped* dropped) {
    m_tables.each([&](Table& table) {
      std::unique_lock lock(table.mutex);
      table.evict(round, max_age, dropped);
    });
  }

  // The key's entries that no lookup used this round; destroyed by the caller, outside the lock.
  void drop_stale(u128 key) {
    Dropped stale;
    Table& table = table_of(key);
    std::unique_lock lock(table.mutex);
    const size_t at = table.position(key);
    if (at == 0) return;
    const uint32_t round = m_round.load(std::memory_order_relaxed);
    table.keyed[at - 1].slot.keep_if(&stale, [&](const Entry& entry) {
      return entry.used.load(std::memory_order_relaxed) == round;
    });
    if (table.keyed[at - 1].slot.size() == 0) table.erase_at(at - 1);
    lock.unlock();
  }

  // Whether the entry's run made a call on its `track`-th tracked input.
  static bool asked(const Entry& entry, size_t track) {
    return asked_on(entry, track, std::index_sequence_for<Tracks...>{});
  }
  template <size_t... I>
  static bool asked_on(const Entry& entry, size_t track, std::index_sequence<I...>) {
    return ((I == track && !entry.records.template get<I>().empty()) || ...);
  }

  using Head = detail::Head;
  using Heads = detail::Heads<sizeof...(Tracks)>;
  using Slot = detail::EntrySlot<Entry, sizeof...(Tracks)>;
  using Keyed = detail::Keyed<Slot>;
  static_assert(sizeof(Keyed) == 40);
  using Table = detail::KeyTable<Slot>;

  template <class Track>
  static u128 replay(const typename Track::Base& base, const Record<typename Track::Call>& record) {
    if constexpr (requires { Track::replay(base, record.call, record.call_hash); }) {
      return Track::replay(base, record.call, record.call_hash);
    } else {
      return Track::replay(base, record.call);
    }
  }

  // False only when the head's answer is known this lookup and differs.
  template <class Call>
  static bool head_may_match(std::span<const Record<Call>> records, const Head& head) {
    return records.empty() || !head.known || head.call_hash != records.front().call_hash ||
           head.answer == records.front().answer;
  }

  template <class Track>
  static bool replays(std::span<const Record<typename Track::Call>> records, const Input<Track>& input,
                      Head& head) {
    if (records.empty()) return true;
    if (input.base == nullptr) return false;
    const Record<typename Track::Call>& first = records.front();
    if (!head.known || head.call_hash != first.call_hash) head = {true, first.call_hash, replay<Track>(*input.base, first)};
    if (head.answer != first.answer) return false;
    for (size_t i = 1; i < records.size(); ++i) {
      if (replay<Track>(*input.base, records[i]) != records[i].answer) return false;
    }
    return true;
  }

  template <class Track>
  static void learn_head(std::span<const Record<typename Track::Call>> records, const Input<Track>& input,
                         Head& head) {
    if (records.empty() || input.base == nullptr) return;
    head = {true, records.front().call_hash, replay<Track>(*input.base, records.front())};
  }

  template <size_t... I>
  static void learn_heads(const Entry& entry, std::index_sequence<I...>, Heads& heads, const Input<Tracks>&... inputs) {
    (learn_head<Tracks>(entry.records.template get<I>(), inputs, heads[I]), ...);
  }

  template <size_t... I>
  static bool heads_may_match(const Entry& entry, std::index_sequence<I...>, const Heads& heads) {
    return (head_may_match(entry.records.template get<I>(), heads[I]) && ...);
  }

  // Every track's known head is compared before any track replays.
  template <size_t... I>
  static bool valid(const Entry& entry, std::index_sequence<I...> tracks, Heads& heads,
                    const Input<Tracks>&... inputs) {
    return heads_may_match(entry, tracks, heads) &&
           (replays<Tracks>(entry.records.template get<I>(), inputs, heads[I]) && ...);
  }

  // Counts the entry as used this round. Most uses find it so already: skipping the store keeps the
  // line shared.
  void touch(const Entry& entry) const {
    const uint32_t round = m_round.load(std::memory_order_relaxed);
    if (entry.used.load(std::memory_order_relaxed) != round) entry.used.store(round, std::memory_order_relaxed);
  }

  Out hit(const Entry& entry, const Input<Tracks>&... inputs) {
    touch(entry);
    forward(entry, std::index_sequence_for<Tracks...>{}, inputs...);
    count_hit();
    return entry.out;
  }

  // A hit's records become the caller's, as if the body had run again.
  template <size_t... I>
  static void forward(const Entry& entry, std::index_sequence<I...>, const Input<Tracks>&... inputs) {
    // Unused by caches without tracks.
    [[maybe_unused]] auto push = [](const auto& records, auto* parent) {
      if (parent == nullptr) return;
      parent->record_all(records);
    };
    (push(entry.records.template get<I>(), inputs.parent), ...);
  }

  template <size_t... I, class Body>
  Out run(u128 key, std::index_sequence<I...>, const Input<Tracks>&... inputs, Body& body) {
    [[maybe_unused]] std::tuple<Recorder<typename Tracks::Call>...> recorders(inputs.parent...);
    const uint64_t cancelled_before = cancellations();
    Out out = body(&std::get<I>(recorders)...);
    if (cancellations() != cancelled_before) return out;
    auto entry = std::allocate_shared<Entry>(EntryAllocator<Entry>(), out);
    entry->records.fill(std::get<I>(recorders).take()...);
    Table& table = table_of(key);
    std::unique_lock lock(table.mutex);
    Slot& slot = table.find_or_add(key);
    // Without tracks every entry answers every caller: racing builders share the first one's output.
    if constexpr (sizeof...(Tracks) == 0) {
      if (slot.size() > 0) return slot.at(0)->out;
    }
    const uint32_t round = m_round.load(std::memory_order_relaxed);
    entry->used.store(round, std::memory_order_relaxed);
    slot.push(std::move(entry));
    return out;
  }

  // The shard by other bits of the key than those its home place takes.
  static uint64_t shard_word(u128 key) {
    return (static_cast<uint64_t>(key) ^ static_cast<uint64_t>(key >> 64)) * 0xC2B2AE3D27D4EB4FULL;
  }
  Table& table_of(u128 key) { return m_tables.of(shard_word(key)); }
  const Table& table_of(u128 key) const { return m_tables.of(shard_word(key)); }

  Sharded<Table, 16> m_tables;
  // Eviction rounds so far; written by `evict`, read by hits and additions.
  std::atomic<uint32_t> m_round{0};
};

}  // namespace runel::memo
