// Recorder: the calls one memoised run (or one layout iteration) made on one tracked input, each
// with the hash of its first answer.
//
// One record per distinct call hash, in first-recording order. Any thread may record at once: a
// one-byte spin lock guards each push and is never held while the input answers a call. A
// recorder points at its caller's (the enclosing memoised run or loop iteration), which must
// outlive it; a new record climbs the chain until a level already holds it, so every enclosing
// run depends on what its inner runs asked. A recorder is neither copied nor moved.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "runel/utils/hash.h"

namespace runel::memo {

// A lock of one byte for short critical sections that never block on anything else.
class SpinLock {
 public:
  void lock() {
    while (m_flag.exchange(1, std::memory_order_acquire) != 0) {
      while (m_flag.load(std::memory_order_relaxed) != 0) {
      }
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

  // The records so far, in first-recording order; a copy, taken under the lock.
  std::vector<Record<Call>> snapshot() const {
    m_lock.lock();
    std::vector<Record<Call>> out = m_records;
    m_lock.unlock();
    return out;
  }
  // The records, leaving this recorder empty; only when no other thread records any more.
  std::vector<Record<Call>> take() {
    m_index.reset();
    return std::move(m_records);
  }
  size_t size() const { return m_records.size(); }

 private:
  // A scan is cheaper than the set for the few calls most runs make.
  static constexpr size_t SCAN_LIMIT = 16;

  struct KeyHash {
    size_t operator()(u128 key) const { return static_cast<size_t>(key); }
  };

  // False when this level already holds the call.
  bool push(const Call& call, u128 call_hash, u128 answer) {
    m_lock.lock();
    bool fresh;
    if (m_records.size() < SCAN_LIMIT) {
      fresh = true;
      for (const Record<Call>& record : m_records) {
        if (record.call_hash == call_hash) {
          fresh = false;
          break;
        }
      }
    } else {
      if (!m_index) {
        m_index = std::make_unique<std::unordered_set<u128, KeyHash>>();
        for (const Record<Call>& record : m_records) m_index->insert(record.call_hash);
      }
      fresh = m_index->insert(call_hash).second;
    }
    if (fresh) m_records.push_back(Record<Call>{call, call_hash, answer});
    m_lock.unlock();
    return fresh;
  }

  Recorder* m_parent;
  mutable SpinLock m_lock;
  std::vector<Record<Call>> m_records;
  // Made only past the scan limit: most recorders never need it, and an empty set still costs
  // its construction and clearing on every memoised run.
  std::unique_ptr<std::unordered_set<u128, KeyHash>> m_index;
};

// One tracked input of a call: the untracked interface (null when the caller has none) and the
// caller's recorder for it (null when no enclosing run or iteration records it).
template <class Track>
struct Input {
  const typename Track::Base* base = nullptr;
  Recorder<typename Track::Call>* parent = nullptr;
};

}  // namespace runel::memo
