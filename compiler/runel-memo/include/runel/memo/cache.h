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
#include <new>
#include <shared_mutex>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "runel/memo/recorder.h"
#include "runel/utils/hash.h"
#include "runel/utils/sharded.h"

namespace runel::memo {

// Whether memoised functions consult and fill their caches; on by default. Switched off, every
// call runs its body and records straight into the caller's recorders.
bool enabled();
void set_enabled(bool on);

// Between compiles: every entry of every cache grows one older, and entries older than
// `max_age` are dropped; a hit makes an entry young again. `evict(0)` empties every cache.
void evict(size_t max_age);

// What an eviction dropped, still owned: whoever holds it decides where it is destroyed.
using Dropped = std::vector<std::shared_ptr<const void>>;
// `evict`, moving what it drops into `dropped` instead of destroying it: freeing a large cache
// costs about as much as filling it, and a caller on the critical path can free elsewhere.
void evict_into(size_t max_age, Dropped& dropped);

// `evict_into` for the caches named `name` alone, without starting a round: a caller that knows
// one cache's entries are cheaper to make again than to keep.
void evict_named_into(std::string_view name, size_t max_age, Dropped& dropped);

// Moves into `dropped` every entry that no lookup used since the last `evict`, which this does not
// count as a round: for a compile with no next compile, partway through an iteration that has
// already asked for every entry it will reuse.
void drop_unused_into(Dropped& dropped);

// `evict_into` in two steps: the round starts at once, and its walk, which drops into `dropped`
// what is older than `max_age` at that round, may come later, on another thread. What is used
// between the two counts for the new round.
void start_round();
void walk_round_into(size_t max_age, Dropped& dropped);

// While on, a miss first drops the entries of its key that nothing used since the last `evict`:
// for a compile with no next compile, whose rounds are its iterations. An entry that the
// iteration before made and this one would not reuse goes as soon as its replacement is wanted,
// not when the iteration ends; off by default.
bool drops_stale();
void set_drops_stale(bool on);

// Cancelled work. A body that saw its compile cancelled may answer with what no later compile
// should reuse, so a miss whose body ran while any cancellation was seen keeps its output out of
// the cache. Whoever stops work for a cancellation calls `note_cancelled` first.
namespace detail {
inline std::atomic<uint64_t> g_cancellations{0};
}  // namespace detail
inline uint64_t cancellations() { return detail::g_cancellations.load(std::memory_order_acquire); }
inline void note_cancelled() { detail::g_cancellations.fetch_add(1, std::memory_order_acq_rel); }

class CacheBase;
// Calls `visit` with every live cache, in registration order, under the registry's lock: for
// reading counters and sizes (the visitor must not create or destroy caches).
void for_each_cache(void (*visit)(const CacheBase&, void*), void* context);

// What every cache shares: its name, the hit and miss counters, and its place in the registry
// that `evict` walks. Caches are meant to be statics that live for the whole process.
class CacheBase {
 public:
  explicit CacheBase(std::string_view name);
  virtual ~CacheBase();
  CacheBase(const CacheBase&) = delete;
  CacheBase& operator=(const CacheBase&) = delete;

  std::string_view name() const { return m_name; }
  uint64_t hits() const;
  uint64_t misses() const;
  // The entries held, over all keys.
  virtual size_t size() const = 0;
  virtual void evict(size_t max_age) = 0;
  // Caches holding little may destroy at once, as `evict` does.
  virtual void evict_into(size_t max_age, Dropped& /*dropped*/) { evict(max_age); }
  // The entries unused this round, as `memo::drop_unused_into` describes; caches holding little
  // keep theirs until the round ends.
  virtual void drop_unused_into(Dropped& /*dropped*/) {}
  // `memo::start_round` and `memo::walk_round_into`. Caches aged by the process-wide round, which
  // `start_round` counts, have nothing of their own to start and walk as `evict_into` does.
  virtual void start_round() {}
  virtual void walk_round_into(size_t max_age, Dropped& dropped) { evict_into(max_age, dropped); }

 protected:
  void count_hit() { m_counts[counter_slot()].hits.fetch_add(1, std::memory_order_relaxed); }
  void count_miss() { m_counts[counter_slot()].misses.fetch_add(1, std::memory_order_relaxed); }

 private:
  // Counted apart by thread, each on a line of its own, and summed when read: a count shared by
  // the pool's threads would be one line passing between cores at every hit.
  struct alignas(64) Counts {
    std::atomic<uint64_t> hits{0};
    std::atomic<uint64_t> misses{0};
  };
  static constexpr size_t kCountSlots = 16;
  // The calling thread's slot, fixed for its life.
  static size_t counter_slot();

  std::string_view m_name;
  std::array<Counts, kCountSlots> m_counts;
};

// Counts without entries, listed with the caches' for the counters the benchmarks print: how
// often a step took a shortcut (hits) and how often it did the work (misses). Meant to be a static
// that lives for the whole process, like a cache.
class Tally final : public CacheBase {
 public:
  explicit Tally(std::string_view name) : CacheBase(name) {}
  size_t size() const override { return 0; }
  void evict(size_t /*max_age*/) override {}
  void hit() { count_hit(); }
  void miss() { count_miss(); }
};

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
    if constexpr (kAlign > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
      ::operator delete(m_data, std::align_val_t{kAlign});
    } else {
      ::operator delete(m_data);
    }
  }

  // Takes the records over, once, into an empty block.
  void fill(std::vector<Record<Calls>>&&... lists) {
    [[maybe_unused]] size_t track = 0;
    [[maybe_unused]] size_t end = 0;
    ((end += lists.size() * sizeof(Record<Calls>), m_ends[track++] = static_cast<uint32_t>(end)), ...);
    const size_t bytes = end;
    if (bytes == 0) return;
    if constexpr (kAlign > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
      m_data = static_cast<std::byte*>(::operator new(bytes, std::align_val_t{kAlign}));
    } else {
      m_data = static_cast<std::byte*>(::operator new(bytes));
    }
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

  // The answer to a track's first recorded call, kept for one lookup. A key's entries often
  // start with the same call and differ in its answer (the locator's resolution, when one
  // element is laid out at many places), so the answer is asked once and a wrong entry costs a
  // comparison, not a replay of everything before the difference.
  struct Head {
    bool known = false;
    u128 call_hash = 0;
    u128 answer = 0;
  };
  using Heads = std::array<Head, sizeof...(Tracks)>;

  // An entry's first recorded call on one track, folded to a word each, held beside the entry in
  // its key's list: sifting a key with many entries (a page's header, laid out on every page)
  // compares these with the known heads without loading each entry and its records. The track is
  // the first on which the entry's first call is the newest entry's, answered otherwise, when it
  // is added: the track its key's entries differ on. Folding can only make an entry look alike,
  // which its records then refuse, or, as rarely as two hashes collide, make a valid entry look
  // unlike, which costs a miss and not a wrong answer.
  struct HeadPrint {
    static constexpr uint8_t kNone = 0xFF;
    uint8_t track = kNone;
    uint64_t call = 0;
    uint64_t answer = 0;

    static uint64_t fold(u128 v) { return static_cast<uint64_t>(v) ^ static_cast<uint64_t>(v >> 64); }
    template <size_t... I>
    static HeadPrint against(const Entry& entry, const Entry& newest, std::index_sequence<I...>) {
      HeadPrint print;
      [[maybe_unused]] auto take = [&](uint8_t track, const auto& records, const auto& theirs) {
        if (print.track != kNone || records.empty() || theirs.empty()) return;
        if (records.front().call_hash != theirs.front().call_hash || records.front().answer == theirs.front().answer)
          return;
        print = {track, fold(records.front().call_hash), fold(records.front().answer)};
      };
      (take(static_cast<uint8_t>(I), entry.records.template get<I>(), newest.records.template get<I>()), ...);
      return print;
    }
    // False only when the head of the print's track is known and answers otherwise.
    bool may_match(const Heads& heads) const {
      if (track == kNone) return true;
      const Head& head = heads[track];
      return !head.known || fold(head.call_hash) != call || fold(head.answer) == answer;
    }
  };

  // A key's entries, oldest first; most keys have one, which needs no list of its own.
  class Slot {
   public:
    size_t size() const { return m_first ? 1 + more_size() : 0; }
    const std::shared_ptr<const Entry>& at(size_t i) const { return i == 0 ? m_first : (*m_more)[i - 1].entry; }
    const std::shared_ptr<const Entry>& newest() const { return more_size() == 0 ? m_first : m_more->back().entry; }
    // Whether entry `i` may be valid under the heads known, by its print alone.
    bool may_match(size_t i, const Heads& heads) const { return i == 0 || (*m_more)[i - 1].print.may_match(heads); }
    void push(std::shared_ptr<const Entry> entry) {
      if (!m_first) {
        m_first = std::move(entry);
      } else {
        const HeadPrint print = HeadPrint::against(*entry, *newest(), std::index_sequence_for<Tracks...>{});
        if (!m_more) m_more = std::make_unique<std::vector<Held>>();
        m_more->push_back(Held{std::move(entry), print});
      }
    }

    // Drops the entries `keep` refuses, in place, keeping the order of the rest; into `dropped`
    // when given.
    template <class Keep>
    void keep_if(Dropped* dropped, Keep&& keep) {
      if (m_more) {
        std::vector<Held>& more = *m_more;
        size_t kept = 0;
        for (size_t i = 0; i < more.size(); ++i) {
          if (keep(*more[i].entry)) {
            if (kept != i) more[kept] = std::move(more[i]);
            ++kept;
          } else if (dropped) {
            dropped->push_back(std::move(more[i].entry));
          }
        }
        more.resize(kept);
      }
      if (m_first && !keep(*m_first)) {
        if (dropped) dropped->push_back(m_first);
        if (more_size() == 0) {
          m_first.reset();
        } else {
          m_first = std::move(m_more->front().entry);
          m_more->erase(m_more->begin());
        }
      }
      if (m_more && m_more->empty()) m_more.reset();
    }

   private:
    size_t more_size() const { return m_more ? m_more->size() : 0; }

    struct Held {
      std::shared_ptr<const Entry> entry;
      HeadPrint print;
    };
    std::shared_ptr<const Entry> m_first;
    // Made for a second entry only.
    std::unique_ptr<std::vector<Held>> m_more;
  };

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
      for (const auto& record : records) parent->record(record.call, record.call_hash, record.answer);
    };
    (push(entry.records.template get<I>(), inputs.parent), ...);
  }

  template <size_t... I, class Body>
  Out run(u128 key, std::index_sequence<I...>, const Input<Tracks>&... inputs, Body& body) {
    [[maybe_unused]] std::tuple<Recorder<typename Tracks::Call>...> recorders(inputs.parent...);
    const uint64_t cancelled_before = cancellations();
    Out out = body(&std::get<I>(recorders)...);
    if (cancellations() != cancelled_before) return out;
    auto entry = std::make_shared<Entry>(out);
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

  // A key and its entries; the key in two words, so that the pair is not padded to 16 bytes.
  struct Keyed {
    uint64_t key_low;
    uint64_t key_high;
    Slot slot;

    u128 key() const { return (static_cast<u128>(key_high) << 64) | key_low; }
  };
  static_assert(sizeof(Keyed) == 40);

  // One shard of the keys: its lock, its keys with their entries, and their index. A lookup locks
  // only its key's shard, so the pool's threads asking one cache for different keys at once
  // rarely meet on a lock.
  //
  // The index is open addressing with linear probing, at most half full. A place holds 0 when
  // free, else the key's position in `keyed` plus one in its low half and the key's top bits in
  // its high half, so that a probe rarely reads a key it does not want. The home place mixes the
  // key's halves, so that keys that are not hashes (small numbers in tests) still spread.
  struct Table {
    static constexpr size_t MIN_INDEX = 16;
    static constexpr uint64_t POSITION_BITS = 0xFFFFFFFFULL;

    mutable std::shared_mutex mutex;
    // In insertion order until an eviction moves the last keys into the places of dropped ones.
    std::vector<Keyed> keyed;
    std::vector<uint64_t> index;
    int shift = 64;
    // No entry was used before this round (a lower bound: hits only raise it, and additions come
    // no earlier than the last walk, which stored the round before it took this shard's lock).
    uint32_t oldest = 0;

    static uint64_t tag(u128 key) { return static_cast<uint64_t>(key >> 64) & ~POSITION_BITS; }
    size_t home(u128 key) const {
      const uint64_t folded = static_cast<uint64_t>(key) ^ static_cast<uint64_t>(key >> 64);
      return static_cast<size_t>((folded * 0x9E3779B97F4A7C15ULL) >> shift);
    }

    // The key's position in `keyed` plus one, or 0 when it has no entries.
    size_t position(u128 key) const {
      if (index.empty()) return 0;
      const size_t mask = index.size() - 1;
      const uint64_t key_tag = tag(key);
      for (size_t i = home(key);; i = (i + 1) & mask) {
        const uint64_t place = index[i];
        if (place == 0) return 0;
        if ((place & ~POSITION_BITS) != key_tag) continue;
        const size_t at = place & POSITION_BITS;
        if (keyed[at - 1].key() == key) return at;
      }
    }

    Slot& find_or_add(u128 key) {
      if (size_t at = position(key)) return keyed[at - 1].slot;
      if (2 * (keyed.size() + 1) > index.size()) reindex(index.empty() ? MIN_INDEX : 2 * index.size());
      keyed.push_back(Keyed{static_cast<uint64_t>(key), static_cast<uint64_t>(key >> 64), Slot()});
      place(key, keyed.size());
      return keyed.back().slot;
    }

    // Drops the entries older than `max_age` at `round`, as the cache's `evict` describes.
    void evict(uint32_t round, size_t max_age, Dropped* dropped) {
      if (keyed.empty() || round - oldest <= max_age) return;
      uint32_t least = round;
      for (size_t k = 0; k < keyed.size();) {
        keyed[k].slot.keep_if(dropped, [&](const Entry& entry) {
          const uint32_t used = entry.used.load(std::memory_order_relaxed);
          if (round - used > max_age) return false;
          if (round - used > round - least) least = used;
          return true;
        });
        if (keyed[k].slot.size() > 0) {
          k++;
          continue;
        }
        erase_at(k);
      }
      oldest = least;
      if (keyed.empty()) {
        // An emptied shard gives its memory back.
        std::vector<Keyed>().swap(keyed);
        std::vector<uint64_t>().swap(index);
        return;
      }
      // A shrunken shard gives back most of its index.
      if (index.size() > MIN_INDEX && 8 * keyed.size() < index.size()) {
        size_t capacity = MIN_INDEX;
        while (capacity < 2 * keyed.size()) capacity *= 2;
        reindex(capacity);
      }
    }

    // Removes the key at position `k`, which has no entries left: the last key takes its place.
    void erase_at(size_t k) {
      Keyed& at = keyed[k];
      unplace(at.key(), k + 1);
      const size_t last = keyed.size() - 1;
      if (k != last) {
        at = std::move(keyed[last]);
        replace(at.key(), last + 1, k + 1);
      }
      keyed.pop_back();
    }

    // Puts a position (plus one) at the first free place of the key's probe sequence.
    void place(u128 key, size_t at) {
      const size_t mask = index.size() - 1;
      size_t i = home(key);
      while (index[i] != 0) i = (i + 1) & mask;
      index[i] = tag(key) | at;
    }

    // The place holding position `at` in the key's probe sequence.
    size_t place_of(u128 key, size_t at) const {
      const size_t mask = index.size() - 1;
      size_t i = home(key);
      while ((index[i] & POSITION_BITS) != at) i = (i + 1) & mask;
      return i;
    }

    void replace(u128 key, size_t from, size_t to) { index[place_of(key, from)] = tag(key) | to; }

    // Frees the key's place, moving back the later places of its cluster that may sit there, so
    // that every probe sequence stays unbroken.
    void unplace(u128 key, size_t at) {
      const size_t mask = index.size() - 1;
      size_t hole = place_of(key, at);
      for (size_t i = (hole + 1) & mask; index[i] != 0; i = (i + 1) & mask) {
        const size_t wanted = home(keyed[(index[i] & POSITION_BITS) - 1].key());
        if (((i - wanted) & mask) < ((i - hole) & mask)) continue;
        index[hole] = index[i];
        hole = i;
      }
      index[hole] = 0;
    }

    // `capacity` is a power of two.
    void reindex(size_t capacity) {
      index.assign(capacity, 0);
      shift = 64 - std::countr_zero(capacity);
      for (size_t i = 0; i < keyed.size(); i++) place(keyed[i].key(), i + 1);
    }
  };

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
