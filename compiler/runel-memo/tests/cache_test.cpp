#include "runel/memo/cache.h"

#include <gtest/gtest.h>

#include "runel/memo/release.h"
#include "runel/memo/store_impl.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string_view>
#include <thread>

namespace cache_test {

using runel::u128;
using runel::memo::Cache;
using runel::memo::Input;
using runel::memo::Recorder;

// A tracked input: a table of cells whose reads are recorded.
struct Table {
  std::map<int, int> cells;
  // Reads so far, replays included.
  mutable int reads = 0;
  int read(int key) const {
    ++reads;
    auto found = cells.find(key);
    return found == cells.end() ? -1 : found->second;
  }
};

struct TableTrack {
  using Call = int;
  using Base = Table;
  static u128 replay(const Table& table, const int& key) { return static_cast<u128>(table.read(key)) + 7; }
};

// What a memoised body sees: the table and the recorder of its run.
int tracked_read(const Table& table, Recorder<int>* recorder, int key) {
  int value = table.read(key);
  if (recorder != nullptr) recorder->record(key, static_cast<u128>(key), static_cast<u128>(value) + 7);
  return value;
}

using SumCache = Cache<int, TableTrack>;

int memo_sum(SumCache& cache, const Table& table, Recorder<int>* parent, int first, int count, int* runs) {
  return cache.call(static_cast<u128>(first) << 32 | static_cast<u128>(count), Input<TableTrack>{&table, parent},
                    [&](Recorder<int>* recorder) {
                      ++*runs;
                      int sum = 0;
                      for (int i = 0; i < count; i++) sum += tracked_read(table, recorder, first + i);
                      return sum;
                    });
}

TEST(MemoCache, HitsWhileTheRecordedReadsAgreeAndCountsBoth) {
  SumCache cache("test sum");
  Table table{{{1, 10}, {2, 20}, {3, 30}}};
  int runs = 0;
  EXPECT_EQ(memo_sum(cache, table, nullptr, 1, 2, &runs), 30);
  EXPECT_EQ(memo_sum(cache, table, nullptr, 1, 2, &runs), 30);
  EXPECT_EQ(runs, 1);
  table.cells[3] = 31;  // not read by the cached run
  EXPECT_EQ(memo_sum(cache, table, nullptr, 1, 2, &runs), 30);
  EXPECT_EQ(runs, 1);
  table.cells[2] = 21;
  EXPECT_EQ(memo_sum(cache, table, nullptr, 1, 2, &runs), 31);
  EXPECT_EQ(runs, 2);
  // Both answers stay cached: the old table's is found again.
  table.cells[2] = 20;
  EXPECT_EQ(memo_sum(cache, table, nullptr, 1, 2, &runs), 30);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(cache.hits(), 3u);
  EXPECT_EQ(cache.misses(), 2u);
  EXPECT_EQ(cache.size(), 2u);
}

// One element laid out at many places: a key's entries all ask the same first call and differ in
// its answer. A lookup asks that call once, then replays only the entry whose answer agrees, so a
// key with many entries costs no more than one with a few.
TEST(MemoCache, EntriesSharingTheirFirstCallAreToldApartByOneReplay) {
  SumCache cache("test shared head");
  Table table{{{1, 0}, {2, 20}}};
  int runs = 0;
  for (int value = 0; value < 200; ++value) {
    table.cells[1] = value;
    EXPECT_EQ(memo_sum(cache, table, nullptr, 1, 2, &runs), value + 20);
  }
  ASSERT_EQ(cache.size(), 200u);
  for (int value : {0, 50, 199}) {
    SCOPED_TRACE(value);
    table.cells[1] = value;
    table.reads = 0;
    EXPECT_EQ(memo_sum(cache, table, nullptr, 1, 2, &runs), value + 20);
    // The first cell once for every entry, the second for the one that matched.
    EXPECT_EQ(table.reads, 2);
  }
  // Entries that agree on the first call are still told apart by the next.
  table.cells[1] = 50;
  table.cells[2] = 21;
  EXPECT_EQ(memo_sum(cache, table, nullptr, 1, 2, &runs), 71);
  table.cells[2] = 20;
  EXPECT_EQ(memo_sum(cache, table, nullptr, 1, 2, &runs), 70);
  EXPECT_EQ(runs, 201);
}

// The same with two tracked tables, where every entry reads the first alike and the entries
// differ on the second: the key's entries are sifted by the track they differ on, and each lookup
// still finds its own entry, replaying no other.
TEST(MemoCache, EntriesDifferingOnALaterTrackAreToldApartByOneReplay) {
  Cache<int, TableTrack, TableTrack> cache("test later head");
  Table fixed{{{1, 5}}};
  Table varying{{{2, 0}}};
  int runs = 0;
  auto sum = [&] {
    return cache.call(1, Input<TableTrack>{&fixed, nullptr}, Input<TableTrack>{&varying, nullptr},
                      [&](Recorder<int>* a, Recorder<int>* b) {
                        ++runs;
                        return tracked_read(fixed, a, 1) + tracked_read(varying, b, 2);
                      });
  };
  for (int value = 0; value < 100; ++value) {
    varying.cells[2] = value;
    EXPECT_EQ(sum(), value + 5);
  }
  ASSERT_EQ(cache.size(), 100u);
  for (int value : {0, 42, 99}) {
    SCOPED_TRACE(value);
    varying.cells[2] = value;
    fixed.reads = 0;
    EXPECT_EQ(sum(), value + 5);
    // The newest entry's reads, then the matching entry's: no other entry is replayed.
    EXPECT_LE(fixed.reads, 2);
  }
  EXPECT_EQ(runs, 100);
}

TEST(MemoCache, HitsAndMissesLeaveTheirRecordsWithTheCaller) {
  SumCache cache("test sum records");
  Table table{{{1, 10}, {2, 20}}};
  int runs = 0;
  Recorder<int> first;
  memo_sum(cache, table, &first, 1, 2, &runs);
  Recorder<int> second;
  memo_sum(cache, table, &second, 1, 2, &runs);
  EXPECT_EQ(runs, 1);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second.snapshot()[0].call, 1);
  EXPECT_EQ(second.snapshot()[1].call, 2);
  EXPECT_EQ(first.size(), 2u);
}

TEST(MemoCache, NestedRunsRecordIntoEveryEnclosingLevel) {
  SumCache inner_cache("test inner");
  Cache<int, TableTrack> outer_cache("test outer");
  Table table{{{1, 1}, {2, 2}, {5, 5}}};
  int inner_runs = 0, outer_runs = 0;
  auto outer = [&] {
    return outer_cache.call(1, Input<TableTrack>{&table, nullptr}, [&](Recorder<int>* recorder) {
      ++outer_runs;
      return memo_sum(inner_cache, table, recorder, 1, 2, &inner_runs) + tracked_read(table, recorder, 5);
    });
  };
  EXPECT_EQ(outer(), 8);
  table.cells[2] = 3;  // read only by the inner run, yet the outer entry depends on it
  EXPECT_EQ(outer(), 9);
  EXPECT_EQ(outer_runs, 2);
  EXPECT_EQ(inner_runs, 2);
}

TEST(MemoCache, RecursiveBodiesCallTheirOwnCache) {
  Cache<int, TableTrack> cache("test recursion");
  Table table;
  std::function<int(int)> fib = [&](int n) -> int {
    return cache.call(static_cast<u128>(n), Input<TableTrack>{&table, nullptr},
                      [&](Recorder<int>*) { return n < 2 ? n : fib(n - 1) + fib(n - 2); });
  };
  EXPECT_EQ(fib(40), 102334155);
  EXPECT_EQ(cache.misses(), 41u);
}

TEST(MemoCache, EvictionDropsEntriesUnusedForLongerThanTheMaximumAge) {
  SumCache cache("test eviction");
  Table table{{{1, 1}}};
  int runs = 0;
  memo_sum(cache, table, nullptr, 1, 1, &runs);  // used in compile 1
  for (int round = 1; round <= 3; round++) {
    runel::memo::evict(3);
    EXPECT_EQ(cache.size(), 1u) << "after eviction " << round;
  }
  runel::memo::evict(3);
  EXPECT_EQ(cache.size(), 0u);

  memo_sum(cache, table, nullptr, 1, 1, &runs);
  runel::memo::evict(3);
  runel::memo::evict(3);
  memo_sum(cache, table, nullptr, 1, 1, &runs);  // a hit makes it young again
  runel::memo::evict(3);
  runel::memo::evict(3);
  runel::memo::evict(3);
  EXPECT_EQ(cache.size(), 1u);
  runel::memo::evict(0);
  EXPECT_EQ(cache.size(), 0u);
}

// Entries used in different rounds age apart: a round that drops nothing must still count for
// every entry, and a key keeps its newer entry when its older one goes.
TEST(MemoCache, EvictionAgesEachEntryFromItsOwnLastUse) {
  SumCache cache("test staggered eviction");
  Table table{{{1, 1}, {2, 2}}};
  int runs = 0;
  memo_sum(cache, table, nullptr, 1, 1, &runs);  // A, round 0
  runel::memo::evict(2);
  memo_sum(cache, table, nullptr, 2, 1, &runs);  // B, round 1
  runel::memo::evict(2);
  table.cells[1] = 10;
  memo_sum(cache, table, nullptr, 1, 1, &runs);  // A', a second entry under A's key, round 2
  EXPECT_EQ(cache.size(), 3u);
  // A goes at round 3, B at 4; A' is used again at 4 and goes at 7.
  const size_t sizes[] = {2, 1, 0};
  for (size_t expected : sizes) {
    runel::memo::evict(2);
    EXPECT_EQ(cache.size(), expected);
    if (expected == 1) {
      // The survivor under A's key is A', still a hit.
      EXPECT_EQ(memo_sum(cache, table, nullptr, 1, 1, &runs), 10);
      EXPECT_EQ(runs, 3);
      runel::memo::evict(2);
      runel::memo::evict(2);
      EXPECT_EQ(cache.size(), 1u);
    }
  }
  table.cells[1] = 1;
  EXPECT_EQ(memo_sum(cache, table, nullptr, 1, 1, &runs), 1);
  EXPECT_EQ(runs, 4);
}

// A one-shot compile: a miss drops its key's entries that this round has not used, and leaves
// those of this round (one element at two places) and every other key alone. Switched off, the
// old answers stay.
TEST(MemoCache, DroppingStaleEntriesOnMissKeepsThoseOfThisRound) {
  SumCache cache("test drop stale");
  Table table{{{1, 1}, {2, 2}, {5, 5}}};
  int runs = 0;
  memo_sum(cache, table, nullptr, 1, 1, &runs);  // A
  table.cells[1] = 10;
  memo_sum(cache, table, nullptr, 1, 1, &runs);  // A', the same key
  memo_sum(cache, table, nullptr, 5, 1, &runs);  // B, another key
  runel::memo::evict(3);
  ASSERT_EQ(cache.size(), 3u);

  runel::memo::set_drops_stale(true);
  table.cells[1] = 100;
  EXPECT_EQ(memo_sum(cache, table, nullptr, 1, 1, &runs), 100);  // A and A' go
  EXPECT_EQ(cache.size(), 2u);
  table.cells[1] = 200;
  EXPECT_EQ(memo_sum(cache, table, nullptr, 1, 1, &runs), 200);  // this round's entry stays
  EXPECT_EQ(cache.size(), 3u);
  table.cells[1] = 100;
  EXPECT_EQ(memo_sum(cache, table, nullptr, 1, 1, &runs), 100);
  EXPECT_EQ(runs, 5);
  // A key whose only entry goes and comes back keeps working after the index moved keys.
  runel::memo::evict(3);
  table.cells[5] = 50;
  EXPECT_EQ(memo_sum(cache, table, nullptr, 5, 1, &runs), 50);
  EXPECT_EQ(memo_sum(cache, table, nullptr, 5, 1, &runs), 50);
  EXPECT_EQ(runs, 6);
  EXPECT_EQ(memo_sum(cache, table, nullptr, 1, 1, &runs), 100);
  EXPECT_EQ(runs, 6);
  runel::memo::set_drops_stale(false);

  runel::memo::evict(3);
  table.cells[1] = 7;
  memo_sum(cache, table, nullptr, 1, 1, &runs);
  table.cells[1] = 100;
  EXPECT_EQ(memo_sum(cache, table, nullptr, 1, 1, &runs), 100);
  EXPECT_EQ(runs, 7);
  runel::memo::evict(0);
}

TEST(MemoCache, DroppingWhatAskedATrackKeepsEntriesThatNeverAskedIt) {
  Cache<int, TableTrack, TableTrack> cache("test drop asking");
  Table fixed{{{1, 5}}};
  Table varying{{{2, 0}}};
  int runs = 0;
  // Key 1 reads both tables, key 2 only the fixed one, key 3 the varying one or, once the flag
  // is off, nothing: its key then holds one entry of each kind.
  bool read_varying = true;
  auto call = [&](u128 key) {
    return cache.call(key, Input<TableTrack>{&fixed, nullptr}, Input<TableTrack>{&varying, nullptr},
                      [&](Recorder<int>* a, Recorder<int>* b) {
                        ++runs;
                        if (key == 1) return tracked_read(fixed, a, 1) + tracked_read(varying, b, 2);
                        if (key == 2) return tracked_read(fixed, a, 1);
                        return read_varying ? tracked_read(varying, b, 2) : 3;
                      });
  };
  for (u128 key : {1, 2, 3}) call(key);
  read_varying = false;
  varying.cells[2] = 1;
  call(3);
  ASSERT_EQ(cache.size(), 4u);
  ASSERT_EQ(runs, 4);

  runel::memo::Dropped dropped;
  runel::memo::drop_asking_named_into("test drop asking", 2, dropped);  // no such track
  runel::memo::drop_asking_named_into("another cache", 1, dropped);
  EXPECT_TRUE(dropped.empty());
  EXPECT_EQ(cache.size(), 4u);

  runel::memo::drop_asking_named_into("test drop asking", 1, dropped);
  EXPECT_EQ(dropped.size(), 2u);
  EXPECT_EQ(cache.size(), 2u);
  // What never asked the varying table still answers; what asked it runs again.
  varying.cells[2] = 0;
  read_varying = true;
  EXPECT_EQ(call(2), 5);
  EXPECT_EQ(runs, 4);
  EXPECT_EQ(call(1), 5);
  EXPECT_EQ(runs, 5);
  read_varying = false;
  EXPECT_EQ(call(3), 3);
  EXPECT_EQ(runs, 5);
  // Fixed's track is the first: key 2 and the new entry of key 1 asked it.
  runel::memo::drop_asking_named_into("test drop asking", 0, dropped);
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(call(3), 3);
  EXPECT_EQ(runs, 5);
  runel::memo::evict(0);
}

// Counts its destructions, to see where and when an evicted output goes.
struct Probe {
  explicit Probe(std::atomic<int>* destroyed) : destroyed(destroyed) {}
  Probe(const Probe&) = delete;
  ~Probe() { destroyed->fetch_add(1); }
  std::atomic<int>* destroyed;
};

using ProbeCache = Cache<std::shared_ptr<const Probe>, TableTrack>;

// The entry under `key`: a probe counting into `destroyed`, made on a miss after reading cell 1.
void make_probe(ProbeCache& cache, const Table& table, std::atomic<int>& destroyed, int key) {
  cache.call(static_cast<u128>(key), Input<TableTrack>{&table, nullptr}, [&](Recorder<int>* recorder) {
    tracked_read(table, recorder, 1);
    return std::make_shared<const Probe>(&destroyed);
  });
}

// A cache of probes over one table, its entries counted as they are destroyed.
struct Probes {
  explicit Probes(std::string_view name) : cache(name) {}
  // The entry under `key`, made on a miss.
  void lay_out(int key) { make_probe(cache, table, destroyed, key); }

  ProbeCache cache;
  Table table{{{1, 1}}};
  std::atomic<int> destroyed{0};
};

// A store of probes by number, aged by the rounds.
class AgedMap {
 public:
  void add(int key, std::shared_ptr<const Probe> probe = nullptr) {
    m_store.write().emplace(key).first->value = std::move(probe);
  }
  bool hit(int key) const {
    auto reader = m_store.read();
    const auto* found = reader.find(key);
    if (found == nullptr) return false;
    reader.use(*found);
    return true;
  }
  size_t size() const { return m_store.size(); }
  void evict(size_t max_age) { m_store.evict(max_age); }

 private:
  runel::memo::Store<std::map<int, runel::memo::Held<std::shared_ptr<const Probe>>>> m_store{"test aged map"};
};

TEST(MemoStore, EntriesAgeFromTheirOwnLastUse) {
  AgedMap map;
  map.add(1);
  runel::memo::evict(2);
  map.add(2);
  runel::memo::evict(2);
  EXPECT_TRUE(map.hit(1));
  runel::memo::evict(2);
  EXPECT_EQ(map.size(), 2u);
  runel::memo::evict(2);  // 2 was added three rounds ago
  EXPECT_FALSE(map.hit(2));
  EXPECT_EQ(map.size(), 1u);
  runel::memo::evict(2);
  EXPECT_EQ(map.size(), 0u);
  map.add(3);
  map.evict(0);  // its own emptying, outside the rounds
  EXPECT_EQ(map.size(), 0u);
}

// What `evict_into` drops leaves the caches at once but lives until its list is destroyed, here
// on the releasing thread; what it keeps stays a hit.
TEST(MemoRelease, DroppedEntriesLiveUntilReleased) {
  ProbeCache cache("test release");
  AgedMap map;
  Table table{{{1, 1}}};
  std::atomic<int> destroyed{0};
  int runs = 0;
  auto lay_out = [&](int key) {
    return cache.call(static_cast<u128>(key), Input<TableTrack>{&table, nullptr}, [&](Recorder<int>* recorder) {
      ++runs;
      tracked_read(table, recorder, 1);
      return std::make_shared<const Probe>(&destroyed);
    });
  };
  for (int key : {1, 2, 3}) lay_out(key);
  map.add(1, std::make_shared<const Probe>(&destroyed));
  map.add(2, std::make_shared<const Probe>(&destroyed));
  runel::memo::evict(1);
  lay_out(2);
  EXPECT_TRUE(map.hit(2));

  runel::memo::Dropped dropped;
  runel::memo::evict_into(1, dropped);  // keys 1 and 3 of each are older than one round
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(destroyed.load(), 0);
  runel::memo::release_later(std::move(dropped));
  runel::memo::wait_released();
  EXPECT_EQ(destroyed.load(), 3);
  lay_out(2);
  EXPECT_EQ(runs, 3);

  runel::memo::Dropped rest;
  runel::memo::evict_into(0, rest);
  EXPECT_EQ(cache.size() + map.size(), 0u);
  EXPECT_EQ(destroyed.load(), 3);
  rest.clear();
  EXPECT_EQ(destroyed.load(), 5);
}

// A long batch is freed on several threads: every record of it, up to the last of an uneven share,
// is destroyed by the time the releases are waited for.
TEST(MemoRelease, ALongBatchIsFreedWhole) {
  for (size_t count : {4095u, 4096u, 3 * 4096u + 5, 40000u + 3}) {
    SCOPED_TRACE(count);
    std::atomic<int> destroyed{0};
    runel::memo::Dropped dropped;
    for (size_t i = 0; i < count; i++) dropped.push_back(std::make_shared<const Probe>(&destroyed));
    runel::memo::release_later(std::move(dropped));
    runel::memo::wait_released();
    EXPECT_EQ(destroyed.load(), static_cast<int>(count));
  }
}

// An eviction handed over walks the caches on the releasing thread: by the time everything handed
// over is released, the old entries are gone from every cache, the named ones emptied, and all of
// it destroyed with what came along.
TEST(MemoRelease, AnEvictionHandedOverRunsOnTheReleasingThread) {
  ProbeCache kept("test later kept");
  ProbeCache emptied("test later emptied");
  Table table{{{1, 1}}};
  std::atomic<int> destroyed{0};
  auto lay_out = [&](ProbeCache& cache, int key) { make_probe(cache, table, destroyed, key); };
  lay_out(kept, 1);
  lay_out(emptied, 1);
  runel::memo::evict(1);
  lay_out(kept, 2);
  lay_out(emptied, 2);

  runel::memo::Dropped along;
  along.push_back(std::make_shared<const Probe>(&destroyed));
  runel::memo::evict_later(1, {"test later emptied"}, std::move(along));
  runel::memo::wait_released();
  EXPECT_EQ(kept.size(), 1u);
  EXPECT_EQ(emptied.size(), 0u);
  EXPECT_EQ(destroyed.load(), 4);
}

// Partway through a round: what the round has not used goes, and the round goes on, so that what
// it used and made ages as if nothing had been dropped.
TEST(MemoRelease, DroppingTheUnusedPartwayKeepsTheRound) {
  Probes probes("test drop unused");
  probes.lay_out(1);
  probes.lay_out(2);
  runel::memo::evict(1);
  probes.lay_out(1);  // a hit: used this round
  probes.lay_out(3);  // made this round
  runel::memo::drop_unused_later();
  runel::memo::wait_released();
  EXPECT_EQ(probes.cache.size(), 2u);
  EXPECT_EQ(probes.destroyed.load(), 1);
  runel::memo::evict(1);
  EXPECT_EQ(probes.cache.size(), 2u);
  probes.lay_out(3);
  runel::memo::evict(1);
  EXPECT_EQ(probes.cache.size(), 1u);
  runel::memo::evict(0);
  EXPECT_EQ(probes.destroyed.load(), 3);
}

TEST(MemoRelease, EmptyingByNameLaterLeavesOtherCachesAndTheRound) {
  Probes emptied("test emptied later");
  Probes kept("test kept beside");
  emptied.lay_out(1);
  emptied.lay_out(2);
  kept.lay_out(1);
  runel::memo::evict(1);
  kept.lay_out(2);  // made this round
  runel::memo::drop_later(false, {});
  runel::memo::drop_later(false, {"test emptied later"});
  runel::memo::wait_released();
  EXPECT_EQ(emptied.cache.size(), 0u);
  EXPECT_EQ(emptied.destroyed.load(), 2);
  EXPECT_EQ(kept.cache.size(), 2u);
  // With the unused dropped too, in the round that was running: the entry made in it stays.
  emptied.lay_out(3);
  runel::memo::drop_later(true, {"test emptied later"});
  runel::memo::wait_released();
  EXPECT_EQ(emptied.cache.size(), 0u);
  EXPECT_EQ(kept.cache.size(), 1u);
  EXPECT_EQ(kept.destroyed.load(), 1);
  runel::memo::evict(0);
}

// Some memos are past their last lookups of the round, others are not: the named lose what the
// round left unused, the others keep everything, and the round goes on.
TEST(MemoRelease, DroppingTheUnusedByNameLeavesOtherCachesAndTheRound) {
  Probes named("test unused by name");
  Probes beside("test unused beside");
  Probes emptied("test unused emptied");
  named.lay_out(1);
  named.lay_out(2);
  beside.lay_out(1);
  emptied.lay_out(1);
  runel::memo::evict(1);
  named.lay_out(1);  // a hit: used this round
  named.lay_out(3);  // made this round
  runel::memo::drop_named_later({}, {});
  runel::memo::drop_named_later({"test unused by name"}, {"test unused emptied"});
  runel::memo::wait_released();
  EXPECT_EQ(named.cache.size(), 2u);
  EXPECT_EQ(named.destroyed.load(), 1);
  EXPECT_EQ(beside.cache.size(), 1u);
  EXPECT_EQ(emptied.cache.size(), 0u);
  // No round started: what the round used is one round old at the next eviction, not two.
  runel::memo::evict(1);
  EXPECT_EQ(named.cache.size(), 2u);
  runel::memo::evict(1);
  EXPECT_EQ(named.cache.size(), 0u);
  EXPECT_EQ(named.destroyed.load(), 3);
  runel::memo::evict(0);
}

// Holds the releasing thread, once it comes to this record, until `go` is set.
struct Blocker {
  explicit Blocker(std::atomic<bool>* go) : go(go) {}
  Blocker(const Blocker&) = delete;
  ~Blocker() {
    while (!go->load()) std::this_thread::yield();
  }
  std::atomic<bool>* go;
};

void hold_releasing_thread(std::atomic<bool>* go) {
  runel::memo::Dropped blocking;
  blocking.push_back(std::make_shared<const Blocker>(go));
  runel::memo::release_later(std::move(blocking));
}

// An eviction handed over starts its round at once: a hit that comes while the releasing thread is
// still busy counts for the new round, so the new round's unused entries are not taken for it.
TEST(MemoRelease, AnEvictionHandedOverStartsItsRoundAtOnce) {
  Probes probes("test round at once");
  probes.lay_out(1);
  probes.lay_out(2);
  // Until the hit below is done.
  std::atomic<bool> go{false};
  hold_releasing_thread(&go);
  runel::memo::evict_later(1, {}, {});
  probes.lay_out(1);
  go.store(true);
  runel::memo::drop_unused_later();
  runel::memo::wait_released();
  EXPECT_EQ(probes.cache.size(), 1u);
  EXPECT_EQ(probes.destroyed.load(), 1);
  runel::memo::evict(0);
}

// The releasing thread may come to a walk after the caller has started more rounds (a compile's
// next iterations, the next compile): ages count from the round the eviction started, so what was
// young enough then stays, and only what was too old goes.
TEST(MemoRelease, AWalkComingRoundsLateAgesFromItsOwnRound) {
  Probes probes("test late walk");
  probes.lay_out(1);
  runel::memo::evict(1);
  probes.lay_out(2);
  std::atomic<bool> go{false};
  hold_releasing_thread(&go);
  // As of its round, entry 1 is two rounds old and entry 2 one.
  runel::memo::evict_later(1, {}, {});
  runel::memo::start_round();
  runel::memo::start_round();
  go.store(true);
  runel::memo::wait_released();
  EXPECT_EQ(probes.cache.size(), 1u);
  EXPECT_EQ(probes.destroyed.load(), 1);
  runel::memo::evict(0);
}

// Enough keys to grow the key index several times; eviction then compacts it.
TEST(MemoCache, ManyKeysSurviveGrowthAndEviction) {
  SumCache cache("test many keys");
  Table table{{{1, 1}}};
  int runs = 0;
  constexpr int KEYS = 3000;
  for (int k = 0; k < KEYS; k++) EXPECT_EQ(memo_sum(cache, table, nullptr, 1, k % 2, &runs), k % 2);
  for (int k = 0; k < KEYS; k++) {
    cache.call(static_cast<u128>(k) << 64, Input<TableTrack>{&table, nullptr}, [&](Recorder<int>*) { return k; });
  }
  EXPECT_EQ(cache.size(), static_cast<size_t>(2 + KEYS));
  runel::memo::evict(1);
  // Every other key is used again, the rest grow too old.
  for (int k = 0; k < KEYS; k += 2) {
    cache.call(static_cast<u128>(k) << 64, Input<TableTrack>{&table, nullptr}, [&](Recorder<int>*) { return -1; });
  }
  runel::memo::evict(1);
  EXPECT_EQ(cache.size(), static_cast<size_t>(KEYS / 2));
  for (int k = 0; k < KEYS; k++) {
    int out = cache.call(static_cast<u128>(k) << 64, Input<TableTrack>{&table, nullptr},
                         [&](Recorder<int>*) { return -1; });
    EXPECT_EQ(out, k % 2 == 0 ? k : -1) << "key " << k;
  }
  runel::memo::evict(0);
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(memo_sum(cache, table, nullptr, 1, 1, &runs), 1);
  EXPECT_EQ(runs, 3);
}

TEST(MemoCache, ThreadsFillAndHitOneCacheAtOnce) {
  SumCache cache("test threads");
  Table table{{{0, 5}}};
  constexpr int KEYS = 2000;
  constexpr int THREADS = 8;
  std::atomic<int> runs{0};
  std::atomic<int> wrong{0};
  auto call = [&](int k) {
    return cache.call(static_cast<u128>(k), Input<TableTrack>{&table, nullptr}, [&](Recorder<int>* recorder) {
      runs.fetch_add(1);
      return tracked_read(table, recorder, 0) + k;
    });
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; t++) {
    threads.emplace_back([&, t] {
      // Each thread walks the keys from its own start, so misses and hits of one key race.
      for (int i = 0; i < KEYS; i++) {
        int k = (i + t * KEYS / THREADS) % KEYS;
        if (call(k) != k + 5) wrong.fetch_add(1);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(cache.hits() + cache.misses(), static_cast<uint64_t>(KEYS * THREADS));
  EXPECT_EQ(cache.misses(), static_cast<uint64_t>(runs.load()));
  EXPECT_GE(cache.size(), static_cast<size_t>(KEYS));
  EXPECT_LE(cache.size(), static_cast<size_t>(runs.load()));
  int before = runs.load();
  for (int k = 0; k < KEYS; k++) EXPECT_EQ(call(k), k + 5);
  EXPECT_EQ(runs.load(), before);
}

TEST(MemoCache, SwitchedOffEveryCallRunsAndRecordsIntoTheCaller) {
  SumCache cache("test off");
  Table table{{{1, 1}}};
  int runs = 0;
  runel::memo::set_enabled(false);
  Recorder<int> caller;
  memo_sum(cache, table, &caller, 1, 1, &runs);
  memo_sum(cache, table, &caller, 1, 1, &runs);
  runel::memo::set_enabled(true);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(caller.size(), 1u);
}

// An entry's records of every track in one block: each track reads back its own records, in
// order, whatever the tracks before it hold, and the block owns what the records hold.
TEST(MemoRecordBlock, EachTrackReadsBackItsOwnRecords) {
  using runel::memo::Record;
  using runel::memo::RecordBlock;
  struct Flag {
    bool on;
  };
  auto owned = std::make_shared<int>(5);
  struct Case {
    const char* name;
    size_t ints;
    size_t handles;
    size_t flags;
  };
  for (const Case& c : {Case{"all empty", 0, 0, 0}, Case{"only the last", 0, 0, 3}, Case{"only the middle", 0, 2, 0},
                        Case{"all three", 3, 1, 2}}) {
    {
      std::vector<Record<int>> ints;
      std::vector<Record<std::shared_ptr<int>>> handles;
      std::vector<Record<Flag>> flags;
      for (size_t i = 0; i < c.ints; i++) ints.push_back({static_cast<int>(i), i, 10 + i});
      for (size_t i = 0; i < c.handles; i++) handles.push_back({owned, 100 + i, 110 + i});
      for (size_t i = 0; i < c.flags; i++) flags.push_back({Flag{i % 2 == 1}, 200 + i, 210 + i});
      RecordBlock<int, std::shared_ptr<int>, Flag> block;
      block.fill(std::move(ints), std::move(handles), std::move(flags));
      ASSERT_EQ(block.get<0>().size(), c.ints) << c.name;
      ASSERT_EQ(block.get<1>().size(), c.handles) << c.name;
      ASSERT_EQ(block.get<2>().size(), c.flags) << c.name;
      for (size_t i = 0; i < c.ints; i++) {
        EXPECT_EQ(block.get<0>()[i].call, static_cast<int>(i)) << c.name;
        EXPECT_EQ(block.get<0>()[i].answer, 10 + i) << c.name;
      }
      for (size_t i = 0; i < c.handles; i++) {
        EXPECT_EQ(block.get<1>()[i].call, owned) << c.name;
        EXPECT_EQ(block.get<1>()[i].call_hash, 100 + i) << c.name;
      }
      for (size_t i = 0; i < c.flags; i++) {
        EXPECT_EQ(block.get<2>()[i].call.on, i % 2 == 1) << c.name;
        EXPECT_EQ(block.get<2>()[i].answer, 210 + i) << c.name;
      }
      EXPECT_EQ(owned.use_count(), static_cast<long>(1 + c.handles)) << c.name << ": the lists gave their records up";
    }
    EXPECT_EQ(owned.use_count(), 1) << c.name << ": the block released its records";
  }
}

TEST(MemoRecorder, OneCallFromEightThreadsIsOneRecordWithTheFirstAnswer) {
  Recorder<int> parent;
  Recorder<int> recorder(&parent);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; t++) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 1000; i++) recorder.record(42, 42, 1);
      for (int i = 0; i < 40; i++) recorder.record(i, static_cast<u128>(i), 0);
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::vector<runel::memo::Record<int>> records = recorder.snapshot();
  EXPECT_EQ(records.size(), 41u);
  EXPECT_EQ(std::count_if(records.begin(), records.end(), [](const auto& r) { return r.call_hash == 42; }), 1);
  EXPECT_EQ(parent.size(), 41u);
}

TEST(MemoRecorder, KeepsTheFirstAnswerInFirstRecordingOrder) {
  Recorder<int> recorder;
  for (int i = 0; i < 40; i++) recorder.record(i % 20, static_cast<u128>(i % 20), static_cast<u128>(i));
  std::vector<runel::memo::Record<int>> records = recorder.snapshot();
  ASSERT_EQ(records.size(), 20u);
  for (int i = 0; i < 20; i++) {
    EXPECT_EQ(records[i].call, i);
    EXPECT_EQ(records[i].answer, static_cast<u128>(i));
  }
}

// Past the scan limit the index answers; hashes that differ only in their high half, or only in
// their low bits, must still stay apart.
TEST(MemoRecorder, ManyCallsStayDistinctPastTheScanLimit) {
  const struct {
    const char* name;
    int shift;
  } cases[] = {{"small numbers", 0}, {"high half only", 64}, {"low bits cleared", 20}};
  for (const auto& c : cases) {
    Recorder<int> recorder;
    constexpr int CALLS = 700;
    for (int round = 0; round < 2; round++) {
      for (int i = 0; i < CALLS; i++) recorder.record(i, static_cast<u128>(i) << c.shift, static_cast<u128>(round));
    }
    std::vector<runel::memo::Record<int>> records = recorder.take();
    ASSERT_EQ(records.size(), static_cast<size_t>(CALLS)) << c.name;
    for (int i = 0; i < CALLS; i++) {
      EXPECT_EQ(records[i].call, i) << c.name;
      EXPECT_EQ(records[i].answer, 0u) << c.name;
    }
    // Taken, it starts over.
    for (int i = 0; i < 40; i++) recorder.record(i % 20, static_cast<u128>(i % 20) << c.shift, 0);
    EXPECT_EQ(recorder.size(), 20u) << c.name;
  }
}

// Handing a batch on at once leaves every level as handing it on record by record does: the same
// records in the same order, each level keeping only calls it did not hold, and the next level
// offered only those. Batches longer than a chunk, repeats inside a batch and levels past the scan
// limit among them.
TEST(MemoRecorder, ABatchHandedOnKeepsWhatOneByOneKeeps) {
  using Record = runel::memo::Record<int>;
  const struct {
    const char* name;
    int batch;  // records in the batch, over `distinct` calls in a shuffled order
    int distinct;
    int held;  // the first calls, which the inner level holds before; the outer holds twice as many
  } cases[] = {{"one record", 1, 1, 0},        {"a few, some held", 9, 9, 3},        {"repeats", 40, 7, 2},
               {"past a chunk", 150, 150, 10}, {"past the scan limit", 300, 90, 40}, {"all held", 12, 12, 12}};
  for (const auto& c : cases) {
    std::vector<Record> batch;
    for (int i = 0; i < c.batch; i++) {
      const int call = (i * 37) % c.distinct;
      batch.push_back({call, static_cast<u128>(call) << 40, static_cast<u128>(i)});
    }
    Recorder<int> outer_all, outer_one;
    Recorder<int> inner_all(&outer_all), inner_one(&outer_one);
    for (Recorder<int>* outer : {&outer_all, &outer_one}) {
      for (int k = 0; k < 2 * c.held; k++) outer->record(k, static_cast<u128>(k) << 40, 1);
    }
    for (Recorder<int>* inner : {&inner_all, &inner_one}) {
      for (int k = 0; k < c.held; k++) inner->record(k, static_cast<u128>(k) << 40, 99);
    }
    inner_all.record_all(batch);
    for (const Record& r : batch) inner_one.record(r.call, r.call_hash, r.answer);
    auto same = [&](const Recorder<int>& a, const Recorder<int>& b, const char* level) {
      std::vector<Record> x = a.snapshot(), y = b.snapshot();
      ASSERT_EQ(x.size(), y.size()) << c.name << ", " << level;
      for (size_t i = 0; i < x.size(); i++) {
        EXPECT_EQ(x[i].call, y[i].call) << c.name << ", " << level << " " << i;
        EXPECT_EQ(x[i].answer, y[i].answer) << c.name << ", " << level << " " << i;
      }
    };
    same(inner_all, inner_one, "inner");
    same(outer_all, outer_one, "outer");
  }
}

// A record that holds up the releasing thread until it is let go.
struct Gate {
  std::atomic<bool> entered{false};
  std::atomic<bool> open{false};
};
struct GatedProbe {
  explicit GatedProbe(Gate* gate) : gate(gate) {}
  GatedProbe(const GatedProbe&) = delete;
  ~GatedProbe() {
    gate->entered = true;
    while (!gate->open) std::this_thread::yield();
  }
  Gate* gate;
};

// A stop waits for the record being destroyed, then leaves the rest of its batch, the batches
// queued behind it and those handed over later all alive; waiting for the releases returns at once.
// Run in a child process, as the stop lasts until the process ends.
TEST(MemoRelease, AStopFinishesTheRecordAtHandAndKeepsTheRest) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Gate gate;
        std::atomic<int> destroyed{0};
        runel::memo::Dropped first;
        first.push_back(std::make_shared<const GatedProbe>(&gate));
        first.push_back(std::make_shared<const Probe>(&destroyed));
        runel::memo::release_later(std::move(first));
        runel::memo::release_later(runel::memo::Dropped{std::make_shared<const Probe>(&destroyed)});
        while (!gate.entered) std::this_thread::yield();
        std::atomic<bool> stopped{false};
        std::thread stop([&] {
          runel::memo::stop_releasing();
          stopped = true;
        });
        // Time for the stop to be asked before the record at hand is done.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const bool waited = !stopped;
        gate.open = true;
        stop.join();
        runel::memo::release_later(runel::memo::Dropped{std::make_shared<const Probe>(&destroyed)});
        runel::memo::wait_released();
        std::_Exit(waited && destroyed.load() == 0 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace cache_test
