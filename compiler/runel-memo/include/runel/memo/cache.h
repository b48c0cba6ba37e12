// Cache: the process-wide memo of one memoised function.
//
// A key (the 128-bit hash of the untracked arguments) maps to entries, several per key when one
// function answered differently under different tracked inputs. An entry holds the output, the
// calls its run made on each tracked input with their answer hashes, and an age; it is immutable
// and shared once inserted, only its age changes (atomically). A lookup copies the key's entries
// out under the reader lock and replays them with no lock held, newest first, each track's
// records in order against the untracked bases, stopping at the first answer that differs. A miss
// runs the body holding no lock, with fresh recorders parented to the caller's, and takes the
// writer lock only to insert; two racing misses may both run and both entries stay valid (a cache
// without tracks keeps the first and hands its output to both). So a
// body may call memoised functions, its own included, on any thread, without deadlock.
//
// A track describes one tracked input: `Call` (a recorded call), `Base` (the untracked
// interface) and `static u128 replay(const Base&, const Call&)`, the answer hash of the call
// asked again. Outputs are copied out on every hit, so they should be cheap to copy (shared
// handles). A 128-bit key collision counts as equality.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runel/memo/recorder.h"
#include "runel/utils/hash.h"

namespace runel::memo {

// Whether memoised functions consult and fill their caches; on by default. Switched off, every
// call runs its body and records straight into the caller's recorders.
bool enabled();
void set_enabled(bool on);

// Between compiles: every entry of every cache grows one older, and entries older than
// `max_age` are dropped; a hit makes an entry young again. `evict(0)` empties every cache.
void evict(size_t max_age);

// What every cache shares: its name, the hit and miss counters, and its place in the registry
// that `evict` walks. Caches are meant to be statics that live for the whole process.
class CacheBase {
 public:
  explicit CacheBase(std::string_view name);
  virtual ~CacheBase();
  CacheBase(const CacheBase&) = delete;
  CacheBase& operator=(const CacheBase&) = delete;

  std::string_view name() const { return m_name; }
  uint64_t hits() const { return m_hits.load(std::memory_order_relaxed); }
  uint64_t misses() const { return m_misses.load(std::memory_order_relaxed); }
  // The entries held, over all keys.
  virtual size_t size() const = 0;
  virtual void evict(size_t max_age) = 0;

 protected:
  void count_hit() { m_hits.fetch_add(1, std::memory_order_relaxed); }
  void count_miss() { m_misses.fetch_add(1, std::memory_order_relaxed); }

 private:
  std::string_view m_name;
  std::atomic<uint64_t> m_hits{0};
  std::atomic<uint64_t> m_misses{0};
};

template <class Out, class... Tracks>
class Cache final : public CacheBase {
 public:
  struct Entry {
    Out out;
    std::tuple<std::vector<Record<typename Tracks::Call>>...> records;
    mutable std::atomic<uint32_t> age{0};

    explicit Entry(Out out) : out(std::move(out)) {}
  };

  explicit Cache(std::string_view name) : CacheBase(name) {}

  // The output for `key` under the inputs: a valid entry's copy, else what `body` answers when
  // given one fresh recorder per track (`body(Recorder<Call>*...)`), which is then cached.
  template <class Body>
  Out call(u128 key, Input<Tracks>... inputs, Body&& body) {
    if (!enabled()) return body(inputs.parent...);
    Slot candidates;
    {
      std::shared_lock lock(m_mutex);
      auto found = m_map.find(key);
      if (found != m_map.end()) candidates = found->second;
    }
    for (size_t i = candidates.size(); i-- > 0;) {
      const Entry& entry = *candidates.at(i);
      if (!valid(entry, std::index_sequence_for<Tracks...>{}, inputs...)) continue;
      entry.age.store(0, std::memory_order_relaxed);
      forward(entry, std::index_sequence_for<Tracks...>{}, inputs...);
      count_hit();
      return entry.out;
    }
    count_miss();
    return run(key, std::index_sequence_for<Tracks...>{}, inputs..., body);
  }

  size_t size() const override {
    std::shared_lock lock(m_mutex);
    size_t total = 0;
    for (const auto& [key, slot] : m_map) total += slot.size();
    return total;
  }

  void evict(size_t max_age) override {
    std::unique_lock lock(m_mutex);
    for (auto it = m_map.begin(); it != m_map.end();) {
      Slot kept;
      for (size_t i = 0; i < it->second.size(); i++) {
        const std::shared_ptr<const Entry>& entry = it->second.at(i);
        if (entry->age.fetch_add(1, std::memory_order_relaxed) + 1 <= max_age) kept.push(entry);
      }
      if (kept.size() == 0) {
        it = m_map.erase(it);
      } else {
        it->second = std::move(kept);
        ++it;
      }
    }
  }

 private:
  struct KeyHash {
    size_t operator()(u128 key) const { return static_cast<size_t>(key) ^ static_cast<size_t>(key >> 64); }
  };

  // A key's entries, oldest first; most keys have one, which needs no list of its own.
  class Slot {
   public:
    size_t size() const { return m_first ? 1 + m_more.size() : 0; }
    const std::shared_ptr<const Entry>& at(size_t i) const { return i == 0 ? m_first : m_more[i - 1]; }
    void push(std::shared_ptr<const Entry> entry) {
      if (!m_first) {
        m_first = std::move(entry);
      } else {
        m_more.push_back(std::move(entry));
      }
    }

   private:
    std::shared_ptr<const Entry> m_first;
    std::vector<std::shared_ptr<const Entry>> m_more;
  };

  template <class Track>
  static bool replays(const std::vector<Record<typename Track::Call>>& records, const Input<Track>& input) {
    if (records.empty()) return true;
    if (input.base == nullptr) return false;
    for (const Record<typename Track::Call>& record : records) {
      if (Track::replay(*input.base, record.call) != record.answer) return false;
    }
    return true;
  }

  template <size_t... I>
  static bool valid(const Entry& entry, std::index_sequence<I...>, const Input<Tracks>&... inputs) {
    return (replays<Tracks>(std::get<I>(entry.records), inputs) && ...);
  }

  // A hit's records become the caller's, as if the body had run again.
  template <size_t... I>
  static void forward(const Entry& entry, std::index_sequence<I...>, const Input<Tracks>&... inputs) {
    // Unused by caches without tracks.
    [[maybe_unused]] auto push = [](const auto& records, auto* parent) {
      if (parent == nullptr) return;
      for (const auto& record : records) parent->record(record.call, record.call_hash, record.answer);
    };
    (push(std::get<I>(entry.records), inputs.parent), ...);
  }

  template <size_t... I, class Body>
  Out run(u128 key, std::index_sequence<I...>, const Input<Tracks>&... inputs, Body& body) {
    [[maybe_unused]] std::tuple<Recorder<typename Tracks::Call>...> recorders(inputs.parent...);
    Out out = body(&std::get<I>(recorders)...);
    auto entry = std::make_shared<Entry>(out);
    ((std::get<I>(entry->records) = std::get<I>(recorders).take()), ...);
    std::unique_lock lock(m_mutex);
    Slot& slot = m_map[key];
    // Without tracks every entry answers every caller: racing builders share the first one's output.
    if constexpr (sizeof...(Tracks) == 0) {
      if (slot.size() > 0) return slot.at(0)->out;
    }
    slot.push(std::move(entry));
    return out;
  }

  mutable std::shared_mutex m_mutex;
  std::unordered_map<u128, Slot, KeyHash> m_map;
};

}  // namespace runel::memo
