// Recorder: the calls one memoised run (or one layout iteration) made on one tracked input, each
// with the hash of its first answer.
//
// One record per distinct call hash, in first-recording order. Any thread may record at once: a
// one-byte spin lock guards each push and is never held while the input answers a call. A
// recorder points at its caller's (the enclosing memoised run or loop iteration), which must
// outlive it; a new record climbs the chain until a level already holds it, so every enclosing
// run depends on what its inner runs asked. A recorder is neither copied nor moved.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "runel/utils/hash.h"
#include "runel/utils/spin_pause.h"

namespace runel::memo {

// A lock of one byte for short critical sections that never block on anything else.
class SpinLock {
 public:
  void lock() {
    while (m_flag.exchange(1, std::memory_order_acquire) != 0) {
      while (m_flag.load(std::memory_order_relaxed) != 0) spin_pause();
    }
  }
  void unlock() { m_flag.store(0, std::memory_order_release); }

 private:
  std::atomic<uint8_t> m_flag{0};
};

// One recorded call: what was asked, its hash (the kind as a word, then the arguments) and the
// hash of the answer it got.
template <class Call>
struct Record {
  Call call;
  u128 call_hash;
  u128 answer;
};

template <class Call>
class Recorder {
 public:
  explicit Recorder(Recorder* parent = nullptr) : m_parent(parent) {}
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  Recorder* parent() const { return m_parent; }

  // Keeps the call here and in every enclosing recorder that does not hold it yet.
  void record(const Call& call, u128 call_hash, u128 answer) {
    for (Recorder* level = this; level != nullptr; level = level->m_parent) {
      if (!level->push(call, call_hash, answer)) return;
    }
  }

  // Keeps each record as `record` of each in turn would: a memo hit hands on all of its entry's
  // records at once, and each level takes its lock once for all of them instead of once a record
  // (other threads of the iteration record into the same levels).
  void record_all(std::span<const Record<Call>> records) {
    // A chunk at a time, so that the positions of those new at a level fit on the stack.
    constexpr size_t kChunk = 64;
    for (size_t start = 0; start < records.size(); start += kChunk) {
      std::array<uint32_t, kChunk> fresh;
      size_t count = std::min(kChunk, records.size() - start);
      for (size_t k = 0; k < count; k++) fresh[k] = static_cast<uint32_t>(start + k);
      for (Recorder* level = this; level != nullptr && count > 0; level = level->m_parent) {
        count = level->push_all(records, fresh.data(), count);
      }
    }
  }

  // The records so far, in first-recording order; a copy, taken under the lock.
  std::vector<Record<Call>> snapshot() const {
    m_lock.lock();
    std::vector<Record<Call>> out = m_records;
    m_lock.unlock();
    return out;
  }
  // The records, read without the lock: only once nothing records here any more, as after the
  // layout iteration that made them, when several threads may read them at once.
  std::span<const Record<Call>> settled() const { return m_records; }
  // Whether `each` holds for every record so far, asked in first-recording order under the lock
  // and no further than the first that fails: a check of many records without copying them.
  // `each` must not record here.
  template <class Each>
  bool all_of(Each&& each) const {
    m_lock.lock();
    bool all = true;
    for (const Record<Call>& record : m_records) {
      if (!each(record)) {
        all = false;
        break;
      }
    }
    m_lock.unlock();
    return all;
  }
  // The records, leaving this recorder empty; only when no other thread records any more.
  std::vector<Record<Call>> take() {
    std::vector<uint32_t>().swap(m_index);
    return std::move(m_records);
  }
  size_t size() const { return m_records.size(); }

 private:
  // A scan is cheaper than the index for the few calls most runs make.
  static constexpr size_t SCAN_LIMIT = 16;

  // False when this level already holds the call.
  bool push(const Call& call, u128 call_hash, u128 answer) {
    m_lock.lock();
    const bool fresh = push_locked(call, call_hash, answer);
    m_lock.unlock();
    return fresh;
  }

  // Keeps those of the records at `picked` that this level does not hold yet, in order, and
  // leaves only their positions there; answers how many.
  size_t push_all(std::span<const Record<Call>> records, uint32_t* picked, size_t count) {
    m_lock.lock();
    // Grown as `push_back` grows it, not to the exact size: a level takes many hits' records.
    if (const size_t need = m_records.size() + count; need > m_records.capacity()) {
      m_records.reserve(std::max(need, 2 * m_records.capacity()));
    }
    size_t kept = 0;
    for (size_t k = 0; k < count; k++) {
      const Record<Call>& record = records[picked[k]];
      if (push_locked(record.call, record.call_hash, record.answer)) picked[kept++] = picked[k];
    }
    m_lock.unlock();
    return kept;
  }

  // `push` under the lock.
  [[gnu::always_inline]] bool push_locked(const Call& call, u128 call_hash, u128 answer) {
    bool fresh = true;
    if (m_records.size() < SCAN_LIMIT) {
      for (const Record<Call>& record : m_records) {
        if (record.call_hash == call_hash) {
          fresh = false;
          break;
        }
      }
      if (fresh) m_records.push_back(Record<Call>{call, call_hash, answer});
    } else {
      if (2 * (m_records.size() + 1) > m_index.size()) reindex();
      const size_t mask = m_index.size() - 1;
      size_t i = home(call_hash);
      for (; m_index[i] != 0; i = (i + 1) & mask) {
        if (m_records[m_index[i] - 1].call_hash == call_hash) {
          fresh = false;
          break;
        }
      }
      if (fresh) {
        m_records.push_back(Record<Call>{call, call_hash, answer});
        m_index[i] = static_cast<uint32_t>(m_records.size());
      }
    }
    return fresh;
  }

  size_t home(u128 call_hash) const {
    const uint64_t folded = static_cast<uint64_t>(call_hash) ^ static_cast<uint64_t>(call_hash >> 64);
    return static_cast<size_t>((folded * 0x9E3779B97F4A7C15ULL) >> m_shift);
  }

  // Doubles the index (at least 64 places) and places every record again.
  void reindex() {
    size_t capacity = m_index.empty() ? 4 * SCAN_LIMIT : 2 * m_index.size();
    m_index.assign(capacity, 0);
    m_shift = 64 - std::countr_zero(capacity);
    const size_t mask = capacity - 1;
    for (size_t at = 0; at < m_records.size(); at++) {
      size_t i = home(m_records[at].call_hash);
      while (m_index[i] != 0) i = (i + 1) & mask;
      m_index[i] = static_cast<uint32_t>(at + 1);
    }
  }

  Recorder* m_parent;
  mutable SpinLock m_lock;
  std::vector<Record<Call>> m_records;
  // Open addressing over `m_records`, at most half full: a place holds 0 when free, else a record's
  // position plus one. Made only past the scan limit: most recorders never need it.
  std::vector<uint32_t> m_index;
  int m_shift = 64;
};

// One tracked input of a call: the untracked interface (null when the caller has none) and the
// caller's recorder for it (null when no enclosing run or iteration records it).
template <class Track>
struct Input {
  const typename Track::Base* base = nullptr;
  Recorder<typename Track::Call>* parent = nullptr;
};

}  // namespace runel::memo
