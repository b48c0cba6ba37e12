// Store: a process-wide cache of values by key that its owner looks up and fills itself, beside the
// memo caches (shaping plans, kept pages, run digests) and aged and freed by `memo::evict` as they
// are. It owns the map, its locks and its eviction; the owner decides what a key is, when a found
// value is still good and when to count a hit.
//
// The keys are cut into shards, each a map under a shared mutex: lookups (`read`) share the lock,
// additions (`write`) take it alone. With one shard the caller passes no shard word; with more,
// it passes a well-mixed word of the key, whose top bits pick the shard. A value is reached only
// through a `Reader` or `Writer`, which holds its shard's lock for as long as it lives, so a value
// found is only read while it does; what an addition replaces or pushes out is destroyed once the
// lock is released.
//
// Each entry carries the eviction round of its last use (`use`), for `memo::evict`, and the
// store's generation of its addition or last `mark`, for the owner's own sweeps (`turn`). Under
// `Aging::Rounds` an entry goes once it is older than the rounds an eviction keeps; under
// `Aging::Emptied` only `evict(0)` (and the owner's sweeps and budgets) drop it. A budget of
// entries or bytes per shard drops a shard's oldest additions first, never its newest.
//
// Declarations only: the bodies are in `store_impl.h`, which the sources that make a store include.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "runel/memo/cache_base.h"
#include "runel/memo/entry_age.h"
#include "runel/utils/hash.h"

namespace runel::memo {

enum class Aging : uint8_t {
  // Dropped once unused for more rounds than an eviction keeps.
  Rounds,
  // Kept through every round but `evict(0)`.
  Emptied,
};

// A standard map's hash of a 128-bit key: the halves folded and mixed.
struct WordsHash {
  size_t operator()(u128 key) const noexcept {
    return static_cast<size_t>((static_cast<uint64_t>(key) ^ static_cast<uint64_t>(key >> 64)) * 0x9E3779B97F4A7C15ULL);
  }
};

// What a store keeps under a key: the value and its stamps. A store's map has these as its mapped
// type (`std::unordered_map<Key, Held<Value>>`, `absl::flat_hash_map<Key, Held<Value>>`).
template <class V>
class Held {
 public:
  using Value = V;

  template <class... Args>
  explicit Held(std::in_place_t, Args&&... args) : value(std::forward<Args>(args)...) {}
  // Moved only under the shard's exclusive lock (a flat map growing), stamps and all.
  Held(Held&& other) noexcept
      : value(std::move(other.value)), m_age(other.m_age), m_met(other.met()), m_order(other.m_order) {}
  Held& operator=(Held&& other) noexcept {
    value = std::move(other.value);
    m_age = other.m_age;
    m_met.store(other.met(), std::memory_order_relaxed);
    m_order = other.m_order;
    return *this;
  }

  V value;

 private:
  template <class Map, size_t kShards>
  friend class Store;

  uint32_t met() const { return m_met.load(std::memory_order_relaxed); }

  EntryAge m_age;
  // The store's generation at the addition or the last `mark`.
  mutable std::atomic<uint32_t> m_met{0};
  // The shard's additions before this one, for its budget.
  uint64_t m_order = 0;
};

template <class Map, size_t kShards = 1>
class Store final : public CacheBase {
  static_assert(kShards >= 1 && (kShards & (kShards - 1)) == 0, "a power of two, picked by top bits");

 public:
  using Key = typename Map::key_type;
  using Entry = typename Map::mapped_type;
  using Value = typename Entry::Value;

  struct Options {
    Aging aging = Aging::Rounds;
    // Per shard; 0 for none.
    size_t max_entries = 0;
    uint64_t max_bytes = 0;
    // A value's bytes for `max_bytes`, the same every time it is asked.
    uint64_t (*bytes)(const Value&) = nullptr;
  };

 private:
  struct alignas(64) Shard {
    mutable std::shared_mutex mutex;
    Map entries;
    // No entry was used before this round (a lower bound: uses only raise it, and additions come
    // no earlier than the last walk): a round costs nothing until some entry may be too old.
    uint32_t oldest = 0;
    uint64_t bytes = 0;
    uint64_t additions = 0;
  };

 public:
  // A shard under its shared lock, until destroyed.
  class Reader {
   public:
    // The key's entry, or null; neither used nor counted.
    template <class K>
    const Entry* find(const K& key) const;
    // Asks the map to bring the key's place in, where it can: for a caller that looks many keys up.
    template <class K>
    void prefetch(const K& key) const;
    // Calls `visit(key, entry)` with every entry of the shard.
    template <class Visit>
    void each(Visit&& visit) const;
    // The entry counts as used this round, or as met this generation; any thread, under this lock.
    void use(const Entry& entry) const { entry.m_age.touch(); }
    void mark(const Entry& entry) const;
    // Whether this generation added or marked the entry.
    bool current(const Entry& entry) const;

   private:
    friend class Store;
    Reader(const Store& store, const Shard& shard) : m_store(&store), m_shard(&shard), m_lock(shard.mutex) {}
    const Store* m_store;
    const Shard* m_shard;
    std::shared_lock<std::shared_mutex> m_lock;
  };

  // A shard under its exclusive lock, until destroyed; what it replaced or pushed out goes after.
  class Writer {
   public:
    template <class K>
    Entry* find(const K& key);
    // The key's entry, added from `args` when it has none (then also used and met); whether added.
    template <class K, class... Args>
    std::pair<Entry*, bool> emplace(K&& key, Args&&... args);
    // The key's entry made from `args`, in place of any before it, which counts as a new addition.
    template <class K, class... Args>
    Entry* assign(K&& key, Args&&... args);
    void use(const Entry& entry) const { entry.m_age.touch(); }
    void mark(const Entry& entry) const;

    Writer(Writer&&) = default;
    ~Writer();

   private:
    friend class Store;
    Writer(Store& store, Shard& shard) : m_store(&store), m_shard(&shard), m_lock(shard.mutex) {}
    // Drops the oldest additions while the shard is over its budget, keeping the newest.
    void enforce_budget();

    Store* m_store;
    Shard* m_shard;
    // Before the lock, so that it is destroyed after the lock is released.
    std::vector<typename Map::node_type> m_gone_nodes;
    std::vector<Value> m_gone_values;
    std::unique_lock<std::shared_mutex> m_lock;
  };

  explicit Store(std::string_view name);
  Store(std::string_view name, Options options);

  // The shard of `word` (ignored with one shard), under its lock.
  Reader read(uint64_t word = 0) const { return Reader(*this, shard_of(word)); }
  Writer write(uint64_t word = 0) { return Writer(*this, shard_of(word)); }

  // Counted by the owner, who knows when a found value serves.
  void hit() { count_hit(); }
  void miss() { count_miss(); }

  // Starts a new generation and drops the entries that none of the last `kept` generations added
  // or marked, into `dropped` when given (else at once).
  void turn(uint32_t kept, Dropped* dropped);

  size_t size() const override;
  void evict(size_t max_age) override;
  void evict_into(size_t max_age, Dropped& dropped) override;

 private:
  const Shard& shard_of(uint64_t word) const { return m_shards[kShards == 1 ? 0 : word >> kShift]; }
  Shard& shard_of(uint64_t word) { return m_shards[kShards == 1 ? 0 : word >> kShift]; }
  uint64_t bytes_of(const Value& value) const { return m_options.bytes ? m_options.bytes(value) : 0; }
  // Moves the entries `drop` picks out of the shard, into `dropped` when given.
  template <class Drop>
  void drop_if(Shard& shard, Dropped* dropped, Drop&& drop);

  static constexpr int kShift = kShards == 1 ? 0 : 64 - __builtin_ctzll(kShards);

  Options m_options;
  std::atomic<uint32_t> m_generation{0};
  std::array<Shard, kShards> m_shards;
};

}  // namespace runel::memo
